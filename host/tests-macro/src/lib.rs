//! Procedural macros that test morvane through the real compiler.
//!
//! Most of them expand to a string literal that reports what the facade did, with spans shown
//! as `LINE:COL` (the compiler's own positions), so the tests in `tests-use` compare plain
//! text.

use morvane::{Diagnostic, FromMeta, MetaItem, Spanned};
use proc_macro::TokenStream;
use proc_macro2::{Span, TokenStream as TokenStream2, TokenTree};
use quote::{quote, ToTokens};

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

fn at(span: Span) -> String {
    let span = span.unwrap();
    format!("{}:{}", span.line(), span.column() + 1)
}

fn report_error(d: &Diagnostic) -> String {
    let spans: Vec<String> = d.spans().iter().map(|s| at(*s)).collect();
    format!("{} @ {}", d.message(), spans.join(","))
}

/// `meta!(#[attr ...])`: the attribute read as a meta item, each node on a line as
/// `LINE:COL KIND name=NAME bare=BOOL description` with nested items indented; or the error.
#[proc_macro]
pub fn meta(input: TokenStream) -> TokenStream {
    let input = TokenStream2::from(input);
    let text = match MetaItem::from_attr(&input) {
        Ok(item) => {
            let mut out = String::new();
            dump(&item, 0, &mut out);
            out
        }
        Err(d) => format!("error: {}", report_error(&d)),
    };
    quote!(#text).into()
}

fn dump(item: &MetaItem, depth: usize, out: &mut String) {
    let kind = match (item.is_bare(), item.attr_path().is_some()) {
        (true, true) => "path",
        (true, false) => "tokens",
        (false, _) if item.list().is_ok() => "list",
        (false, _) => "key/value",
    };
    let name = item.name().map_or("-".to_owned(), |n| n.to_string());
    let tokens = item.tokens().map_or(String::new(), |t| format!(" tokens=`{t}`"));
    out.push_str(&format!(
        "{}{} {kind} name={name}{tokens} ({})\n",
        "  ".repeat(depth),
        at(item.span()),
        item.description()
    ));
    if let Ok(items) = item.list() {
        for nested in items {
            dump(nested, depth + 1, out);
        }
    }
}

/// `meta_op!(OP, #[attr ...])`: one operation of the facade on the attribute's meta item, as
/// text: `path`, `list` (the error, or the count), `expected` (with "string literal"),
/// `print` (the item printed back).
#[proc_macro]
pub fn meta_op(input: TokenStream) -> TokenStream {
    let mut trees = TokenStream2::from(input).into_iter();
    let op = trees.next().unwrap().to_string();
    trees.next(); // ,
    let attr: TokenStream2 = trees.collect();
    let item = match MetaItem::from_attr(&attr) {
        Ok(item) => item,
        Err(d) => panic!("not a meta item: {}", report_error(&d)),
    };
    // Operations on the first item of a list, so that nested items are tried as well.
    let first = item.list().ok().and_then(|mut l| l.next().cloned()).unwrap_or_else(|| item.clone());
    let text = match op.as_str() {
        "path" => match first.path() {
            Ok(path) => format!("{path} @ {}", at(path.span())),
            Err(d) => format!("error: {}", report_error(&d)),
        },
        "list" => match item.list() {
            Ok(items) => format!("{} items", items.len()),
            Err(d) => format!("error: {}", report_error(&d)),
        },
        "expected" => report_error(&first.expected("string literal")),
        "print" => item.to_token_stream().to_string(),
        other => panic!("unknown operation {other}"),
    };
    quote!(#text).into()
}

/// `convert!(TYPE, #[attr ...])`: `TYPE::from_attr` of the attribute, as `Ok(VALUE)` (the
/// value's debug form) or `Err(MESSAGE @ LINE:COL)`.
#[proc_macro]
pub fn convert(input: TokenStream) -> TokenStream {
    let mut trees = TokenStream2::from(input).into_iter();
    let ty = trees.next().unwrap().to_string();
    trees.next(); // ,
    let attr: TokenStream2 = trees.collect();
    fn show<T: FromMeta + std::fmt::Debug>(attr: &TokenStream2) -> String {
        match T::from_attr(attr) {
            Ok(value) => format!("Ok({value:?})"),
            Err(d) => format!("Err({})", report_error(&d)),
        }
    }
    let text = match ty.as_str() {
        "String" => show::<String>(&attr),
        "bool" => show::<bool>(&attr),
        "char" => show::<char>(&attr),
        "i8" => show::<i8>(&attr),
        "i16" => show::<i16>(&attr),
        "i32" => show::<i32>(&attr),
        "i64" => show::<i64>(&attr),
        "i128" => show::<i128>(&attr),
        "isize" => show::<isize>(&attr),
        "u8" => show::<u8>(&attr),
        "u16" => show::<u16>(&attr),
        "u32" => show::<u32>(&attr),
        "u64" => show::<u64>(&attr),
        "u128" => show::<u128>(&attr),
        "usize" => show::<usize>(&attr),
        "f32" => show::<f32>(&attr),
        "f64" => show::<f64>(&attr),
        "Ident" => show::<proc_macro2::Ident>(&attr),
        "Path" => show::<morvane::Path>(&attr),
        "Option" => show::<Option<u8>>(&attr),
        "MetaItem" => show::<MetaItem>(&attr),
        other => panic!("unknown type {other}"),
    };
    quote!(#text).into()
}
