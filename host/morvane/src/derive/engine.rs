//! The exchanges of a derive generator with the engine (its C++ half is
//! `morvane-engine/cpp/derive.hpp`, which documents them), and the callback through which the
//! engine hands the Rust mappers their levels.
//!
//! Every exchange of one generator writes its spans with the generator's one table, so the
//! engine's answers name any token ever sent, and every span comes back exactly. The callback
//! catches a panic of the mapper it runs and answers "unwound"; the engine unwinds its own walk
//! and answers the same, and the call that went into the engine resumes the panic here, so it
//! unwinds through the derive as any panic would, with nothing of it left in the engine.

use std::any::Any;
use std::cell::RefCell;
use std::ffi::c_void;
use std::panic::{catch_unwind, resume_unwind, AssertUnwindSafe};

use morvane_engine::wire::{delimiter_of, Reader, Spans, Writer};
use morvane_engine::{call, Op};
use proc_macro2::{Delimiter, Group, Span, TokenStream, TokenTree};

use super::mapper::Mapper;
use super::model::{self, ItemInput};
use super::views::{Derived, Fields, Input};
use crate::bridge::{read_diagnostic, stop, write_diagnostic};
use crate::Result;

use crate::bridge::Read;

/// The parts of one level of a placed stream: streams made so far and the trees since.
#[derive(Default)]
struct Parts {
    streams: Vec<TokenStream>,
    run: Vec<TokenTree>,
}

impl Parts {
    fn piece(&mut self, piece: TokenStream) {
        if !self.run.is_empty() {
            self.streams.push(std::mem::take(&mut self.run).into_iter().collect());
        }
        self.streams.push(piece);
    }

    fn finish(mut self) -> TokenStream {
        if self.streams.is_empty() {
            return self.run.into_iter().collect();
        }
        if !self.run.is_empty() {
            self.streams.push(self.run.into_iter().collect());
        }
        if self.streams.len() == 1 {
            return self.streams.pop().unwrap_or_default();
        }
        self.streams.into_iter().collect()
    }
}

/// A generator in the engine's table, freed when this goes.
struct Handle {
    slot: u32,
    generation: u32,
}

impl Drop for Handle {
    fn drop(&mut self) {
        let mut w = Writer::new();
        w.varint(self.slot.into());
        w.varint(self.generation.into());
        // Nothing useful can be done about a failure here, and a panic in a drop could abort.
        let _ = call(Op::DeriveFree, &w.into_bytes());
    }
}

/// A generator's side of the engine: its handle, its table of spans and the item's model.
pub(crate) struct Cx {
    handle: Handle,
    pub(crate) spans: RefCell<Spans>,
    pub(crate) item: ItemInput,
    // The tokens of the mappers, kept here while the engine holds a placeholder of each.
    pieces: RefCell<Vec<TokenStream>>,
    // The number of the first piece: random, so that an identifier of the user's item that
    // happens to read like a placeholder (the enum's default mapping writes the fields' names)
    // is never taken for one.
    first_piece: u64,
}

impl Cx {
    /// Parses the item and the template in the engine (a fatal stop panics with its message).
    pub(crate) fn build(input: TokenStream, template: TokenStream) -> Cx {
        let mut spans = Spans::new();
        let mut w = Writer::new();
        w.stream(&mut spans, input);
        w.stream(&mut spans, template);
        let answer = stop(call(Op::DeriveBuild, &w.into_bytes()));
        let mut r = Reader::new(&answer);
        let (slot, generation) = stop((|| Ok::<_, morvane_engine::Error>((r.u32()?, r.u32()?)))());
        // From here on the engine holds the generator, which `handle` frees even if the model
        // turns out malformed.
        let handle = Handle { slot, generation };
        let item = stop(model::item(&mut r, &spans).and_then(|item| r.finish().map(|()| item)));
        let first_piece = {
            use std::hash::{BuildHasher, Hasher};
            let mut hasher = std::collections::hash_map::RandomState::new().build_hasher();
            hasher.write_u32(slot);
            hasher.finish() >> 2
        };
        Cx { handle, spans: RefCell::new(spans), item, pieces: RefCell::new(Vec::new()), first_piece }
    }

    /// Keeps `tokens` for the engine to place: their number, which the engine writes as a
    /// placeholder identifier, and answers with as a piece that `read_placed` puts in
    /// (derive.cpp, `piece` and `write_placed`). The engine only places a mapper's tokens (but
    /// for the type bound mapper's, which it parses), so most of a derive's output never
    /// crosses the wire, and keeps its spans as it is.
    fn piece(&self, tokens: TokenStream) -> u64 {
        let mut pieces = self.pieces.borrow_mut();
        pieces.push(tokens);
        self.first_piece + pieces.len() as u64 - 1
    }

    /// Reads a stream as the engine writes it in parts (derive.cpp, `write_placed`), and puts
    /// the pieces in: trees between pieces are joined into streams and the streams into one,
    /// so that the compiler is asked as few times as it can be, and a group that holds a piece
    /// is made of its parts, as the reader makes any group.
    fn read_placed(&self, r: &mut Reader<'_>, spans: &Spans) -> Read<TokenStream> {
        let mut parts = Parts::default();
        // The groups being read, each with its delimiter, span and the parts around it.
        let mut open: Vec<(Delimiter, Span, Parts)> = Vec::new();
        loop {
            match r.u8()? {
                0 => {
                    let tokens = parts.finish();
                    let Some((delimiter, span, outer)) = open.pop() else {
                        return Ok(tokens);
                    };
                    parts = outer;
                    let mut group = Group::new(delimiter, tokens);
                    group.set_span(span);
                    parts.run.push(TokenTree::Group(group));
                }
                1 => parts.run.extend(r.trees(spans)?),
                2 => {
                    let piece = self.piece_of(r.varint()?).ok_or_else(|| {
                        morvane_engine::Error::Malformed("a piece this derive does not keep".into())
                    })?;
                    parts.piece(piece);
                }
                3 => {
                    let delimiter = delimiter_of(r.u8()?)
                        .ok_or_else(|| morvane_engine::Error::Malformed("delimiter".into()))?;
                    let span = r.span(spans)?;
                    open.push((delimiter, span, std::mem::take(&mut parts)));
                }
                _ => return Err(morvane_engine::Error::Malformed("part of a placed stream".into())),
            }
        }
    }

    /// The piece of a placeholder's number, if this generator keeps it (and it was not placed
    /// yet): the numbers start at a random one, so an identifier of the user's item that reads
    /// like a placeholder names none.
    fn piece_of(&self, number: u64) -> Option<TokenStream> {
        let index = usize::try_from(number.checked_sub(self.first_piece)?).ok()?;
        self.pieces.borrow_mut().get_mut(index).map(std::mem::take)
    }

    pub(crate) fn write_handle(&self, w: &mut Writer) {
        w.varint(self.handle.slot.into());
        w.varint(self.handle.generation.into());
    }

    /// One setting of the generator (derive.cpp, `derive_configure`).
    pub(crate) fn configure(&self, write: impl FnOnce(&mut Writer)) {
        let mut w = Writer::new();
        self.write_handle(&mut w);
        write(&mut w);
        stop(call(Op::DeriveConfigure, &w.into_bytes()));
    }
}

/// A node of the item on the wire: a level and where it sits.
#[derive(Clone, Copy)]
pub(crate) enum Node {
    Input,
    Struct,
    Enum,
    /// The variant's number plus one.
    Variant(u32),
    /// The variant's number plus one, or 0 for the item's own fields.
    Fields(u32),
    Field(u32, u32),
}

fn write_node(w: &mut Writer, node: Node) {
    match node {
        Node::Input => w.u8(0),
        Node::Struct => w.u8(1),
        Node::Enum => w.u8(2),
        Node::Variant(number) => {
            w.u8(3);
            w.varint(number.into());
        }
        Node::Fields(number) => {
            w.u8(4);
            w.varint(number.into());
        }
        Node::Field(number, index) => {
            w.u8(5);
            w.varint(number.into());
            w.varint(index.into());
        }
    }
}

/// What a view asks the engine about its node.
pub(crate) enum Question {
    AsWritten,
    MatchTokens,
    Surround,
}

pub(crate) fn node_tokens(
    cx: &Cx,
    question: Question,
    node: Node,
    tokens: Option<TokenStream>,
) -> TokenStream {
    let bytes = {
        let mut w = Writer::new();
        cx.write_handle(&mut w);
        w.u8(match question {
            Question::AsWritten => 0,
            Question::MatchTokens => 1,
            Question::Surround => 2,
        });
        write_node(&mut w, node);
        if let Some(tokens) = tokens {
            w.varint(if tokens.is_empty() { 0 } else { cx.piece(tokens) + 1 });
        }
        w.into_bytes()
    };
    let answer = stop(call(Op::DeriveNode, &bytes));
    let spans = cx.spans.borrow();
    let mut r = Reader::new(&answer);
    let tokens = stop(cx.read_placed(&mut r, &spans).and_then(|tokens| r.finish().map(|()| tokens)));
    drop(spans);
    tokens
}

// --- Callbacks ---------------------------------------------------------------------------

/// The Rust side of one call into the engine that may call back: what answers each request,
/// the answer the engine reads next, and a panic to resume.
struct Callee<'a> {
    handle: &'a mut dyn FnMut(&[u8]) -> Vec<u8>,
    answer: Vec<u8>,
    panic: Option<Box<dyn Any + Send + 'static>>,
}

/// The engine's callback (derive.cpp, `Callback`). The answer stays in the callee until its
/// next request, which the engine makes only after reading it.
extern "C" fn callback(
    context: *mut c_void,
    request: *const u8,
    request_len: usize,
    answer: *mut *const u8,
    answer_len: *mut usize,
) -> u32 {
    // SAFETY: the engine passes back the context of the call it is running, a `Callee` that
    // lives on the stack of that call, and a request of `request_len` bytes that it owns until
    // this returns; it reads the answer before it calls again.
    let callee = unsafe { &mut *(context as *mut Callee<'_>) };
    let request = unsafe { std::slice::from_raw_parts(request, request_len) };
    match catch_unwind(AssertUnwindSafe(|| (callee.handle)(request))) {
        Ok(bytes) => {
            callee.answer = bytes;
            unsafe {
                *answer = callee.answer.as_ptr();
                *answer_len = callee.answer.len();
            }
            0
        }
        Err(payload) => {
            callee.panic = Some(payload);
            1
        }
    }
}

/// Calls `op` with the callback: `write` writes the arguments before the callback and its
/// context. Reads the outcome: a diagnostic, a stream, or a panic of a mapper to resume.
fn call_back(
    cx: &Cx,
    op: Op,
    handle: &mut dyn FnMut(&[u8]) -> Vec<u8>,
    write: impl FnOnce(&mut Writer),
) -> Result<TokenStream> {
    let mut callee = Callee { handle, answer: Vec::new(), panic: None };
    let mut w = Writer::new();
    write(&mut w);
    w.varint(callback as *const () as usize as u64);
    w.varint(&mut callee as *mut Callee<'_> as usize as u64);
    let answer = stop(call(op, &w.into_bytes()));
    let spans = cx.spans.borrow();
    let mut r = Reader::new(&answer);
    let outcome: Read<Option<Result<TokenStream>>> = (|| {
        let outcome = match r.u8()? {
            0 => Some(Err(read_diagnostic(&mut r, &spans)?)),
            1 => Some(Ok(cx.read_placed(&mut r, &spans)?)),
            2 => None,
            _ => return Err(morvane_engine::Error::Malformed("outcome".into())),
        };
        r.finish()?;
        Ok(outcome)
    })();
    drop(spans);
    match stop(outcome) {
        Some(result) => result,
        None => resume_unwind(callee.panic.take().unwrap_or_else(|| Box::new("a derive mapper panicked"))),
    }
}

/// The answer to a request: the mapper's levels after the call, then the result: 1 and a stream
/// (none for the validator), 2 and a piece (tokens kept here, see `Cx::piece`), or 0 and a
/// diagnostic, followed by an empty stream, so that the engine's table of handles takes in those
/// its spans used.
fn answer(cx: &Cx, mask: u8, result: Result<Option<TokenStream>>, parsed: bool) -> Vec<u8> {
    let mut w = Writer::new();
    w.u8(mask);
    match result {
        Ok(None) => w.u8(1),
        Ok(Some(tokens)) if parsed || tokens.is_empty() => {
            w.u8(1);
            w.stream(&mut cx.spans.borrow_mut(), tokens);
        }
        Ok(Some(tokens)) => {
            w.u8(2);
            w.varint(cx.piece(tokens));
        }
        Err(diagnostic) => {
            let mut spans = cx.spans.borrow_mut();
            w.u8(0);
            write_diagnostic(&mut w, &mut spans, &diagnostic);
            w.stream(&mut spans, TokenStream::new());
        }
    }
    w.into_bytes()
}

/// A request's role, index and level, then the level's node (derive.cpp's header comment).
struct Request {
    role: u8,
    index: usize,
    level: u8,
    number: u32,
    field: u32,
}

fn request(bytes: &[u8]) -> Request {
    stop((|| {
        let mut r = Reader::new(bytes);
        let role = r.u8()?;
        let index = r.u32()? as usize;
        let level = r.u8()?;
        let number = if (3..=5).contains(&level) { r.u32()? } else { 0 };
        let field = if level == 5 { r.u32()? } else { 0 };
        r.finish()?;
        Ok(Request { role, index, level, number, field })
    })())
}

fn variant(cx: &Cx, number: u32) -> Derived<'_, super::model::Variant> {
    match Input::new(cx) {
        Input::Enum(data) => {
            data.variants().nth(number as usize - 1).expect("the engine names a variant of the enum")
        }
        _ => panic!("malformed engine request: a variant of no enum"),
    }
}

fn fields(cx: &Cx, number: u32) -> Fields<'_> {
    if number != 0 {
        return variant(cx, number).fields();
    }
    match Input::new(cx) {
        Input::Struct(data) => data.fields(),
        Input::Union(data) => data.fields(),
        Input::Enum(_) => panic!("malformed engine request: fields of an enum"),
    }
}

/// Runs the level of `request` on `mapper` and answers with its result.
fn map<M: Mapper + ?Sized>(cx: &Cx, mapper: &mut M, request: &Request) -> Vec<u8> {
    let input = Input::new(cx);
    let result = match (request.level, input) {
        (0, _) => mapper.map_input(input),
        (1, Input::Struct(data)) => mapper.map_struct(data),
        (2, Input::Enum(data)) => mapper.map_enum(data),
        (3, _) => mapper.map_variant(variant(cx, request.number)),
        (4, _) => mapper.map_fields(fields(cx, request.number)),
        (5, _) => {
            let field = fields(cx, request.number).get(request.field as usize);
            mapper.map_field(field.expect("the engine names a field of the list"))
        }
        _ => panic!("malformed engine request: level"),
    };
    // The type bound mapper's tokens are parsed by the engine; any other mapper's are only
    // placed, so they stay here.
    answer(cx, mapper.levels(), result.map(Some), request.role == 2)
}

/// A level's default mapping in the engine, whose descent calls `mapper` back.
pub(crate) fn default<M: Mapper + ?Sized>(mapper: &mut M, cx: &Cx, node: Node) -> Result<TokenStream> {
    let mask = mapper.levels();
    let mut handle = |bytes: &[u8]| map(cx, &mut *mapper, &request(bytes));
    call_back(cx, Op::DeriveDefault, &mut handle, |w| {
        cx.write_handle(w);
        write_node(w, node);
        w.u8(mask);
    })
}

/// What a generator holds besides its `Cx`: the Rust mappers and validator that the engine's
/// proxies stand for.
pub(crate) struct Mappers<'m> {
    pub(crate) inner: Vec<Box<dyn Mapper + 'm>>,
    pub(crate) outer: Vec<Box<dyn Mapper + 'm>>,
    pub(crate) type_bound: Option<Box<dyn Mapper + 'm>>,
    pub(crate) validator: Option<Box<dyn super::Validator + 'm>>,
}

/// The generator's checks, mapping and assembly in the engine; with `emit`, a failure comes
/// back as its compile errors.
pub(crate) fn run(cx: &Cx, mappers: &mut Mappers<'_>, emit: bool) -> Result<TokenStream> {
    // The levels each mapper maps itself, read before the engine calls any of them.
    let levels =
        |list: &[Box<dyn Mapper + '_>]| list.iter().map(|mapper| mapper.levels()).collect::<Vec<u8>>();
    let mappers_levels = (
        levels(&mappers.inner),
        levels(&mappers.outer),
        levels(mappers.type_bound.as_ref().map(std::slice::from_ref).unwrap_or(&[])),
    );
    let masks = |list: &[u8], w: &mut Writer| {
        w.varint(list.len() as u64);
        for &mask in list {
            w.u8(mask);
        }
    };
    let mut handle = |bytes: &[u8]| {
        let request = request(bytes);
        let missing = || -> ! { panic!("malformed engine request: no such mapper") };
        match request.role {
            0 => map(cx, &mut **mappers.inner.get_mut(request.index).unwrap_or_else(|| missing()), &request),
            1 => map(cx, &mut **mappers.outer.get_mut(request.index).unwrap_or_else(|| missing()), &request),
            2 => map(cx, &mut **mappers.type_bound.as_mut().unwrap_or_else(|| missing()), &request),
            3 => {
                let validator = mappers.validator.as_mut().unwrap_or_else(|| missing());
                answer(cx, 0, validator.check_input(Input::new(cx)).map(|()| None), false)
            }
            _ => missing(),
        }
    };
    call_back(cx, Op::DeriveRun, &mut handle, |w| {
        cx.write_handle(w);
        w.u8(u8::from(emit));
        masks(&mappers_levels.0, w);
        masks(&mappers_levels.1, w);
        masks(&mappers_levels.2, w);
    })
}
