//! The wire format shared with the engine (its C++ half is `cpp/wire.hpp`, which documents the
//! layout): varints, texts, span handles and token streams.
//!
//! Span handles are indices into a [`Spans`] table that lives for one exchange with the engine:
//! writing a token records its compiler span and writes the index plus one; reading maps the
//! index back. Handle 0 is the call site both ways, so spans the engine makes itself come back
//! as `Span::call_site()`, and every span the engine copied comes back as the very span given.

use proc_macro2::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

const GROUP: u8 = 0;
const IDENT: u8 = 1;
const RAW_IDENT: u8 = 2;
const PUNCT: u8 = 3;
const JOINT_PUNCT: u8 = 4;
const LITERAL: u8 = 5;

/// The compiler spans of one exchange, by handle.
#[derive(Default)]
pub struct Spans {
    table: Vec<Span>,
}

impl Spans {
    pub fn new() -> Self {
        Self::default()
    }

    pub fn handle(&mut self, span: Span) -> u32 {
        self.table.push(span);
        u32::try_from(self.table.len()).expect("more spans than handles")
    }

    pub fn span(&self, handle: u32) -> Result<Span, String> {
        match handle {
            0 => Ok(Span::call_site()),
            h => self
                .table
                .get(h as usize - 1)
                .copied()
                .ok_or_else(|| format!("malformed engine output: unknown span handle {h}")),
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

    pub fn varint(&mut self, mut value: u64) {
        while value >= 0x80 {
            self.buf.push(value as u8 | 0x80);
            value >>= 7;
        }
        self.buf.push(value as u8);
    }

    pub fn text(&mut self, value: &str) {
        self.varint(value.len() as u64);
        self.buf.extend_from_slice(value.as_bytes());
    }

    pub fn span(&mut self, spans: &mut Spans, span: Span) {
        let handle = spans.handle(span);
        self.varint(handle.into());
    }

    pub fn stream(&mut self, spans: &mut Spans, stream: TokenStream) {
        let trees: Vec<TokenTree> = stream.into_iter().collect();
        self.varint(trees.len() as u64);
        for tree in trees {
            self.tree(spans, tree);
        }
    }

    fn tree(&mut self, spans: &mut Spans, tree: TokenTree) {
        match tree {
            TokenTree::Group(group) => {
                self.u8(GROUP);
                self.u8(match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                });
                self.span(spans, group.span());
                self.span(spans, group.span_open());
                self.span(spans, group.span_close());
                self.stream(spans, group.stream());
            }
            TokenTree::Ident(ident) => {
                let text = ident.to_string();
                match text.strip_prefix("r#") {
                    Some(bare) => {
                        self.u8(RAW_IDENT);
                        self.span(spans, ident.span());
                        self.text(bare);
                    }
                    None => {
                        self.u8(IDENT);
                        self.span(spans, ident.span());
                        self.text(&text);
                    }
                }
            }
            TokenTree::Punct(punct) => {
                self.u8(match punct.spacing() {
                    Spacing::Alone => PUNCT,
                    Spacing::Joint => JOINT_PUNCT,
                });
                self.span(spans, punct.span());
                self.u8(punct.as_char() as u8);
            }
            TokenTree::Literal(literal) => {
                self.u8(LITERAL);
                self.span(spans, literal.span());
                self.text(&literal.to_string());
            }
        }
    }
}

/// Reads an engine answer. Any departure from the format is an engine fault, reported as a
/// message like a fatal stop.
pub struct Reader<'a> {
    buf: &'a [u8],
    pos: usize,
}

fn malformed(what: &str) -> String {
    format!("malformed engine output: {what}")
}

impl<'a> Reader<'a> {
    pub fn new(buf: &'a [u8]) -> Self {
        Self { buf, pos: 0 }
    }

    pub fn finish(&self) -> Result<(), String> {
        if self.pos == self.buf.len() {
            Ok(())
        } else {
            Err(malformed("trailing bytes"))
        }
    }

    pub fn u8(&mut self) -> Result<u8, String> {
        let byte = *self.buf.get(self.pos).ok_or_else(|| malformed("unexpected end"))?;
        self.pos += 1;
        Ok(byte)
    }

    pub fn varint(&mut self) -> Result<u64, String> {
        let mut value = 0u64;
        for shift in (0..64).step_by(7) {
            let byte = self.u8()?;
            value |= u64::from(byte & 0x7f) << shift;
            if byte & 0x80 == 0 {
                return Ok(value);
            }
        }
        Err(malformed("integer too long"))
    }

    pub fn u32(&mut self) -> Result<u32, String> {
        u32::try_from(self.varint()?).map_err(|_| malformed("32-bit value out of range"))
    }

    pub fn text(&mut self) -> Result<&'a str, String> {
        let len = self.varint()? as usize;
        let end = self.pos.checked_add(len).filter(|&e| e <= self.buf.len());
        let end = end.ok_or_else(|| malformed("text runs past the end"))?;
        let text =
            std::str::from_utf8(&self.buf[self.pos..end]).map_err(|_| malformed("text is not UTF-8"))?;
        self.pos = end;
        Ok(text)
    }

    pub fn span(&mut self, spans: &Spans) -> Result<Span, String> {
        spans.span(self.u32()?)
    }

    /// Reads a stream with an explicit stack, so deep nesting cannot overflow the thread's.
    pub fn stream(&mut self, spans: &Spans) -> Result<TokenStream, String> {
        struct Frame {
            trees: Vec<TokenTree>,
            remaining: u64,
            delimiter: Delimiter,
            span: Span,
        }
        let mut stack = vec![Frame {
            trees: Vec::new(),
            remaining: self.varint()?,
            delimiter: Delimiter::None,
            span: Span::call_site(),
        }];
        loop {
            let top = stack.last_mut().unwrap();
            if top.remaining == 0 {
                let done = stack.pop().unwrap();
                let stream: TokenStream = done.trees.into_iter().collect();
                match stack.last_mut() {
                    None => return Ok(stream),
                    Some(parent) => {
                        // The compiler's `Group` takes one span for itself and both delimiters.
                        let mut group = Group::new(done.delimiter, stream);
                        group.set_span(done.span);
                        parent.trees.push(TokenTree::Group(group));
                    }
                }
                continue;
            }
            top.remaining -= 1;
            let tag = self.u8()?;
            match tag {
                GROUP => {
                    let delimiter = match self.u8()? {
                        0 => Delimiter::Parenthesis,
                        1 => Delimiter::Brace,
                        2 => Delimiter::Bracket,
                        3 => Delimiter::None,
                        _ => return Err(malformed("delimiter")),
                    };
                    let span = self.span(spans)?;
                    self.span(spans)?; // open
                    self.span(spans)?; // close
                    let remaining = self.varint()?;
                    stack.push(Frame { trees: Vec::new(), remaining, delimiter, span });
                }
                IDENT | RAW_IDENT => {
                    let span = self.span(spans)?;
                    let text = self.text()?;
                    let ident =
                        if tag == RAW_IDENT { Ident::new_raw(text, span) } else { Ident::new(text, span) };
                    top.trees.push(TokenTree::Ident(ident));
                }
                PUNCT | JOINT_PUNCT => {
                    let span = self.span(spans)?;
                    let spacing = if tag == JOINT_PUNCT { Spacing::Joint } else { Spacing::Alone };
                    let mut punct = Punct::new(self.u8()? as char, spacing);
                    punct.set_span(span);
                    top.trees.push(TokenTree::Punct(punct));
                }
                LITERAL => {
                    let span = self.span(spans)?;
                    let text = self.text()?;
                    let mut literal: Literal =
                        text.parse().map_err(|_| malformed(&format!("`{text}` is not a literal")))?;
                    literal.set_span(span);
                    top.trees.push(TokenTree::Literal(literal));
                }
                _ => return Err(malformed("token tag")),
            }
        }
    }
}
