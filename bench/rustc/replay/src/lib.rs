//! A reference of the compiler benchmark: a `FromMeta` derive whose output is exactly
//! morvane's expansion, made once per struct shape by the engine and then, for every struct,
//! parsed from its text with the struct's name put in. What rustc spends expanding a crate
//! with it is what morvane's tokens themselves cost rustc (parsing them, the macros they
//! call, their attributes), without the cost of building them one by one.

use std::cell::RefCell;
use std::collections::HashMap;

use morvane_engine_cpp as _;
use proc_macro::{TokenStream, TokenTree};

const PLACEHOLDER: &str = "MorvaneReplayName";

thread_local! {
    // Expansion text by field count, with the placeholder for the struct's name.
    static TEMPLATES: RefCell<HashMap<usize, String>> = RefCell::new(HashMap::new());
}

#[proc_macro_derive(FromMeta, attributes(meta))]
pub fn derive_from_meta(input: TokenStream) -> TokenStream {
    let text = input.to_string();
    let mut name = String::new();
    let mut trees = input.clone().into_iter();
    while let Some(tree) = trees.next() {
        if let TokenTree::Ident(ident) = &tree {
            if ident.to_string() == "struct" {
                name = trees.next().unwrap().to_string();
                break;
            }
        }
    }
    let fields = text.matches(" : ").count();
    let template = TEMPLATES.with(|templates| {
        templates
            .borrow_mut()
            .entry(fields)
            .or_insert_with(|| {
                let renamed: TokenStream = text.replacen(&name, PLACEHOLDER, 1).parse().unwrap();
                let output = morvane_engine::wire::compiler::derive("FromMeta", renamed).unwrap();
                output.to_string()
            })
            .clone()
    });
    template.replace(PLACEHOLDER, &name).parse().unwrap()
}
