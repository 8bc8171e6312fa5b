//! Meta items: the parsed argument of an attribute, as a tree.
//!
//! The engine parses the tree and hands it over whole: a [`MetaItem`] owns its tokens, and
//! what the engine answers about a node (conversions, descriptions, the errors for wrong
//! items) it answers from the node sent with the question.

use std::fmt;

use proc_macro2::{Delimiter, Group, Ident, Punct, Span, TokenStream, TokenTree};
use quote::ToTokens;

use crate::bridge;
use crate::{Diagnostic, Result};

/// The span of a value's source: for meta items and paths, the span of their first token (the
/// compiler cannot join spans), or the call site when there is no token.
pub trait Spanned {
    /// The span of the value's first token, or the call site.
    fn span(&self) -> Span;
}

/// A path of identifier segments, as attributes name things: `a`, `a::b`, `::a::b`.
#[derive(Clone)]
pub struct Path {
    pub(crate) leading_colon: bool,
    pub(crate) segments: Vec<Ident>,
    /// Its tokens: the segments and the `::` between them.
    pub(crate) trees: Vec<TokenTree>,
}

impl Path {
    /// The identifiers of the segments, in order.
    pub fn segments(&self) -> &[Ident] {
        &self.segments
    }

    /// Whether the path starts with `::`.
    pub fn has_leading_colon(&self) -> bool {
        self.leading_colon
    }

    /// The identifier of a path of one segment without a leading `::`.
    pub fn get_ident(&self) -> Option<&Ident> {
        match (self.leading_colon, self.segments.as_slice()) {
            (false, [ident]) => Some(ident),
            _ => None,
        }
    }

    /// Whether the path is the one identifier `text`.
    pub fn is_ident(&self, text: &str) -> bool {
        self.get_ident().is_some_and(|ident| ident == text)
    }
}

impl ToTokens for Path {
    fn to_tokens(&self, tokens: &mut TokenStream) {
        tokens.extend(self.trees.iter().cloned());
    }
}

impl Spanned for Path {
    fn span(&self) -> Span {
        self.trees.first().map_or_else(Span::call_site, TokenTree::span)
    }
}

impl fmt::Display for Path {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        if self.leading_colon {
            f.write_str("::")?;
        }
        for (i, segment) in self.segments.iter().enumerate() {
            if i > 0 {
                f.write_str("::")?;
            }
            write!(f, "{segment}")?;
        }
        Ok(())
    }
}

impl fmt::Debug for Path {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Path({self})")
    }
}

/// The name of a meta item: an identifier that compares with text, and displays, as its word,
/// without the `r#` of a raw identifier. So a key written `r#type` and one written `type` are
/// both the name "type", the name of a field `r#type`.
#[derive(Clone)]
pub struct Name<'a> {
    ident: &'a Ident,
    word: String,
}

impl<'a> Name<'a> {
    fn new(ident: &'a Ident) -> Name<'a> {
        let text = ident.to_string();
        let word = match text.strip_prefix("r#") {
            Some(word) => word.to_owned(),
            None => text,
        };
        Name { ident, word }
    }

    /// The identifier as written, `r#` included.
    pub fn ident(&self) -> &'a Ident {
        self.ident
    }

    /// The word: the identifier without any `r#`.
    pub fn as_str(&self) -> &str {
        &self.word
    }
}

impl<T: AsRef<str> + ?Sized> PartialEq<T> for Name<'_> {
    fn eq(&self, other: &T) -> bool {
        self.word == other.as_ref()
    }
}

impl fmt::Display for Name<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.pad(&self.word)
    }
}

impl fmt::Debug for Name<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Debug::fmt(self.ident, f)
    }
}

/// One parsed attribute argument: the whole `attr(a, b = 2, "x")` of `#[attr(a, b = 2, "x")]`,
/// or any one item of such a list. Four kinds: a path (`a::b`), tokens (anything that does not
/// start with a path: `"x"`, `7`, `-1`), a key/value pair (`key = value`) and a list
/// (`path(item, ...)`).
///
/// ```
/// use morvane::MetaItem;
/// use quote::quote;
///
/// let item = MetaItem::from_tokens(quote!(attr(a, b = 2, "x")))?;
/// let items: Vec<&MetaItem> = item.list()?.collect();
/// assert_eq!(items[0].path()?.to_string(), "a");
/// assert_eq!((items[1].name().unwrap().to_string(), items[1].description()), ("b".into(), "integer literal"));
/// assert!(items[2].is_bare() && items[2].name().is_none());
/// assert_eq!(items[2].expected("identifier").to_string(), "expected identifier, found bare string literal");
/// # Ok::<(), morvane::Diagnostic>(())
/// ```
#[derive(Clone)]
pub struct MetaItem {
    /// The span of the first token, or the call site: the path's, or the tokens' first.
    pub(crate) span: Span,
    pub(crate) kind: Kind,
}

#[derive(Clone)]
pub(crate) enum Kind {
    Path(Path),
    Tokens(TokenStream),
    KeyValue {
        path: Path,
        eq: Punct,
        value: TokenStream,
        /// The span of the value's first token; none for an empty value.
        value_span: Option<Span>,
    },
    /// The items, each with the `,` that follows it, if any.
    List {
        path: Path,
        delimiter: Delimiter,
        span: Span,
        items: Vec<MetaItem>,
        commas: Vec<Option<Punct>>,
    },
}

impl MetaItem {
    /// An item of `kind` whose first token is at `span` (the call site when it has none).
    pub(crate) fn new(span: Span, kind: Kind) -> MetaItem {
        MetaItem { span, kind }
    }

    /// The attribute `#[...]` (anything that prints as one) read as a meta item: its whole
    /// argument, path included. The error is the syntax error of an argument that does not
    /// read as meta items.
    pub fn from_attr<A: ToTokens + ?Sized>(attr: &A) -> Result<MetaItem> {
        bridge::meta_from_attr(attr.to_token_stream())
    }

    /// Tokens that hold exactly one item, such as `attr(a, b = 2)`.
    pub fn from_tokens(tokens: TokenStream) -> Result<MetaItem> {
        bridge::meta_from_tokens(tokens)
    }

    /// The arguments of an attribute macro read as the list `name(args)`, as
    /// [`FromMeta::from_args`](crate::FromMeta::from_args) reads them: the list is at the call
    /// site, its items at the user's tokens. A `name` that is not a path panics.
    pub fn from_args(name: &str, args: TokenStream) -> Result<MetaItem> {
        bridge::meta_from_args(name, args)
    }

    /// The path of a path, a key/value pair or a list; none for tokens.
    pub fn attr_path(&self) -> Option<&Path> {
        match &self.kind {
            Kind::Path(path) | Kind::KeyValue { path, .. } | Kind::List { path, .. } => Some(path),
            Kind::Tokens(_) => None,
        }
    }

    /// The name: the identifier of the last segment of the path (`b` for `a::b`), which
    /// compares and prints as its word, `type` for `r#type`.
    pub fn name(&self) -> Option<Name<'_>> {
        self.attr_path().and_then(|path| path.segments.last()).map(Name::new)
    }

    /// The tokens of a tokens item, or the value of a key/value pair.
    pub fn tokens(&self) -> Option<&TokenStream> {
        match &self.kind {
            Kind::Tokens(tokens) | Kind::KeyValue { value: tokens, .. } => Some(tokens),
            Kind::Path(_) | Kind::List { .. } => None,
        }
    }

    /// Paths and tokens: the items with neither a key nor arguments.
    pub fn is_bare(&self) -> bool {
        matches!(self.kind, Kind::Path(_) | Kind::Tokens(_))
    }

    /// The path of a path item; for other items, their value read as a path.
    pub fn path(&self) -> Result<Path> {
        bridge::meta_path(self, None)
    }

    /// The items of a list, in source order; for other items, the error that names the list
    /// that was expected.
    pub fn list(&self) -> Result<MetaItems<'_>> {
        match &self.kind {
            Kind::List { items, .. } => Ok(MetaItems { items: items.iter() }),
            _ => Err(bridge::meta_list_error(self)),
        }
    }

    /// The error for an element of a list of values (a `Vec`'s) that carries a key; none for
    /// any other item.
    pub(crate) fn key_error(&self) -> Option<Diagnostic> {
        match self.kind {
            Kind::KeyValue { .. } => Some(bridge::meta_key_error(self)),
            _ => None,
        }
    }

    /// The tokens read entirely as a path; `expected` names it in the messages.
    pub fn parse_value(&self, expected: &str) -> Result<Path> {
        bridge::meta_path(self, Some(expected))
    }

    /// The error for an item that is not what was wanted: "expected {what}, found ...".
    pub fn expected(&self, what: &str) -> Diagnostic {
        bridge::meta_expected(self, what)
    }

    /// What the item is, in words, one of a fixed set: for a value or a bare item that is an
    /// expression, "string literal", "byte string literal", "byte literal", "character
    /// literal", "integer literal", "float literal", "boolean literal", "unknown literal" (a
    /// literal of a kind not read here, such as `c"x"`), "literal" or "non-literal expression";
    /// otherwise "path", "tokens", "key/value pair" or "list".
    pub fn description(&self) -> &'static str {
        bridge::meta_description(self)
    }
}

impl Spanned for MetaItem {
    fn span(&self) -> Span {
        self.span
    }
}

/// Prints the item back: the tokens it was read from, commas and delimiters included.
impl ToTokens for MetaItem {
    fn to_tokens(&self, tokens: &mut TokenStream) {
        let mut out = Vec::new();
        print_into(self, &mut out);
        tokens.extend(out);
    }
}

/// The content of a list: each item printed, followed by its comma.
pub(crate) fn print_items(items: &[MetaItem], commas: &[Option<Punct>]) -> TokenStream {
    let mut out = Vec::new();
    print_content(items, commas, &mut out);
    out.into_iter().collect()
}

fn print_into(item: &MetaItem, out: &mut Vec<TokenTree>) {
    print_content(std::slice::from_ref(item), &[None], out);
}

/// Prints items with a stack of the lists being printed, so that nesting costs this thread's
/// stack nothing.
fn print_content(items: &[MetaItem], commas: &[Option<Punct>], out: &mut Vec<TokenTree>) {
    type Items<'a> = std::iter::Zip<std::slice::Iter<'a, MetaItem>, std::slice::Iter<'a, Option<Punct>>>;
    struct Open<'a> {
        items: Items<'a>,
        // What was printed before the list's group; its delimiter and span, and the comma
        // that follows it.
        outer: Vec<TokenTree>,
        delimiter: Delimiter,
        span: Span,
        comma: Option<&'a Punct>,
    }
    let mut stack: Vec<Open<'_>> = Vec::new();
    let mut level: Items<'_> = items.iter().zip(commas.iter());
    let mut current = std::mem::take(out);
    loop {
        let Some((item, comma)) = level.next() else {
            let Some(done) = stack.pop() else {
                *out = current;
                return;
            };
            let mut group = Group::new(done.delimiter, current.into_iter().collect());
            group.set_span(done.span);
            current = done.outer;
            current.push(TokenTree::Group(group));
            current.extend(done.comma.cloned().map(TokenTree::Punct));
            level = done.items;
            continue;
        };
        match &item.kind {
            Kind::Path(path) => current.extend(path.trees.iter().cloned()),
            Kind::Tokens(tokens) => current.extend(tokens.clone()),
            Kind::KeyValue { path, eq, value, .. } => {
                current.extend(path.trees.iter().cloned());
                current.push(TokenTree::Punct(eq.clone()));
                current.extend(value.clone());
            }
            Kind::List { path, delimiter, span, items, commas } => {
                current.extend(path.trees.iter().cloned());
                let outer = std::mem::take(&mut current);
                let parent = std::mem::replace(&mut level, items.iter().zip(commas.iter()));
                stack.push(Open {
                    items: parent,
                    outer,
                    delimiter: *delimiter,
                    span: *span,
                    comma: comma.as_ref(),
                });
                continue;
            }
        }
        current.extend(comma.clone().map(TokenTree::Punct));
    }
}

impl fmt::Debug for MetaItem {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "MetaItem({})", self.to_token_stream())
    }
}

/// The items of a list, by reference, in source order.
#[derive(Clone)]
pub struct MetaItems<'a> {
    items: std::slice::Iter<'a, MetaItem>,
}

impl<'a> Iterator for MetaItems<'a> {
    type Item = &'a MetaItem;

    fn next(&mut self) -> Option<&'a MetaItem> {
        self.items.next()
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        self.items.size_hint()
    }
}

impl DoubleEndedIterator for MetaItems<'_> {
    fn next_back(&mut self) -> Option<Self::Item> {
        self.items.next_back()
    }
}

impl ExactSizeIterator for MetaItems<'_> {}
