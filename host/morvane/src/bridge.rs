//! The facade's side of the engine's operations: what each sends and how its answer reads.
//!
//! A fault of the bridge itself (an answer that does not follow the wire format) and a fatal
//! stop of the engine (a programming error of the macro's author, such as an attribute name
//! that is not a path) both panic with the message: inside a procedural macro, rustc reports
//! the panic with its message at the macro.

use std::rc::Rc;

use morvane_engine::wire::{Reader, Spans, Writer};
use morvane_engine::{call, Op};
use proc_macro2::TokenStream;

use crate::meta::{Kind, MetaItem, Node, Path};
use crate::{Diagnostic, Level, Result};

/// An engine-side tree, freed when the last view of it goes: its handle in the engine's table
/// of live trees (slot and generation). Its span handles point into the table of the exchange
/// that made it.
pub(crate) struct Root {
    slot: u32,
    generation: u32,
    spans: Rc<Spans>,
}

impl Root {
    fn write_handle(&self, w: &mut Writer) {
        w.varint(self.slot.into());
        w.varint(self.generation.into());
    }
}

impl Drop for Root {
    fn drop(&mut self) {
        let mut w = Writer::new();
        self.write_handle(&mut w);
        // Nothing useful can be done about a failure here, and a panic in a drop could abort.
        let _ = call(Op::MetaFree, &w.into_bytes());
    }
}

fn stop<T>(result: std::result::Result<T, String>) -> T {
    result.unwrap_or_else(|message| panic!("{message}"))
}

/// Runs `op`: writes with a fresh span table, reads with it.
fn run<T>(
    op: Op,
    write: impl FnOnce(&mut Writer, &mut Spans),
    read: impl FnOnce(&mut Reader<'_>, &Rc<Spans>) -> std::result::Result<T, String>,
) -> T {
    let mut spans = Spans::new();
    let mut w = Writer::new();
    write(&mut w, &mut spans);
    let answer = stop(call(op, &w.into_bytes()));
    let spans = Rc::new(spans);
    let mut r = Reader::new(&answer);
    let value = stop(read(&mut r, &spans));
    stop(r.finish());
    value
}

/// Runs `op` on a node of a tree: its handle first, then `write`'s arguments; the answer's
/// spans read with the tree's table.
fn run_on<T>(
    item: &MetaItem,
    op: Op,
    write: impl FnOnce(&mut Writer),
    read: impl FnOnce(&mut Reader<'_>, &Rc<Spans>) -> std::result::Result<T, String>,
) -> T {
    let mut w = Writer::new();
    item.node.root.write_handle(&mut w);
    w.varint(item.node.number.into());
    write(&mut w);
    let answer = stop(call(op, &w.into_bytes()));
    let mut r = Reader::new(&answer);
    let value = stop(read(&mut r, &item.node.root.spans));
    stop(r.finish());
    value
}

fn write_diagnostic(w: &mut Writer, spans: &mut Spans, diagnostic: &Diagnostic) {
    w.u8(diagnostic.level().code());
    w.text(diagnostic.message());
    w.varint(diagnostic.spans().len() as u64);
    for &span in diagnostic.spans() {
        w.span(spans, span);
    }
    w.varint(diagnostic.children().len() as u64);
    for child in diagnostic.children() {
        write_diagnostic(w, spans, child);
    }
}

fn read_diagnostic(r: &mut Reader<'_>, spans: &Spans) -> std::result::Result<Diagnostic, String> {
    let level = Level::from_code(r.u8()?).ok_or("malformed engine output: level")?;
    let message = r.text()?.to_owned();
    let span_count = r.u32()?;
    let mut own_spans = Vec::new();
    for _ in 0..span_count {
        own_spans.push(r.span(spans)?);
    }
    let child_count = r.u32()?;
    let mut children = Vec::new();
    for _ in 0..child_count {
        children.push(read_diagnostic(r, spans)?);
    }
    Ok(Diagnostic::from_parts(level, message, own_spans, children))
}

fn read_path(r: &mut Reader<'_>, spans: &Spans) -> std::result::Result<Path, String> {
    let leading_colon = r.u8()? != 0;
    let count = r.u32()?;
    let mut segments = Vec::new();
    for _ in 0..count {
        let span = r.span(spans)?;
        let raw = r.u8()? != 0;
        let text = r.text()?;
        segments.push(morvane_engine::wire::ident(text, raw, span)?);
    }
    let tokens = r.stream(spans)?;
    Ok(Path { leading_colon, segments, tokens })
}

/// A node and its items; nodes are numbered in the order they are written, from 0 for the root.
fn read_node(r: &mut Reader<'_>, root: &Rc<Root>, next: &mut u32) -> std::result::Result<MetaItem, String> {
    let number = *next;
    *next += 1;
    let span = r.span(&root.spans)?;
    let kind = match r.u8()? {
        0 => Kind::Path(read_path(r, &root.spans)?),
        1 => Kind::Tokens(r.stream(&root.spans)?),
        2 => Kind::KeyValue { path: read_path(r, &root.spans)?, value: r.stream(&root.spans)? },
        3 => {
            let path = read_path(r, &root.spans)?;
            let count = r.u32()?;
            let mut items = Vec::new();
            for _ in 0..count {
                items.push(read_node(r, root, next)?);
            }
            Kind::List { path, items }
        }
        _ => return Err("malformed engine output: meta item kind".into()),
    };
    Ok(MetaItem { node: Node { root: root.clone(), number }, span, kind })
}

/// A result: 0 and a diagnostic, or 1 and what `value` reads.
fn read_result<T>(
    r: &mut Reader<'_>,
    spans: &Spans,
    value: impl FnOnce(&mut Reader<'_>) -> std::result::Result<T, String>,
) -> std::result::Result<Result<T>, String> {
    match r.u8()? {
        0 => Ok(Err(read_diagnostic(r, spans)?)),
        1 => Ok(Ok(value(r)?)),
        _ => Err("malformed engine output: result tag".into()),
    }
}

/// A tree as a result. The tree takes over the answer's span table.
fn read_tree(r: &mut Reader<'_>, spans: &Rc<Spans>) -> std::result::Result<Result<MetaItem>, String> {
    read_result(r, spans, |r| {
        let root = Rc::new(Root { slot: r.u32()?, generation: r.u32()?, spans: spans.clone() });
        read_node(r, &root, &mut 0)
    })
}

pub(crate) fn level_from_str(text: &str) -> Option<Level> {
    run(Op::LevelFromStr, |w, _| w.text(text), |r, _| Ok(Level::from_code(r.u8()?)))
}

pub(crate) fn emit(diagnostic: &Diagnostic, item: bool) -> TokenStream {
    run(
        Op::Emit,
        |w, spans| {
            write_diagnostic(w, spans, diagnostic);
            w.u8(u8::from(item));
        },
        |r, spans| r.stream(spans),
    )
}

pub(crate) fn from_compile_errors(tokens: TokenStream) -> Option<Diagnostic> {
    run(
        Op::FromCompileErrors,
        |w, spans| w.stream(spans, tokens),
        |r, spans| match r.u8()? {
            0 => Ok(None),
            1 => Ok(Some(read_diagnostic(r, spans)?)),
            _ => Err("malformed engine output: compile errors tag".into()),
        },
    )
}

pub(crate) fn meta_from_attr(attr: TokenStream) -> Result<MetaItem> {
    run(Op::MetaFromAttr, |w, spans| w.stream(spans, attr), read_tree)
}

pub(crate) fn meta_from_tokens(tokens: TokenStream) -> Result<MetaItem> {
    run(Op::MetaFromTokens, |w, spans| w.stream(spans, tokens), read_tree)
}

pub(crate) fn meta_from_args(name: &str, args: TokenStream) -> Result<MetaItem> {
    run(
        Op::MetaFromArgs,
        |w, spans| {
            w.text(name);
            w.stream(spans, args);
        },
        read_tree,
    )
}

/// The attributes named `name` among `attrs`, each as a tree or its syntax error, in order;
/// with `one`, the error for a second one before anything is converted.
pub(crate) fn select_attrs(name: &str, one: bool, attrs: Vec<TokenStream>) -> Result<Vec<Result<MetaItem>>> {
    run(
        Op::MetaSelectAttrs,
        |w, spans| {
            w.text(name);
            w.u8(u8::from(one));
            w.varint(attrs.len() as u64);
            for attr in attrs {
                w.stream(spans, attr);
            }
        },
        |r, spans| {
            read_result(r, spans, |r| {
                let count = r.u32()?;
                (0..count).map(|_| read_tree(r, spans)).collect()
            })
        },
    )
}

pub(crate) fn meta_path(item: &MetaItem, expected: Option<&str>) -> Result<Path> {
    run_on(
        item,
        Op::MetaPath,
        |w| match expected {
            Some(text) => {
                w.u8(1);
                w.text(text);
            }
            None => w.u8(0),
        },
        |r, spans| read_result(r, spans, |r| read_path(r, spans)),
    )
}

pub(crate) fn meta_list_error(item: &MetaItem) -> Diagnostic {
    run_on(item, Op::MetaListError, |_| {}, |r, spans| read_diagnostic(r, spans))
}

pub(crate) fn meta_expected(item: &MetaItem, what: &str) -> Diagnostic {
    run_on(item, Op::MetaExpected, |w| w.text(what), |r, spans| read_diagnostic(r, spans))
}

pub(crate) fn meta_description(item: &MetaItem) -> &'static str {
    // The engine names the description by its number in the list both sides are built from.
    run_on(
        item,
        Op::MetaDescription,
        |_| {},
        |r, _| {
            let code = r.u8()?;
            morvane_engine::DESCRIPTIONS
                .get(usize::from(code))
                .copied()
                .ok_or_else(|| format!("malformed engine output: description {code}"))
        },
    )
}

pub(crate) fn meta_to_tokens(item: &MetaItem) -> TokenStream {
    run_on(item, Op::MetaToTokens, |_| {}, |r, spans| r.stream(spans))
}

/// The kind of value `meta_value` reads.
pub(crate) enum Wanted {
    String,
    Bool,
    Char,
    Integer { signed: bool, bits: u32, name: &'static str },
    Float { bits: u32, name: &'static str },
    Literal,
    Tokens,
}

/// The value as the engine answers it: text for strings, integers and floats; tokens for a
/// literal and for tokens.
pub(crate) enum Value {
    Text(String),
    Bool(bool),
    Char(u32),
    Tokens(TokenStream),
}

pub(crate) fn meta_value(item: &MetaItem, wanted: Wanted) -> Result<Value> {
    let is_text = matches!(wanted, Wanted::String | Wanted::Integer { .. } | Wanted::Float { .. });
    let is_bool = matches!(wanted, Wanted::Bool);
    let is_tokens = matches!(wanted, Wanted::Literal | Wanted::Tokens);
    run_on(
        item,
        Op::MetaValue,
        |w| match wanted {
            Wanted::String => w.u8(0),
            Wanted::Bool => w.u8(1),
            Wanted::Char => w.u8(2),
            Wanted::Integer { signed, bits, name } => {
                w.u8(3);
                w.u8(u8::from(signed));
                w.u8(bits as u8);
                w.text(name);
            }
            Wanted::Float { bits, name } => {
                w.u8(4);
                w.u8(bits as u8);
                w.text(name);
            }
            Wanted::Literal => w.u8(5),
            Wanted::Tokens => w.u8(6),
        },
        |r, spans| {
            read_result(r, spans, |r| {
                Ok(if is_text {
                    Value::Text(r.text()?.to_owned())
                } else if is_bool {
                    Value::Bool(r.u8()? != 0)
                } else if is_tokens {
                    Value::Tokens(r.stream(spans)?)
                } else {
                    Value::Char(r.u32()?)
                })
            })
        },
    )
}
