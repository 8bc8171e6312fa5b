//! The facade's side of the engine's operations: what each sends and how its answer reads.
//!
//! A meta item tree is the Rust side's own: the engine writes every tree it parses whole and
//! keeps nothing of it, and an operation about one node sends that node with its arguments. So
//! nothing outlives a call on either side, and every answer is read with the span table of
//! its own call.
//!
//! A fault of the bridge itself (an answer that does not follow the wire format) and a fatal
//! stop of the engine (a programming error of the macro's author, such as an attribute name
//! that is not a path) both panic with the message: inside a procedural macro, rustc reports
//! the panic with its message at the macro.

use morvane_engine::wire::code::{meta_kind, result_tag, value_class};
use morvane_engine::wire::{delimiter_code, delimiter_of, Reader, Spans, Writer};
use morvane_engine::{call, Error, Op};
use proc_macro2::{Delimiter, Punct, Span, TokenStream, TokenTree};

use crate::meta::{Kind, MetaItem, Path};
use crate::{Diagnostic, Level, Result, Spanned};

/// What an operation reads, or why the bridge could not.
pub(crate) type Read<T> = std::result::Result<T, Error>;

pub(crate) fn stop<T>(result: Read<T>) -> T {
    result.unwrap_or_else(|message| panic!("{message}"))
}

/// Runs `op`: writes with a fresh span table, reads with it.
pub(crate) fn run<T>(
    op: Op,
    write: impl FnOnce(&mut Writer, &mut Spans),
    read: impl FnOnce(&mut Reader<'_>, &Spans) -> Read<T>,
) -> T {
    let mut spans = Spans::new();
    let mut w = Writer::new();
    write(&mut w, &mut spans);
    let answer = stop(call(op, &w.into_bytes()));
    let mut r = Reader::new(&answer);
    let value = stop(read(&mut r, &spans));
    stop(r.finish());
    value
}

/// Runs `op` on a node: the node first, then `write`'s arguments.
fn run_on<T>(
    item: &MetaItem,
    op: Op,
    write: impl FnOnce(&mut Writer),
    read: impl FnOnce(&mut Reader<'_>, &Spans) -> Read<T>,
) -> T {
    run(
        op,
        |w, spans| {
            write_item(w, spans, item);
            write(w);
        },
        read,
    )
}

pub(crate) fn write_diagnostic(w: &mut Writer, spans: &mut Spans, diagnostic: &Diagnostic) {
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

pub(crate) fn read_diagnostic(r: &mut Reader<'_>, spans: &Spans) -> Read<Diagnostic> {
    let level = Level::from_code(r.u8()?).ok_or_else(|| Error::Malformed("level".into()))?;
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

/// A path as its tokens: an optional leading `::`, then identifiers between `::`.
fn read_path(r: &mut Reader<'_>, spans: &Spans) -> Read<Path> {
    let trees = r.trees(spans)?;
    let mut leading_colon = false;
    let mut segments = Vec::new();
    for (i, tree) in trees.iter().enumerate() {
        match tree {
            TokenTree::Ident(ident) => segments.push(ident.clone()),
            TokenTree::Punct(punct) if punct.as_char() == ':' => leading_colon |= i == 0,
            _ => return Err(Error::Malformed("a path holds other tokens".into())),
        }
    }
    if segments.is_empty() {
        return Err(Error::Malformed("a path without segments".into()));
    }
    Ok(Path { leading_colon, segments, trees })
}

/// A stream and the span of its first tree (the call site when it has none).
fn read_stream(r: &mut Reader<'_>, spans: &Spans) -> Read<(Span, TokenStream)> {
    let trees = r.trees(spans)?;
    let span = trees.first().map_or_else(Span::call_site, TokenTree::span);
    Ok((span, trees.into_iter().collect()))
}

/// The one punctuation token of a stream, or none for an empty one.
fn read_punct(r: &mut Reader<'_>, spans: &Spans) -> Read<Option<Punct>> {
    let mut trees = r.trees(spans)?.into_iter();
    match (trees.next(), trees.next()) {
        (None, _) => Ok(None),
        (Some(TokenTree::Punct(punct)), None) => Ok(Some(punct)),
        _ => Err(Error::Malformed("expected one punctuation token".into())),
    }
}

/// A tree, read with a stack of the lists being read: nesting as deep as the engine parsed
/// costs this thread's stack nothing.
fn read_item(r: &mut Reader<'_>, spans: &Spans) -> Read<MetaItem> {
    struct Open {
        path: Path,
        delimiter: Delimiter,
        span: Span,
        left: u32,
        items: Vec<MetaItem>,
        commas: Vec<Option<Punct>>,
    }
    let mut stack: Vec<Open> = Vec::new();
    loop {
        let (span, kind) = match r.u8()? {
            meta_kind::PATH => {
                let path = read_path(r, spans)?;
                (path.span(), Kind::Path(path))
            }
            meta_kind::TOKENS => {
                let (span, tokens) = read_stream(r, spans)?;
                (span, Kind::Tokens(tokens))
            }
            meta_kind::KEY_VALUE => {
                let path = read_path(r, spans)?;
                let eq = read_punct(r, spans)?.ok_or_else(|| Error::Malformed("no `=`".into()))?;
                let (first, value) = read_stream(r, spans)?;
                let value_span = Some(first).filter(|_| !value.is_empty());
                (path.span(), Kind::KeyValue { path, eq, value, value_span })
            }
            meta_kind::LIST => {
                let path = read_path(r, spans)?;
                let delimiter = match delimiter_of(r.u8()?) {
                    Some(delimiter) if delimiter != Delimiter::None => delimiter,
                    _ => return Err(Error::Malformed("list delimiter".into())),
                };
                let span = r.span(spans)?;
                let left = r.u32()?;
                if left > 0 {
                    stack.push(Open { path, delimiter, span, left, items: Vec::new(), commas: Vec::new() });
                    continue;
                }
                (path.span(), Kind::List { path, delimiter, span, items: Vec::new(), commas: Vec::new() })
            }
            _ => return Err(Error::Malformed("meta item kind".into())),
        };
        let mut item = MetaItem::new(span, kind);
        // A finished item goes into the list that holds it, and so on up while lists finish.
        loop {
            let Some(top) = stack.last_mut() else { return Ok(item) };
            top.items.push(item);
            top.commas.push(read_punct(r, spans)?);
            top.left -= 1;
            if top.left > 0 {
                break;
            }
            let Open { path, delimiter, span, items, commas, .. } = stack.pop().unwrap();
            item = MetaItem::new(path.span(), Kind::List { path, delimiter, span, items, commas });
        }
    }
}

/// A node for an operation about it: as the engine writes one, except that a list carries the
/// stream of its content in place of its items, which the engine reads again from it.
fn write_item(w: &mut Writer, spans: &mut Spans, item: &MetaItem) {
    match &item.kind {
        Kind::Path(path) => {
            w.u8(meta_kind::PATH);
            w.trees(spans, path.trees.iter().cloned());
        }
        Kind::Tokens(tokens) => {
            w.u8(meta_kind::TOKENS);
            w.stream(spans, tokens.clone());
        }
        Kind::KeyValue { path, eq, value, .. } => {
            w.u8(meta_kind::KEY_VALUE);
            w.trees(spans, path.trees.iter().cloned());
            w.trees(spans, [TokenTree::Punct(eq.clone())]);
            w.stream(spans, value.clone());
        }
        Kind::List { path, delimiter, span, items, commas } => {
            w.u8(meta_kind::LIST);
            w.trees(spans, path.trees.iter().cloned());
            w.u8(delimiter_code(*delimiter));
            w.span(spans, *span);
            w.stream(spans, crate::meta::print_items(items, commas));
        }
    }
}

/// A result: 0 and a diagnostic, or 1 and what `value` reads.
pub(crate) fn read_result<T>(
    r: &mut Reader<'_>,
    spans: &Spans,
    value: impl FnOnce(&mut Reader<'_>) -> Read<T>,
) -> Read<Result<T>> {
    match r.u8()? {
        result_tag::FAILURE => Ok(Err(read_diagnostic(r, spans)?)),
        result_tag::VALUE => Ok(Ok(value(r)?)),
        _ => Err(Error::Malformed("result tag".into())),
    }
}

fn read_tree(r: &mut Reader<'_>, spans: &Spans) -> Read<Result<MetaItem>> {
    read_result(r, spans, |r| read_item(r, spans))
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
            _ => Err(Error::Malformed("compile errors tag".into())),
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
    // With no attribute to look at, the engine's answer is no match, once it has taken the
    // name as a path (a name that is not one stops): a derive asks this for every field, most
    // of which have no attribute, so such a name is not sent again.
    let checked = CHECKED_NAMES.with(|names| names.borrow().iter().any(|known| **known == *name));
    if attrs.is_empty() && checked {
        return Ok(Vec::new());
    }
    let selected = select_attrs_in_engine(name, one, attrs);
    if !checked {
        CHECKED_NAMES.with(|names| {
            let mut names = names.borrow_mut();
            if names.len() == CHECKED_NAMES_KEPT {
                names.remove(0);
            }
            names.push(name.into());
        });
    }
    selected
}

/// How many attribute names the engine has taken as paths are kept, the latest ones: a macro
/// reads attributes of a few names.
const CHECKED_NAMES_KEPT: usize = 8;

thread_local! {
    static CHECKED_NAMES: std::cell::RefCell<Vec<Box<str>>> = const { std::cell::RefCell::new(Vec::new()) };
}

fn select_attrs_in_engine(name: &str, one: bool, attrs: Vec<TokenStream>) -> Result<Vec<Result<MetaItem>>> {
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
    run_on(item, Op::MetaListError, |_| {}, read_diagnostic)
}

pub(crate) fn meta_key_error(item: &MetaItem) -> Diagnostic {
    run_on(item, Op::MetaKeyError, |_| {}, read_diagnostic)
}

pub(crate) fn meta_expected(item: &MetaItem, what: &str) -> Diagnostic {
    run_on(item, Op::MetaExpected, |w| w.text(what), read_diagnostic)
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
                .ok_or_else(|| Error::Malformed(format!("description {code}")))
        },
    )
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
            Wanted::String => w.u8(value_class::STRING),
            Wanted::Bool => w.u8(value_class::BOOL),
            Wanted::Char => w.u8(value_class::CHAR),
            Wanted::Integer { signed, bits, name } => {
                w.u8(value_class::INTEGER);
                w.u8(u8::from(signed));
                w.u8(bits as u8);
                w.text(name);
            }
            Wanted::Float { bits, name } => {
                w.u8(value_class::FLOAT);
                w.u8(bits as u8);
                w.text(name);
            }
            Wanted::Literal => w.u8(value_class::LITERAL),
            Wanted::Tokens => w.u8(value_class::TOKENS),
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
