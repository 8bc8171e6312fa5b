//! A tree held for as long as a test or a language server likes costs the engine nothing
//! between calls: 50,000 conversions of new texts with one tree held leave the process's
//! resident memory where the first few put it (the engine keeps no text of a call past it).

use morvane::{FromMeta, MetaItem};
use proc_macro2::{Ident, Literal, Span};
use quote::quote;

fn resident_bytes() -> u64 {
    let statm = std::fs::read_to_string("/proc/self/statm").expect("/proc/self/statm");
    let pages: u64 = statm.split_whitespace().nth(1).unwrap().parse().unwrap();
    pages * 4096
}

// `kN = "text N text N ..."`, a key and a value that no other call has.
fn convert(n: usize) -> String {
    let key = Ident::new(&format!("k{n}"), Span::call_site());
    let text = format!("text {n} ").repeat(20);
    let value = Literal::string(&text);
    let item = MetaItem::from_tokens(quote!(#key = #value)).unwrap();
    String::from_meta(&item).unwrap()
}

#[test]
fn conversions_with_a_tree_held_stay_flat() {
    const CALLS: usize = 50_000;
    let held = MetaItem::from_tokens(quote!(held(a = "x", b(c)))).unwrap();
    for n in 0..500 {
        convert(n);
    }
    let before = resident_bytes();
    for n in 500..CALLS {
        assert!(convert(n).starts_with("text "));
    }
    let grown = resident_bytes().saturating_sub(before);
    eprintln!("resident memory grew by {} KiB over {} conversions", grown >> 10, CALLS - 500);
    assert!(grown < 4 << 20, "conversions with a tree held grew the process by {} MiB", grown >> 20);
    // The tree still answers.
    assert_eq!(held.list().unwrap().next().unwrap().description(), "string literal");
}
