//! A process that keeps the engine loaded (an IDE's macro server calls a derive on every edit)
//! must not grow with the texts it has seen: 10,000 derives through the C ABI, each of an item
//! with a doc string of its own, leave the process's resident memory where the first few put
//! it.

use morvane_engine::derive;
use morvane_engine_cpp as _;
use proc_macro2::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

fn resident_bytes() -> u64 {
    let statm = std::fs::read_to_string("/proc/self/statm").expect("/proc/self/statm");
    let pages: u64 = statm.split_whitespace().nth(1).unwrap().parse().unwrap();
    pages * 4096
}

// `#[doc = "item N item N ..."] struct S { a: u8, b: String }`, the doc string `len` bytes long
// with `N` in every line, so that no two items share it.
fn item(n: usize, len: usize) -> TokenStream {
    let line = format!("item {n} ");
    let doc = line.repeat(len / line.len() + 1);
    let attr: TokenStream = [
        TokenTree::Ident(Ident::new("doc", Span::call_site())),
        TokenTree::Punct(Punct::new('=', Spacing::Alone)),
        TokenTree::Literal(Literal::string(&doc[..len])),
    ]
    .into_iter()
    .collect();
    let mut item: TokenStream = [
        TokenTree::Punct(Punct::new('#', Spacing::Alone)),
        TokenTree::Group(Group::new(Delimiter::Bracket, attr)),
    ]
    .into_iter()
    .collect();
    item.extend("struct S { a: u8, b: String }".parse::<TokenStream>().unwrap());
    item
}

#[test]
fn ten_thousand_derives_with_new_doc_strings_stay_flat() {
    const CALLS: usize = 10_000;
    // Long enough that keeping them shows (`CALLS` times this in all), short enough that building
    // them in an unoptimised test stays quick.
    const DOC_BYTES: usize = 4_000;
    // The first calls bring the allocator and the engine's fixed tables to their working size.
    for n in 0..100 {
        derive("FromMeta", item(n, DOC_BYTES)).unwrap();
    }
    let before = resident_bytes();
    for n in 100..CALLS {
        let output = derive("FromMeta", item(n, DOC_BYTES)).unwrap();
        assert!(!output.is_empty());
    }
    let grown = resident_bytes().saturating_sub(before);
    eprintln!("resident memory grew by {} KiB over {} derives", grown >> 10, CALLS - 100);
    assert!(grown < 8 << 20, "10,000 derives grew the process by {} MiB", grown >> 20);
}
