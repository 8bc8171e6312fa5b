//! A process that keeps the engine loaded (an IDE's macro server calls a derive on every edit)
//! must not grow with the texts it has seen: 10,000 derives through the C ABI, each of an item
//! with a 100 KB doc string of its own, leave the process's resident memory where the first
//! few put it.

use morvane_engine::wire::Writer;
use morvane_engine::{call, Op};

fn resident_bytes() -> u64 {
    let statm = std::fs::read_to_string("/proc/self/statm").expect("/proc/self/statm");
    let pages: u64 = statm.split_whitespace().nth(1).unwrap().parse().unwrap();
    pages * 4096
}

// The wire buffer of the derive `FromMeta` of
// `#[doc = "item N item N ..."] struct S { a: u8, b: String }`, its doc string `len` bytes
// long and `N` in every line, every span handle 0. Written straight to the wire: building so
// long a literal through `proc_macro2` would take the test most of its time.
#[rustfmt::skip]
fn derive_call(n: usize, len: usize) -> Vec<u8> {
    const GROUP: u8 = 0;
    const IDENT: u8 = 1;
    const PUNCT: u8 = 3;
    const LITERAL: u8 = 5;
    const BRACKET: u8 = 2;
    const BRACE: u8 = 1;
    let line = format!("item {n} ");
    let doc = line.repeat(len / line.len() + 1);
    let mut w = Writer::new();
    w.text("FromMeta");
    w.varint(5);
    w.u8(PUNCT); w.varint(0); w.u8(b'#');
    w.u8(GROUP); w.u8(BRACKET); w.varint(0); w.varint(0); w.varint(0); w.varint(3);
    w.u8(IDENT); w.varint(0); w.text("doc");
    w.u8(PUNCT); w.varint(0); w.u8(b'=');
    w.u8(LITERAL); w.varint(0); w.text(&format!("\"{}\"", &doc[..len]));
    w.u8(IDENT); w.varint(0); w.text("struct");
    w.u8(IDENT); w.varint(0); w.text("S");
    w.u8(GROUP); w.u8(BRACE); w.varint(0); w.varint(0); w.varint(0); w.varint(7);
    for (name, ty) in [("a", "u8"), ("b", "String")] {
        w.u8(IDENT); w.varint(0); w.text(name);
        w.u8(PUNCT); w.varint(0); w.u8(b':');
        w.u8(IDENT); w.varint(0); w.text(ty);
        if name == "a" {
            w.u8(PUNCT); w.varint(0); w.u8(b',');
        }
    }
    w.into_bytes()
}

#[test]
fn ten_thousand_derives_with_new_doc_strings_stay_flat() {
    const CALLS: usize = 10_000;
    const DOC_BYTES: usize = 100_000;
    // The first calls bring the allocator and the engine's fixed tables to their working size.
    for n in 0..100 {
        call(Op::Derive, &derive_call(n, DOC_BYTES)).unwrap();
    }
    let before = resident_bytes();
    for n in 100..CALLS {
        let output = call(Op::Derive, &derive_call(n, DOC_BYTES)).unwrap();
        assert!(!output.is_empty());
    }
    let grown = resident_bytes().saturating_sub(before);
    eprintln!("resident memory grew by {} KiB over {} derives", grown >> 10, CALLS - 100);
    // Keeping the doc strings would be about 1 GB.
    assert!(grown < 16 << 20, "10,000 derives grew the process by {} MiB", grown >> 20);
}
