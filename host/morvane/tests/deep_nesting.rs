//! Nested lists on a thread of 2 MiB, the stack that `cargo test` and `thread::spawn` give:
//! every walk answers, with a value or "nesting is too deep", however deep the input, and the
//! process never overflows its stack (the engine's budget is the thread's real stack, and the
//! facade reads and prints trees with stacks of its own).

use morvane::{FromMeta, MetaItem, Spanned};
use proc_macro2::{Delimiter, Group, Ident, Span, TokenStream, TokenTree};
use quote::{quote, ToTokens};

// `a(a(a(... x ...)))`, `depth` lists deep.
fn nested(depth: usize) -> TokenStream {
    let mut stream: TokenStream = quote!(x);
    for _ in 0..depth {
        let group = TokenTree::Group(Group::new(Delimiter::Parenthesis, stream));
        stream = [TokenTree::Ident(Ident::new("a", Span::call_site())), group].into_iter().collect();
    }
    stream
}

// What a depth gives: the levels of the tree read, or the error's message. Each tree is also
// printed back, converted, described, cloned and dropped.
fn walk(depth: usize) -> Result<usize, String> {
    let item = MetaItem::from_tokens(nested(depth)).map_err(|d| d.to_string())?;
    let printed = item.to_token_stream();
    assert_eq!(printed.into_iter().count(), if depth == 0 { 1 } else { 2 });
    let copy = item.clone();
    let mut levels = 0;
    let mut current = &copy;
    while let Ok(mut items) = current.list() {
        levels += 1;
        current = items.next().unwrap();
    }
    assert_eq!(current.description(), "path");
    let _ = current.span();
    let _ = Vec::<MetaItem>::from_meta(&item);
    let _ = u8::from_meta(&item).unwrap_err();
    let _ = TokenStream::from_meta(&item).unwrap();
    Ok(levels)
}

#[test]
fn every_depth_answers_on_a_thread_of_2_mib() {
    let answers = std::thread::Builder::new()
        .stack_size(2 << 20)
        .spawn(|| [1, 100, 800, 1_500, 4_000].map(|depth| (depth, walk(depth))))
        .unwrap()
        .join()
        .expect("the thread ended without a stack overflow");
    for (depth, answer) in &answers {
        match answer {
            Ok(levels) => assert_eq!(levels, depth),
            Err(message) => assert_eq!(message, "nesting is too deep", "depth {depth}"),
        }
    }
    // The ordinary depths read.
    assert!(answers[..3].iter().all(|(_, answer)| answer.is_ok()), "{answers:?}");
}
