//! Procedural macros that test morvane through the real compiler.

use proc_macro::TokenStream;
use proc_macro2::{TokenStream as TokenStream2, TokenTree};
use quote::quote;

/// Sends its input through the engine and back, and expands to the engine's copy.
#[proc_macro]
pub fn echo(input: TokenStream) -> TokenStream {
    morvane_engine::echo(input.into()).unwrap().into()
}

/// Sends its input through the engine and back and compares the two, token by token: kind,
/// text, spacing, delimiter and the compiler's own debug form of every span (which shows its
/// exact byte range). Expands to a string literal: empty when they agree, else the first
/// difference.
#[proc_macro]
pub fn round_trip(input: TokenStream) -> TokenStream {
    let input = TokenStream2::from(input);
    let before = describe(input.clone());
    let after = describe(morvane_engine::echo(input).unwrap());
    let report = match before.iter().zip(&after).position(|(a, b)| a != b) {
        Some(i) => format!("token {i}: sent {}, got {}", before[i], after[i]),
        None if before.len() != after.len() => format!("sent {} tokens, got {}", before.len(), after.len()),
        None => String::new(),
    };
    quote!(#report).into()
}

fn describe(stream: TokenStream2) -> Vec<String> {
    let mut out = Vec::new();
    for tree in stream {
        match tree {
            TokenTree::Group(g) => {
                out.push(format!("group {:?} at {:?}", g.delimiter(), g.span()));
                out.extend(describe(g.stream()));
                out.push("end".into());
            }
            TokenTree::Ident(i) => out.push(format!("ident {i} at {:?}", i.span())),
            TokenTree::Punct(p) => {
                out.push(format!("punct {} {:?} at {:?}", p.as_char(), p.spacing(), p.span()))
            }
            TokenTree::Literal(l) => out.push(format!("literal {l} at {:?}", l.span())),
        }
    }
    out
}
