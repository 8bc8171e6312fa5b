//! Procedural macros that test morvane through the real compiler.
//!
//! Most of them expand to a string literal that reports what the facade did, with every span
//! shown as the source text at it, so the tests in `tests-use` compare plain text.

#[allow(dead_code)] // the fields are read through `Debug`
mod shapes;

use morvane::{Diagnostic, FromMeta, MetaItem, Spanned, SpannedValue};
use proc_macro::TokenStream;
use proc_macro2::{Span, TokenStream as TokenStream2, TokenTree};
use quote::{quote, ToTokens};

/// Sends its input through the engine and back, and expands to the engine's copy.
#[proc_macro]
pub fn echo(input: TokenStream) -> TokenStream {
    morvane_engine::testing::echo(input.into()).unwrap().into()
}

/// Sends its input through the engine and back and compares the two, token by token: kind,
/// text, spacing, delimiter and the compiler's own debug form of every span (which shows its
/// exact byte range). Expands to a string literal: empty when they agree, else the first
/// difference.
#[proc_macro]
pub fn round_trip(input: TokenStream) -> TokenStream {
    let input = TokenStream2::from(input);
    let before = describe(input.clone());
    let after = describe(morvane_engine::testing::echo(input).unwrap());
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

/// A span as the source text it covers, which for our unjoined spans is one token; the call
/// site by name (its text would be the whole macro invocation).
fn at(span: Span) -> String {
    if format!("{span:?}") == format!("{:?}", Span::call_site()) {
        return "call site".into();
    }
    format!("`{}`", span.unwrap().source_text().unwrap_or_else(|| "?".into()))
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
    fn show<T: FromMeta + Show>(attr: &TokenStream2) -> String {
        match T::from_attr(attr) {
            Ok(value) => format!("Ok({})", value.show()),
            Err(d) => format!("Err({})", report_error(&d)),
        }
    }
    // The first item of the attribute's list, as a derived struct's field reads a parameter.
    fn show_first<T: FromMeta + Show>(attr: &TokenStream2) -> String {
        let item = MetaItem::from_attr(attr).unwrap();
        match T::from_meta(item.list().unwrap().next().unwrap()) {
            Ok(value) => format!("Ok({})", value.show()),
            Err(d) => format!("Err({})", report_error(&d)),
        }
    }
    let text = match ty.as_str() {
        "FirstIdent" => show_first::<proc_macro2::Ident>(&attr),
        "FirstPath" => show_first::<morvane::Path>(&attr),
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
        "VecPath" => show::<Vec<morvane::Path>>(&attr),
        "VecU8" => show::<Vec<u8>>(&attr),
        "VecIdent" => show::<Vec<proc_macro2::Ident>>(&attr),
        "VecString" => show::<Vec<String>>(&attr),
        "VecTokens" => show::<Vec<TokenStream2>>(&attr),
        "VecMeta" => show::<Vec<MetaItem>>(&attr),
        "VecSpanned" => show::<Vec<SpannedValue<u8>>>(&attr),
        "Spanned" => show::<SpannedValue<u8>>(&attr),
        "SpannedFlag" => show::<SpannedValue<bool>>(&attr),
        "Literal" => show::<proc_macro2::Literal>(&attr),
        "Tokens" => show::<TokenStream2>(&attr),
        other => panic!("unknown type {other}"),
    };
    quote!(#text).into()
}

/// How `convert!` shows a value: its debug form, and tokens as text (their debug forms hold
/// byte positions).
trait Show {
    fn show(&self) -> String;
}

macro_rules! show_debug {
    ($($t:ty)*) => {$(impl Show for $t { fn show(&self) -> String { format!("{self:?}") } })*};
}
show_debug!(String bool char i8 i16 i32 i64 i128 isize u8 u16 u32 u64 u128 usize f32 f64 Option<u8> Vec<u8> Vec<String>);

macro_rules! show_each {
    ($($t:ty)*) => {$(impl Show for Vec<$t> {
        fn show(&self) -> String {
            let items: Vec<String> = self.iter().map(Show::show).collect();
            format!("[{}]", items.join(", "))
        }
    })*};
}
show_each!(morvane::Path proc_macro2::Ident TokenStream2 MetaItem SpannedValue<u8>);

impl<T: Show> Show for SpannedValue<T> {
    fn show(&self) -> String {
        format!("{} @ {}", (**self).show(), at(self.span()))
    }
}

impl Show for proc_macro2::Literal {
    fn show(&self) -> String {
        format!("{self} @ {}", at(self.span()))
    }
}

/// Tokens as their text and the spans of each tree.
impl Show for TokenStream2 {
    fn show(&self) -> String {
        let spans: Vec<String> = self.clone().into_iter().map(|tree| at(tree.span())).collect();
        format!("`{self}` @ {}", spans.join(" "))
    }
}

impl Show for proc_macro2::Ident {
    fn show(&self) -> String {
        self.to_string()
    }
}

impl Show for morvane::Path {
    fn show(&self) -> String {
        format!("{self} @ {}", at(self.span()))
    }
}

impl Show for MetaItem {
    fn show(&self) -> String {
        format!("{} @ {}", self.to_token_stream(), at(self.span()))
    }
}

/// `attrs!(MODE, NAME, #[...] #[...] ...)`: `u8::from_attrs` (MODE `all`) or
/// `u8::one_from_attrs` (MODE `one`) of the attributes, as `Ok(...)` or `Err(MESSAGE @ AT)`;
/// `all_opt` and `one_opt` do the same for `Option<u8>`, whose fallback is `None`.
#[proc_macro]
pub fn attrs(input: TokenStream) -> TokenStream {
    let mut trees = TokenStream2::from(input).into_iter();
    let mode = trees.next().unwrap().to_string();
    trees.next();
    let name = match trees.next().unwrap() {
        TokenTree::Literal(l) => l.to_string().trim_matches('"').to_owned(),
        other => panic!("expected a name, found {other}"),
    };
    trees.next();
    // Each attribute is `#` and a bracket group.
    let rest: Vec<TokenTree> = trees.collect();
    let attrs: Vec<TokenStream2> = rest.chunks(2).map(|pair| pair.iter().cloned().collect()).collect();
    fn shown<T: std::fmt::Debug>(r: morvane::Result<T>) -> String {
        match r {
            Ok(v) => format!("Ok({v:?})"),
            Err(d) => format!("Err({})", report_error(&d)),
        }
    }
    let text = match mode.as_str() {
        "all" => shown(u8::from_attrs(&name, &attrs)),
        "one" => shown(u8::one_from_attrs(&name, &attrs)),
        "all_opt" => shown(Option::<u8>::from_attrs(&name, &attrs)),
        "one_opt" => shown(Option::<u8>::one_from_attrs(&name, &attrs)),
        // Each tree as its tokens, then each item's path and value: what the Rust side holds.
        "meta" => match MetaItem::from_attrs(&name, &attrs) {
            Ok(items) => {
                let trees: Vec<String> = items
                    .iter()
                    .map(|item| {
                        let parts: Vec<String> = item
                            .list()
                            .unwrap()
                            .map(|nested| {
                                let path = nested.attr_path().map_or("-".to_owned(), |p| p.to_string());
                                let value = nested.tokens().map_or("-".to_owned(), |t| t.to_string());
                                format!("{path}={value}")
                            })
                            .collect();
                        format!("{} [{}]", item.to_token_stream(), parts.join(" "))
                    })
                    .collect();
                format!("Ok({})", trees.join("; "))
            }
            Err(d) => format!("Err({})", report_error(&d)),
        },
        other => panic!("unknown mode {other}"),
    };
    quote!(#text).into()
}

/// `emit!(item|expr, LEVEL-OF-CHILD)`: a diagnostic with a span and one child, emitted, shown
/// as the tokens' text.
#[proc_macro]
pub fn emit(input: TokenStream) -> TokenStream {
    let input = TokenStream2::from(input);
    let mut trees = input.clone().into_iter();
    let mode = trees.next().unwrap().to_string();
    let span = trees.next().unwrap().span();
    let d = Diagnostic::spanned(span, morvane::Level::Error, "top").child(morvane::Level::Help, "folded");
    let tokens = d.emit_as_tokens(mode == "item", quote!(unused));
    let text = tokens.to_string();
    quote!(#text).into()
}

/// Compile errors as another library writes them (a syntax tree crate's `to_compile_error`):
/// for each tree of `input`, `::core::compile_error!{"..."}` with every token at that tree's
/// span; the message is a string literal's own value, or "unexpected `TREE`".
fn foreign_errors(input: TokenStream2) -> TokenStream2 {
    input
        .into_iter()
        .map(|tree| {
            let message = match &tree {
                TokenTree::Literal(l) => l.to_string().trim_matches('"').replace("\\n", "\n"),
                other => format!("unexpected `{other}`"),
            };
            quote::quote_spanned!(tree.span()=> ::core::compile_error!{ #message })
        })
        .collect()
}

/// `read_back!(TREES)`: the compile errors of `foreign_errors` read back into a diagnostic,
/// shown as `LEVEL MESSAGE @ SPANS` for it and each child, separated by `; `.
#[proc_macro]
pub fn read_back(input: TokenStream) -> TokenStream {
    fn line(d: &Diagnostic) -> String {
        let spans: Vec<String> = d.spans().iter().map(|s| at(*s)).collect();
        format!("{} {} @ {}", d.level(), d.message(), spans.join(","))
    }
    let diagnostic = Diagnostic::from_compile_errors(foreign_errors(input.into())).expect("compile errors");
    let lines: Vec<String> = std::iter::once(&diagnostic).chain(diagnostic.children()).map(line).collect();
    let text = lines.join("; ");
    quote!(#text).into()
}

/// `foreign!(TREES)`: the compile errors of `foreign_errors`, each read back on its own and
/// combined into one diagnostic, given a note and emitted again, in item position.
#[proc_macro]
pub fn foreign(input: TokenStream) -> TokenStream {
    let mut all: Option<Diagnostic> = None;
    for tree in TokenStream2::from(input) {
        let errors = foreign_errors(TokenStream2::from(tree));
        let diagnostic = Diagnostic::from_compile_errors(errors).expect("compile errors");
        match &mut all {
            None => all = Some(diagnostic),
            Some(all) => all.combine(diagnostic),
        }
    }
    let all = all.expect("some tokens");
    all.span_note(Span::call_site(), "while reading the tokens").emit_as_item_tokens().into()
}

/// `derived!(TYPE, #[...])`: `TYPE::from_attr` of the attribute for one of the derived
/// structs of `shapes`, as `Ok(DEBUG)` or `Err(MESSAGE @ AT)`; identifiers show as text.
#[proc_macro]
pub fn derived(input: TokenStream) -> TokenStream {
    let mut trees = TokenStream2::from(input).into_iter();
    let ty = trees.next().unwrap().to_string();
    trees.next(); // ,
    let attr: TokenStream2 = trees.collect();
    fn shown<T: FromMeta + std::fmt::Debug>(attr: &TokenStream2) -> String {
        match T::from_attr(attr) {
            Ok(v) => format!("Ok({})", without_spans(&format!("{v:?}"))),
            Err(d) => format!("Err({})", report_error(&d)),
        }
    }
    let text = match ty.as_str() {
        "Empty" => shown::<shapes::Empty>(&attr),
        "Pair" => shown::<shapes::Pair>(&attr),
        "Naked" => shown::<shapes::Naked>(&attr),
        "Late" => shown::<shapes::Late>(&attr),
        "Server" => shown::<shapes::Server>(&attr),
        "Route" => shown::<shapes::Route>(&attr),
        "Keywords" => shown::<shapes::Keywords>(&attr),
        "Forwarded" => shown::<shapes::Forwarded>(&attr),
        "Collected" => shown::<shapes::Collected>(&attr),
        "Deep" => shown::<shapes::Deep>(&attr),
        "Made" => shown::<shapes::Made>(&attr),
        "TraitNames" => shown::<shapes::names::traits::TraitNames>(&attr),
        "Locals" => shown::<shapes::names::Locals>(&attr),
        "Shadowed" => shown::<shapes::names::variants::Shadowed>(&attr),
        "OwnFormat" => shown::<shapes::names::formats::OwnFormat>(&attr),
        "NoPrelude" => shown::<shapes::names::bare::NoPrelude>(&attr),
        other => panic!("unknown type {other}"),
    };
    quote!(#text).into()
}

/// A debug form without the byte positions of identifiers' spans (`, span: #0 bytes(1..4)`).
fn without_spans(text: &str) -> String {
    let mut out = String::new();
    let mut rest = text;
    while let Some(start) = rest.find(", span: #") {
        out.push_str(&rest[..start]);
        let after = &rest[start..];
        let end = after.find(')').map_or(after.len(), |e| e + 1);
        rest = &after[end..];
    }
    out.push_str(rest);
    out
}

/// The outer attributes at the start of an item's tokens, each `#` and its bracket group.
fn outer_attributes(item: TokenStream2) -> Vec<TokenStream2> {
    let trees: Vec<TokenTree> = item.into_iter().collect();
    let mut attrs = Vec::new();
    let mut i = 0;
    while i + 1 < trees.len() {
        match (&trees[i], &trees[i + 1]) {
            (TokenTree::Punct(p), TokenTree::Group(g))
                if p.as_char() == '#' && g.delimiter() == proc_macro2::Delimiter::Bracket =>
            {
                attrs.push(trees[i..i + 2].iter().cloned().collect());
                i += 2;
            }
            _ => break,
        }
    }
    attrs
}

/// `#[derive(Routed)]` with `#[route(...)]`: reads the item's one `route` attribute and
/// implements `routed::ROUTE` (a constant of the method, path and rank) for it; a fault in the
/// attribute is a compile error at its source.
#[proc_macro_derive(Routed, attributes(route))]
pub fn derive_routed(item: TokenStream) -> TokenStream {
    let item = TokenStream2::from(item);
    let name = item
        .clone()
        .into_iter()
        .skip_while(|t| !matches!(t, TokenTree::Ident(i) if i == "struct" || i == "enum"))
        .nth(1)
        .expect("an item name");
    let attrs = outer_attributes(item);
    match shapes::Route::one_from_attrs("route", &attrs) {
        Ok(Some(route)) => {
            let method = route.method.to_string();
            let rank = route.rank.map_or(0, SpannedValue::into_inner);
            let path = route.path;
            quote! {
                impl #name {
                    pub const ROUTE: (&'static str, &'static str, u8) = (#method, #path, #rank);
                }
            }
            .into()
        }
        // A message built here, at the macro's run time, with a line that carries its level.
        Ok(None) => Diagnostic::spanned(
            Span::call_site(),
            morvane::Level::Error,
            "`Routed` needs a `#[route(...)]` attribute",
        )
        .child(morvane::Level::Help, "add one, such as `#[route(get, path = \"/\")]`")
        .emit_as_item_tokens()
        .into(),
        Err(diagnostic) => diagnostic.emit_as_item_tokens().into(),
    }
}

/// `#[routed(METHOD, path = "...", rank = N)]` on a struct: the attribute macro's arguments
/// read with `FromMeta::from_args`, implementing `ROUTE` as `Routed` does; a fault in the
/// arguments is a compile error at its source, and the item stays. The macro checks the rank
/// itself (below 10), and reports a larger one at its value.
#[proc_macro_attribute]
pub fn routed(args: TokenStream, item: TokenStream) -> TokenStream {
    let item = TokenStream2::from(item);
    let name = item
        .clone()
        .into_iter()
        .skip_while(|t| !matches!(t, TokenTree::Ident(i) if i == "struct"))
        .nth(1)
        .expect("a struct");
    let route = shapes::Route::from_args("routed", args.into());
    match route.and_then(|route| Ok((route.rank()?, route))) {
        Ok((rank, route)) => {
            let method = route.method.to_string();
            let path = route.path;
            quote! {
                #item
                impl #name {
                    pub const ROUTE: (&'static str, &'static str, u8) = (#method, #path, #rank);
                }
            }
        }
        Err(diagnostic) => {
            let errors = TokenStream2::from(diagnostic);
            quote!(#errors #item)
        }
    }
    .into()
}

/// A derive with a programming error: it reads its attribute under a name that is not a path.
#[proc_macro_derive(BadName)]
pub fn derive_bad_name(item: TokenStream) -> TokenStream {
    let attrs = outer_attributes(item.into());
    match shapes::Route::one_from_attrs("two words", &attrs) {
        Ok(_) => TokenStream::new(),
        Err(diagnostic) => diagnostic.emit_as_item_tokens().into(),
    }
}

/// `nested!(N)`: a stream `a(((…x…)))` nested N groups deep, built inside rustc, sent through
/// the engine's echo and read as a meta item. Expands to `"DEPTH; META"`: the depth that came
/// back and what `MetaItem::from_tokens` answered (`ok` or the error's message).
#[proc_macro]
pub fn nested(input: TokenStream) -> TokenStream {
    use proc_macro2::{Delimiter, Group};
    let depth: usize = input.to_string().parse().unwrap();
    let mut stream: TokenStream2 = quote!(x);
    for _ in 0..depth {
        stream = TokenTree::Group(Group::new(Delimiter::Parenthesis, stream)).into();
    }
    let mut back = morvane_engine::testing::echo(stream.clone()).unwrap();
    let mut levels = 0;
    while let Some(TokenTree::Group(group)) = back.into_iter().next() {
        levels += 1;
        back = group.stream();
    }
    let meta = match MetaItem::from_tokens(quote!(a #stream)) {
        Ok(_) => "ok".to_owned(),
        Err(d) => d.message().to_owned(),
    };
    let text = format!("{levels}; {meta}");
    quote!(#text).into()
}

/// `corrupt_answers!(ITEM)`: derives ITEM through the compiler's own token types, then reads
/// thousands of corrupt copies of the engine's answer with the same reader the derive uses.
/// Expands to `"panics P, refused R, read K"`; a reader that panicked on one is a fault.
#[proc_macro]
pub fn corrupt_answers(input: TokenStream) -> TokenStream {
    use morvane_engine::wire::compiler::{Reader, Spans, Writer};
    let mut spans = Spans::new();
    let mut w = Writer::new();
    w.text("FromMeta");
    w.stream(&mut spans, input);
    let answer = morvane_engine::call(morvane_engine::Op::Derive, &w.into_bytes()).unwrap();
    let (mut panics, mut refused, mut read) = (0, 0, 0);
    for bytes in morvane_engine::testing::corruptions(&answer, 3000) {
        let outcome = std::panic::catch_unwind(std::panic::AssertUnwindSafe(|| {
            let mut r = Reader::new(&bytes);
            r.stream(&spans).and_then(|_| r.finish())
        }));
        match outcome {
            Err(_) => panics += 1,
            Ok(Err(_)) => refused += 1,
            Ok(Ok(())) => read += 1,
        }
    }
    let text = format!("panics {panics}, refused {refused}, read {read}");
    quote!(#text).into()
}

mod framework;

/// `#[derive(Describe)]` with `#[describe(...)]` on fields: a derive written with
/// `morvane::derive` alone (tests-macro/src/framework.rs).
#[proc_macro_derive(Describe, attributes(describe))]
pub fn derive_describe(item: TokenStream) -> TokenStream {
    framework::describe(item.into()).into()
}

/// `#[derive(Report)]`: what each level of a derive written with `morvane::derive` saw, as
/// the constants `REPORT_OUTPUT` and an array of lines (tests-macro/src/framework.rs).
#[proc_macro_derive(Report, attributes(report))]
pub fn derive_report(item: TokenStream) -> TokenStream {
    framework::report(item.into()).into()
}
