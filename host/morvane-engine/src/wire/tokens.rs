//! The wire's spans, token streams and identifiers on one token crate, `super::token_crate`:
//! compiled once for `proc_macro2` (`with_proc_macro2.rs`) and once for the compiler's own
//! `proc_macro` (`compiler.rs`).

use super::token_crate::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use crate::wire::*;
use crate::{call, Error, Op};

enum Entry {
    Leaf(TokenTree),
    Span(Span),
}

/// The compiler spans and leaves of one exchange, by handle.
#[derive(Default)]
pub struct Spans {
    table: Vec<Entry>,
}

impl Spans {
    pub fn new() -> Self {
        Self::default()
    }

    pub fn handle(&mut self, span: Span) -> u32 {
        self.table.push(Entry::Span(span));
        assert!(self.table.len() <= MAX_HANDLE, "more spans than handles");
        self.table.len() as u32
    }

    pub fn span(&self, handle: u32) -> Result<Span, Error> {
        if handle == 0 {
            return Ok(Span::call_site());
        }
        match self.table.get(handle as usize - 1) {
            Some(Entry::Span(span)) => Ok(*span),
            Some(Entry::Leaf(leaf)) => Ok(leaf.span()),
            None => Err(malformed(&format!("unknown span handle {handle}"))),
        }
    }

    fn leaf(&self, handle: u64) -> Result<TokenTree, Error> {
        match usize::try_from(handle).ok().and_then(|h| self.table.get(h.wrapping_sub(1))) {
            Some(Entry::Leaf(leaf)) => Ok(leaf.clone()),
            _ => Err(malformed(&format!("no leaf to copy at handle {handle}"))),
        }
    }
}

#[derive(Default)]
pub struct Writer {
    buf: Vec<u8>,
}

impl Writer {
    pub fn new() -> Self {
        Self::default()
    }

    pub fn into_bytes(self) -> Vec<u8> {
        self.buf
    }

    pub fn u8(&mut self, value: u8) {
        self.buf.push(value);
    }

    pub fn varint(&mut self, value: u64) {
        write_varint(&mut self.buf, value);
    }

    pub fn text(&mut self, value: &str) {
        self.varint(value.len() as u64);
        self.buf.extend_from_slice(value.as_bytes());
    }

    pub fn span(&mut self, spans: &mut Spans, span: Span) {
        let handle = spans.handle(span);
        self.varint(handle.into());
    }

    /// Writes a stream, each of its leaves kept in `spans` for the engine to copy.
    pub fn stream(&mut self, spans: &mut Spans, stream: TokenStream) {
        self.trees(spans, stream);
    }

    /// Writes trees as a stream: those of a stream, or clones of those a caller keeps
    /// (which costs the compiler no stream to make and take apart again).
    pub fn trees(&mut self, spans: &mut Spans, trees: impl IntoIterator<Item = TokenTree>) {
        let table = &mut spans.table;
        let buf = &mut self.buf;
        write_varint(buf, table.len() as u64 + 1);
        let mut top = trees.into_iter();
        let mut stack: Vec<<TokenStream as IntoIterator>::IntoIter> = Vec::new();
        loop {
            let next = match stack.last_mut() {
                Some(group) => group.next(),
                None => top.next(),
            };
            let Some(tree) = next else {
                buf.push(in_tag::END);
                if stack.pop().is_none() {
                    return;
                }
                continue;
            };
            match tree {
                TokenTree::Group(group) => {
                    buf.push(in_tag::GROUP + delimiter_code(group.delimiter()));
                    table.push(Entry::Span(group.span()));
                    table.push(Entry::Span(group.span_open()));
                    table.push(Entry::Span(group.span_close()));
                    stack.push(group.stream().into_iter());
                }
                TokenTree::Ident(ref ident) => {
                    buf.push(in_tag::IDENT);
                    write_printed(buf, ident);
                    table.push(Entry::Leaf(tree));
                }
                TokenTree::Punct(ref punct) => {
                    buf.push(if punct.spacing() == Spacing::Joint {
                        in_tag::JOINT_PUNCT
                    } else {
                        in_tag::PUNCT
                    });
                    buf.push(punct.as_char() as u8);
                    table.push(Entry::Leaf(tree));
                }
                TokenTree::Literal(ref literal) => {
                    buf.push(in_tag::LITERAL);
                    write_printed(buf, literal);
                    table.push(Entry::Leaf(tree));
                }
            }
        }
    }
}

/// A delimiter's code.
pub fn delimiter_code(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => delimiter::PARENTHESIS,
        Delimiter::Brace => delimiter::BRACE,
        Delimiter::Bracket => delimiter::BRACKET,
        Delimiter::None => delimiter::NONE,
    }
}

/// The delimiter of a code; none for a code that names none.
pub fn delimiter_of(code: u8) -> Option<Delimiter> {
    match code {
        delimiter::PARENTHESIS => Some(Delimiter::Parenthesis),
        delimiter::BRACE => Some(Delimiter::Brace),
        delimiter::BRACKET => Some(Delimiter::Bracket),
        delimiter::NONE => Some(Delimiter::None),
        _ => None,
    }
}

/// An identifier of `text` (raw: `r#text`) at `span`, or the error that the answer is
/// malformed, where the token crate's constructor would panic.
pub fn ident(text: &str, raw: bool, span: Span) -> Result<Ident, Error> {
    if !is_ident(text, raw) {
        return Err(malformed(&format!("`{text}` is not an identifier")));
    }
    Ok(if raw { Ident::new_raw(text, span) } else { Ident::new(text, span) })
}

/// Reads an engine answer. Any departure from the format is an engine fault, reported
/// as a message like a fatal stop, never a panic: every text is checked before a token
/// is made of it.
pub struct Reader<'a> {
    buf: &'a [u8],
    pos: usize,
    // The answer's identifiers, by the index the engine gives them.
    idents: Vec<Ident>,
    // The answer's plain string literals, by the index the engine gives them.
    strings: Vec<Literal>,
    // Handles' positions with the call site's resolution (at 2h) and the mixed site's
    // (at 2h + 1), made on first use.
    located: Vec<Option<Span>>,
}

impl<'a> Reader<'a> {
    pub fn new(buf: &'a [u8]) -> Self {
        Self { buf, pos: 0, idents: Vec::new(), strings: Vec::new(), located: Vec::new() }
    }

    pub fn finish(&self) -> Result<(), Error> {
        if self.pos == self.buf.len() {
            Ok(())
        } else {
            Err(malformed("trailing bytes"))
        }
    }

    pub fn u8(&mut self) -> Result<u8, Error> {
        match self.buf.get(self.pos) {
            Some(&byte) => {
                self.pos += 1;
                Ok(byte)
            }
            None => Err(malformed("unexpected end")),
        }
    }

    pub fn varint(&mut self) -> Result<u64, Error> {
        read_varint(self.buf, &mut self.pos)
    }

    pub fn u32(&mut self) -> Result<u32, Error> {
        u32::try_from(self.varint()?).map_err(|_| malformed("32-bit value out of range"))
    }

    pub fn text(&mut self) -> Result<&'a str, Error> {
        let bytes = self.bytes()?;
        std::str::from_utf8(bytes).map_err(|_| malformed("text is not UTF-8"))
    }

    fn bytes(&mut self) -> Result<&'a [u8], Error> {
        let len = self.varint()?;
        if len > (self.buf.len() - self.pos) as u64 {
            return Err(malformed("text runs past the end"));
        }
        let start = self.pos;
        self.pos += len as usize;
        Ok(&self.buf[start..self.pos])
    }

    pub fn span(&mut self, spans: &Spans) -> Result<Span, Error> {
        spans.span(self.u32()?)
    }

    /// Reads a stream with an explicit stack, so deep nesting cannot overflow the
    /// thread's. Each tree takes at least a byte, so what the stack holds is bounded by
    /// the answer's size. The loop reads its bytes in place and makes each token with
    /// no call of its own: in a user's unoptimised build every call and `?` per token
    /// would cost more than the token itself.
    pub fn stream(&mut self, spans: &Spans) -> Result<TokenStream, Error> {
        self.trees(spans).map(|trees| trees.into_iter().collect())
    }

    /// A stream's trees, as `stream` reads them, for a caller that looks at them before
    /// it makes a stream of them (or makes none).
    pub fn trees(&mut self, spans: &Spans) -> Result<Vec<TokenTree>, Error> {
        let buf = self.buf;
        let mut pos = self.pos;
        // The next byte, or the end of the answer as an error.
        macro_rules! byte {
            () => {{
                if pos >= buf.len() {
                    return Err(malformed("unexpected end"));
                }
                pos += 1;
                buf[pos - 1]
            }};
        }
        macro_rules! varint {
            () => {
                match read_varint(buf, &mut pos) {
                    Ok(value) => value,
                    Err(error) => return Err(error),
                }
            };
        }
        macro_rules! text {
            () => {{
                let len = varint!();
                if len > (buf.len() - pos) as u64 {
                    return Err(malformed("text runs past the end"));
                }
                let start = pos;
                pos += len as usize;
                match std::str::from_utf8(&buf[start..pos]) {
                    Ok(text) => text,
                    Err(_) => return Err(malformed("text is not UTF-8")),
                }
            }};
        }
        let call_site = Span::call_site();
        let mixed_site = Span::mixed_site();
        // Slices, whose indexing is no call even unoptimised.
        let table: &[Entry] = &spans.table;
        // Grown to the table when a position is first made, not for every stream: an
        // exchange reads many short streams, and most of them make none.
        let mut located = std::mem::take(&mut self.located);
        let mut located_len = located.len();
        let mut located_by_handle: &mut [Option<Span>] = &mut located;
        // A span field: 0 the call site, 2h a handle's span, 2h+1 that span's position
        // resolved at the call site (made once per handle). With `MIXED_SITE` set, the
        // same positions resolved at the mixed site.
        macro_rules! span {
            () => {{
                let code = varint!();
                let mixed = code & MIXED_SITE != 0;
                let code = code & !MIXED_SITE;
                if code == 0 {
                    if mixed {
                        mixed_site
                    } else {
                        call_site
                    }
                } else {
                    let index = (code >> 1) as usize;
                    if index == 0 || index > table.len() {
                        return Err(malformed("unknown span handle"));
                    }
                    let span = match &table[index - 1] {
                        Entry::Span(span) => *span,
                        Entry::Leaf(leaf) => leaf.span(),
                    };
                    if code & 1 == 0 && !mixed {
                        span
                    } else {
                        let at = 2 * index + mixed as usize;
                        if at >= located_len {
                            located_len = 2 * (table.len() + 1);
                            located.resize(located_len, None);
                            located_by_handle = &mut located;
                        }
                        let slot = &mut located_by_handle[at];
                        match *slot {
                            Some(span) => span,
                            None => {
                                let site = if mixed { mixed_site } else { call_site };
                                let made = site.located_at(span);
                                *slot = Some(made);
                                made
                            }
                        }
                    }
                }
            }};
        }
        let mut stack: Vec<(Vec<TokenTree>, Delimiter, Span)> = Vec::new();
        let mut trees: Vec<TokenTree> = Vec::new();
        loop {
            let tag = byte!();
            if tag == out_tag::END {
                let Some((outer, delimiter, span)) = stack.pop() else {
                    self.pos = pos;
                    self.located = located;
                    return Ok(trees);
                };
                let stream: TokenStream = std::mem::replace(&mut trees, outer).into_iter().collect();
                let mut group = Group::new(delimiter, stream);
                group.set_span(span);
                trees.push(TokenTree::Group(group));
                continue;
            }
            if tag == out_tag::COPY {
                trees.push(spans.leaf(varint!())?);
                continue;
            }
            let span = span!();
            match tag {
                out_tag::IDENT => {
                    let index = varint!();
                    if index >= self.idents.len() as u64 {
                        return Err(malformed("unknown identifier index"));
                    }
                    let mut ident = self.idents[index as usize].clone();
                    ident.set_span(span);
                    trees.push(TokenTree::Ident(ident));
                }
                out_tag::PUNCT | out_tag::JOINT_PUNCT => {
                    let ch = byte!();
                    if !is_punct_char(ch) {
                        return Err(malformed("punctuation character"));
                    }
                    let spacing = if tag == out_tag::JOINT_PUNCT { Spacing::Joint } else { Spacing::Alone };
                    let mut punct = Punct::new(ch as char, spacing);
                    punct.set_span(span);
                    trees.push(TokenTree::Punct(punct));
                }
                out_tag::GROUP..=LAST_GROUP_TAG => {
                    let Some(delimiter) = delimiter_of(tag - out_tag::GROUP) else { unreachable!() };
                    stack.push((std::mem::take(&mut trees), delimiter, span));
                }
                out_tag::STRING => {
                    // Any text makes a string literal; the engine sends here only text
                    // that `Literal::string` writes back unescaped.
                    let mut literal = Literal::string(text!());
                    self.strings.push(literal.clone());
                    literal.set_span(span);
                    trees.push(TokenTree::Literal(literal));
                }
                out_tag::STRING_AGAIN => {
                    let index = varint!();
                    if index >= self.strings.len() as u64 {
                        return Err(malformed("unknown string index"));
                    }
                    let mut literal = self.strings[index as usize].clone();
                    literal.set_span(span);
                    trees.push(TokenTree::Literal(literal));
                }
                out_tag::NEW_IDENT | out_tag::NEW_RAW_IDENT => {
                    let ident = ident(text!(), tag == out_tag::NEW_RAW_IDENT, span)?;
                    self.idents.push(ident.clone());
                    trees.push(TokenTree::Ident(ident));
                }
                out_tag::LITERAL => {
                    let text = text!();
                    let parsed = if is_literal(text) { text.parse::<Literal>().ok() } else { None };
                    let Some(mut literal) = parsed else {
                        return Err(malformed(&format!("`{text}` is not a literal")));
                    };
                    literal.set_span(span);
                    trees.push(TokenTree::Literal(literal));
                }
                _ => return Err(malformed("token tag")),
            }
        }
    }
}

/// An exchange of one operation: writes its arguments, runs it, and reads its answer
/// with the same span table, so every leaf the engine copied comes back as it went.
pub fn exchange<T>(
    op: Op,
    write: impl FnOnce(&mut Writer, &mut Spans),
    read: impl FnOnce(&mut Reader<'_>, &Spans) -> Result<T, Error>,
) -> Result<T, Error> {
    let mut spans = Spans::new();
    let mut writer = Writer::new();
    write(&mut writer, &mut spans);
    let answer = call(op, &writer.into_bytes())?;
    let mut reader = Reader::new(&answer);
    let value = read(&mut reader, &spans)?;
    reader.finish()?;
    Ok(value)
}

/// Runs the engine's derive for the trait `name` on an item's tokens.
pub fn derive(name: &str, item: TokenStream) -> Result<TokenStream, Error> {
    exchange(
        Op::Derive,
        |w, spans| {
            w.text(name);
            w.stream(spans, item);
        },
        |r, spans| r.stream(spans),
    )
}

/// Sends a stream through the engine and back: a test of the wire and of span handles.
#[doc(hidden)]
pub fn echo(stream: TokenStream) -> Result<TokenStream, Error> {
    exchange(Op::Echo, |w, spans| w.stream(spans, stream), |r, spans| r.stream(spans))
}
