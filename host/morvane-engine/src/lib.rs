//! The morvane engine, written in C++, behind a C ABI.
//!
//! Every behaviour of morvane lives in the engine; this crate only moves token streams and
//! values across, in the wire format of [`wire`]. An operation either answers or stops with a
//! message (the engine's fatal stop, or a fault of the bridge itself): no C++ exception ever
//! reaches Rust, and the engine never calls into Rust. The crates `morvane-codegen` (the derive
//! that rustc loads) and `morvane` (the facade) are the users of this crate.

pub mod wire;

use proc_macro2::TokenStream;
use wire::{Reader, Spans, Writer};

/// Operation codes of the engine's entry point; `cpp/bridge.cpp` lists the same numbers.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
#[repr(u32)]
pub enum Op {
    Derive = 1,
    Echo = 2,
    LevelFromStr = 3,
    Emit = 4,
    MetaFromAttr = 5,
    MetaSelectAttrs = 6,
    MetaFree = 7,
    MetaExpected = 8,
    MetaDescription = 9,
    MetaListError = 10,
    MetaPath = 11,
    MetaValue = 12,
    MetaToTokens = 13,
    MetaFromTokens = 14,
}

mod ffi {
    extern "C" {
        pub fn morvane_bridge_call(
            op: u32,
            input: *const u8,
            input_len: usize,
            output: *mut *mut u8,
            output_len: *mut usize,
        ) -> u32;
        pub fn morvane_bridge_free(buffer: *mut u8, len: usize);
    }
}

/// Runs one operation of the engine on a wire buffer. `Err` carries the message of a fatal
/// stop.
pub fn call(op: Op, input: &[u8]) -> Result<Vec<u8>, String> {
    let mut output: *mut u8 = std::ptr::null_mut();
    let mut output_len = 0usize;
    // SAFETY: the engine reads `input_len` bytes of `input`, never keeps the pointer, and
    // either leaves `output` null or points it at `output_len` bytes it allocated, which are
    // copied out and handed back to it exactly once.
    let status = unsafe {
        ffi::morvane_bridge_call(op as u32, input.as_ptr(), input.len(), &mut output, &mut output_len)
    };
    let bytes = if output.is_null() {
        Vec::new()
    } else {
        // SAFETY: as above.
        unsafe {
            let bytes = std::slice::from_raw_parts(output, output_len).to_vec();
            ffi::morvane_bridge_free(output, output_len);
            bytes
        }
    };
    match status {
        0 => Ok(bytes),
        1 => Err(String::from_utf8_lossy(&bytes).into_owned()),
        2 => Err("the engine ran out of memory".to_owned()),
        s => Err(format!("the engine answered with unknown status {s}")),
    }
}

/// An exchange of one operation: writes its arguments, runs it, and reads its answer with the
/// same span table, so every span the engine copied comes back as it went.
pub fn exchange<T>(
    op: Op,
    write: impl FnOnce(&mut Writer, &mut Spans),
    read: impl FnOnce(&mut Reader<'_>, &Spans) -> Result<T, String>,
) -> Result<T, String> {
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
pub fn derive(name: &str, item: TokenStream) -> Result<TokenStream, String> {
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
pub fn echo(stream: TokenStream) -> Result<TokenStream, String> {
    exchange(Op::Echo, |w, spans| w.stream(spans, stream), |r, spans| r.stream(spans))
}

#[cfg(test)]
mod tests {
    use super::*;

    // Handles are chosen by hand here, so the exact bytes show whether the engine keeps every
    // field, the open and close spans of groups included (rustc's `Group` cannot show those).
    #[test]
    #[rustfmt::skip]
    fn echo_keeps_every_byte() {
        let mut w = Writer::new();
        w.varint(6);
        // ident `a` at 7, raw ident `type` at 8
        w.u8(1); w.varint(7); w.text("a");
        w.u8(2); w.varint(8); w.text("type");
        // joint `:` at 300 (a two-byte varint), alone `:` at 0
        w.u8(4); w.varint(300); w.u8(b':');
        w.u8(3); w.varint(0); w.u8(b':');
        // brace group spans 9, 10, 11 holding a bracket group 12, 13, 14 holding literal at 15
        w.u8(0); w.u8(1); w.varint(9); w.varint(10); w.varint(11); w.varint(1);
        w.u8(0); w.u8(2); w.varint(12); w.varint(13); w.varint(14); w.varint(1);
        w.u8(5); w.varint(15); w.text("b\"x\\\"y\"suffix");
        // an empty none-delimited group
        w.u8(0); w.u8(3); w.varint(u32::MAX.into()); w.varint(1); w.varint(2); w.varint(0);
        let input = w.into_bytes();
        assert_eq!(call(Op::Echo, &input).unwrap(), input);
    }

    #[test]
    #[rustfmt::skip]
    fn deep_nesting_crosses_without_recursion() {
        let depth = 200_000;
        let mut w = Writer::new();
        w.varint(1);
        for _ in 0..depth {
            w.u8(0); w.u8(0); w.varint(1); w.varint(1); w.varint(1); w.varint(1);
        }
        w.u8(1); w.varint(0); w.text("x");
        let input = w.into_bytes();
        assert_eq!(call(Op::Echo, &input).unwrap(), input);
    }

    #[test]
    fn malformed_input_and_unknown_operations_are_stops_not_crashes() {
        let cases: &[(&[u8], &str)] = &[
            (&[1, 9], "malformed bridge input: token tag"),
            (&[1, 1, 0], "malformed bridge input: unexpected end"),
            (&[1, 1, 0, 5, b'a'], "malformed bridge input: text runs past the end"),
            (&[0, 0], "malformed bridge input: trailing bytes"),
            (&[0xff, 0xff, 0xff, 0xff, 0x0f], "malformed bridge input: tree count exceeds the input"),
        ];
        for (input, message) in cases {
            assert_eq!(call(Op::Echo, input).unwrap_err(), *message, "input {input:?}");
        }
        // An operation code the engine does not know: the raw entry point, as `Op` has none.
        let (status, message) = unsafe {
            let (mut out, mut len) = (std::ptr::null_mut(), 0);
            let status = ffi::morvane_bridge_call(99, [0u8].as_ptr(), 1, &mut out, &mut len);
            let message = std::slice::from_raw_parts(out, len).to_vec();
            ffi::morvane_bridge_free(out, len);
            (status, String::from_utf8(message).unwrap())
        };
        assert_eq!((status, message.as_str()), (1, "unknown bridge operation 99"));
    }

    #[test]
    fn derive_of_an_unknown_trait_is_a_stop_with_its_name() {
        let err = derive("Nope", TokenStream::new()).unwrap_err();
        assert_eq!(err, "no exported derive named `Nope`");
    }
}
