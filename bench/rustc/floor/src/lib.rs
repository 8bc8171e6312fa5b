//! The floor of the compiler benchmark: a `FromMeta` derive on the plain `proc_macro` interface
//! that does only what any derive of morvane's size must do inside rustc. It walks every token
//! of its input, then builds as many tokens as morvane's expansion of the same struct has
//! (about 100 per field plus 200), one by one, each with a span set, in groups of six.
//!
//! What it builds compiles and costs the compiler next to nothing after expansion:
//! `const _: () = { fn f() { let _ = [(true, 1, "s",), ...]; } };`.
//!
//! With the feature `shaped`, the same number of tokens includes, per field, what makes
//! morvane's expansion costly for rustc to expand: two `format!` calls with a message and the
//! field's name, and one statement with an attribute (see [`shaped`]).

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

const TOKENS_PER_FIELD: usize = 100;
const TOKENS_BESIDES: usize = 200;
const SHAPED_TOKENS_PER_FIELD: usize = 30;

#[proc_macro_derive(FromMeta, attributes(meta))]
pub fn derive_from_meta(input: TokenStream) -> TokenStream {
    let (span, fields) = walk(input);
    let statements = shaped(fields, span);
    let shaped_tokens = if statements.is_empty() {
        0
    } else {
        SHAPED_TOKENS_PER_FIELD * fields
    };
    let wanted = TOKENS_PER_FIELD * fields + TOKENS_BESIDES - shaped_tokens;

    // Each element `(true, 1, "s",)` is a group of six tokens: seven trees with the group.
    let mut elements = Vec::new();
    let mut built = 20; // the frame around the elements
    while built < wanted {
        let six = [
            TokenTree::Ident(Ident::new("true", span)),
            punct(',', span),
            spanned(Literal::u32_unsuffixed(1), span),
            punct(',', span),
            spanned(Literal::string("s"), span),
            punct(',', span),
        ];
        elements.push(group(
            Delimiter::Parenthesis,
            six.into_iter().collect(),
            span,
        ));
        elements.push(punct(',', span));
        built += 8;
    }

    let body: TokenStream = [
        ident("let", span),
        ident("_", span),
        punct('=', span),
        group(Delimiter::Bracket, elements.into_iter().collect(), span),
        punct(';', span),
    ]
    .into_iter()
    .chain(statements)
    .collect();
    let function: TokenStream = [
        ident("fn", span),
        ident("f", span),
        group(Delimiter::Parenthesis, TokenStream::new(), span),
        group(Delimiter::Brace, body, span),
    ]
    .into_iter()
    .collect();
    [
        ident("const", span),
        ident("_", span),
        punct(':', span),
        group(Delimiter::Parenthesis, TokenStream::new(), span),
        punct('=', span),
        group(Delimiter::Brace, function, span),
        punct(';', span),
    ]
    .into_iter()
    .collect()
}

/// Statements that have, per field, the macro calls and attributes of morvane's expansion,
/// each statement ten tokens (a group counted as one, as above): `let _ = format!("duplicate
/// attribute parameter: {0}", "f1");`, the same with "missing required attribute parameter:
/// `{0}`", and `#[allow(unused_assignments)] let _ = 0;`. None without the feature `shaped`.
fn shaped(fields: usize, span: Span) -> Vec<TokenTree> {
    let mut statements = Vec::new();
    if !cfg!(feature = "shaped") {
        return statements;
    }
    for field in 0..fields {
        let name = format!("f{field}");
        for message in [
            "duplicate attribute parameter: {0}",
            "missing required attribute parameter: `{0}`",
        ] {
            let arguments = [
                spanned(Literal::string(message), span),
                punct(',', span),
                spanned(Literal::string(&name), span),
            ];
            statements.extend([
                ident("let", span),
                ident("_", span),
                punct('=', span),
                ident("format", span),
                punct('!', span),
                group(
                    Delimiter::Parenthesis,
                    arguments.into_iter().collect(),
                    span,
                ),
                punct(';', span),
            ]);
        }
        let lint: TokenStream = [ident("unused_assignments", span)].into_iter().collect();
        let attribute = [
            ident("allow", span),
            group(Delimiter::Parenthesis, lint, span),
        ];
        statements.extend([
            punct('#', span),
            group(Delimiter::Bracket, attribute.into_iter().collect(), span),
            ident("let", span),
            ident("_", span),
            punct('=', span),
            spanned(Literal::u32_unsuffixed(0), span),
            punct(';', span),
        ]);
    }
    statements
}

/// Visits every token of the item, groups included, without recursion. Answers the span of
/// the struct's name and the number of its fields (the `:` of each at the top of its body).
fn walk(input: TokenStream) -> (Span, usize) {
    let mut name = Span::call_site();
    let mut fields = 0;
    let mut after_struct = false;
    let mut stack = vec![input.into_iter()];
    while let Some(top) = stack.last_mut() {
        let Some(tree) = top.next() else {
            stack.pop();
            continue;
        };
        match tree {
            TokenTree::Group(group) => stack.push(group.stream().into_iter()),
            TokenTree::Ident(ident) => {
                let text = ident.to_string();
                if after_struct {
                    name = ident.span();
                }
                after_struct = stack.len() == 1 && text == "struct";
            }
            TokenTree::Punct(punct) => {
                if stack.len() == 2 && punct.as_char() == ':' && punct.spacing() == Spacing::Alone {
                    fields += 1;
                }
            }
            TokenTree::Literal(literal) => {
                let _ = literal.span();
            }
        }
    }
    (name, fields)
}

fn ident(text: &str, span: Span) -> TokenTree {
    TokenTree::Ident(Ident::new(text, span))
}

fn punct(ch: char, span: Span) -> TokenTree {
    let mut punct = Punct::new(ch, Spacing::Alone);
    punct.set_span(span);
    TokenTree::Punct(punct)
}

fn spanned(mut literal: Literal, span: Span) -> TokenTree {
    literal.set_span(span);
    TokenTree::Literal(literal)
}

fn group(delimiter: Delimiter, stream: TokenStream, span: Span) -> TokenTree {
    let mut group = Group::new(delimiter, stream);
    group.set_span(span);
    TokenTree::Group(group)
}
