//! The wire format shared with the engine (its C++ half is `cpp/wire.hpp`, which documents the
//! layout): varints, texts, span handles and token streams.
//!
//! Span handles are indices into a [`Spans`] table that lives for one exchange with the engine.
//! Writing a stream records each of its leaves (and each group's three spans) there, in order,
//! so the engine numbers them from the base the stream names and no token carries a handle;
//! an explicit span field records its span and writes the handle. Handle 0 is the call site
//! both ways. An answer names a leaf it copied by its handle and gets back the very token that
//! was sent; a leaf the engine wrote itself at a user's span gets that span's position with the
//! call site's name resolution, so generated names resolve alike wherever the user's tokens
//! came from.
//!
//! The same code (`wire/tokens.rs`) serves two token crates, compiled once for each: [`compiler`]
//! works on the compiler's own `proc_macro` types, for the derive that rustc loads; the items
//! re-exported at the top of this module work on `proc_macro2`'s, for the facade. (Written
//! once on `proc_macro2`, whose types wrap the compiler's inside a macro, the derive took 8%
//! more instructions in rustc's expansion, for `proc_macro2`'s calls per token.) A user's dev
//! build compiles this crate unoptimised (cargo builds proc macros and their dependencies at
//! opt-level 0), so the per-token paths make only the calls into the token crate that building
//! the tokens needs, plus a few plain byte operations. Every walk over a stream keeps its own stack, so nesting depth never grows
//! the native one.

use std::io::Write as _;

use crate::{call, Error, Op};

/// The codes of the wire, from the list both sides share (`cpp/wire.def`): a module of
/// constants per list.
pub mod code {
    include!(concat!(env!("OUT_DIR"), "/wire_codes.rs"));
}

use code::{delimiter, in_tag, out_tag};

// The tag of a group of the last delimiter: the group tags run from `out_tag::GROUP` to it.
const LAST_GROUP_TAG: u8 = out_tag::GROUP + delimiter::NONE;

// The flag of a span field in an answer that resolves its names at the mixed site: the engine
// keeps it in the top bit of a span, which a field writes doubled. Handles stay below it.
const MIXED_SITE: u64 = 1 << 32;
const MAX_HANDLE: usize = (1 << 31) - 1;

include!(concat!(env!("OUT_DIR"), "/keywords.rs"));

fn malformed(what: &str) -> Error {
    Error::Malformed(what.to_owned())
}

/// Whether the compiler makes an identifier of `text` (with `raw`, as `r#text`) without
/// aborting. ASCII is checked here; other text is lexed by the engine, which knows Unicode's
/// identifier classes, and is rare enough that the call does not matter.
fn is_ident(text: &str, raw: bool) -> bool {
    let bytes = text.as_bytes();
    if raw && !has_raw_form(text) {
        return false;
    }
    // A plain loop of byte matches: iterator adapters and `u8` methods are calls each in an
    // unoptimised build.
    let mut ascii = !bytes.is_empty() && !bytes[0].is_ascii_digit();
    let mut i = 0;
    while ascii && i < bytes.len() {
        ascii = matches!(bytes[i], b'a'..=b'z' | b'A'..=b'Z' | b'0'..=b'9' | b'_');
        i += 1;
    }
    if ascii {
        return true;
    }
    if text.is_ascii() {
        return false;
    }
    engine_lexes(text, if raw { 1 } else { 0 })
}

/// Whether the compiler makes a literal of `text` without aborting: the engine lexes it.
fn is_literal(text: &str) -> bool {
    engine_lexes(text, 2)
}

fn engine_lexes(text: &str, kind: u8) -> bool {
    let mut input = Vec::with_capacity(text.len() + 6);
    write_varint(&mut input, text.len() as u64);
    input.extend_from_slice(text.as_bytes());
    input.push(kind);
    matches!(call(Op::CheckToken, &input).as_deref(), Ok([1]))
}

/// One of `= < > ! ~ + - * / % ^ & | @ . , ; : # $ ? '`, by ASCII ranges.
fn is_punct_char(ch: u8) -> bool {
    matches!(ch, b'!' | b'#'..=b'\'' | b'*'..=b'/' | b':'..=b'@' | b'^' | b'|' | b'~')
}

/// Reads the varint at `*pos` and moves past it: the one reader of the Rust side. Inlined even
/// in an unoptimised build, as the stream reader reads one or two per token.
#[inline(always)]
fn read_varint(buf: &[u8], pos: &mut usize) -> Result<u64, Error> {
    let mut value = 0u64;
    let mut shift = 0;
    while shift < 64 {
        if *pos >= buf.len() {
            return Err(malformed("unexpected end"));
        }
        let byte = buf[*pos];
        *pos += 1;
        value |= u64::from(byte & 0x7f) << shift;
        if byte < 0x80 {
            return Ok(value);
        }
        shift += 7;
    }
    Err(malformed("integer too long"))
}

/// Writes `value` as a varint: the one writer of the Rust side.
fn write_varint(buf: &mut Vec<u8>, mut value: u64) {
    while value >= 0x80 {
        buf.push(value as u8 | 0x80);
        value >>= 7;
    }
    buf.push(value as u8);
}

/// Writes `value` as the compiler prints it, after a four-byte length filled in afterwards.
fn write_printed(buf: &mut Vec<u8>, value: &dyn std::fmt::Display) {
    let at = buf.len();
    buf.extend_from_slice(&[0; 4]);
    write!(buf, "{value}").expect("writing to a vector cannot fail");
    let len = (buf.len() - at - 4) as u32;
    buf[at..at + 4].copy_from_slice(&len.to_le_bytes());
}

mod with_proc_macro2;

pub use with_proc_macro2::{delimiter_code, delimiter_of, ident, Reader, Spans, Writer};
pub use with_proc_macro2::{derive, echo, exchange};

pub mod compiler;
