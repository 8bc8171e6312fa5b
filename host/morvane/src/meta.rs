//! Meta items: the parsed argument of an attribute, as a tree.
//!
//! The engine parses the tree and keeps it; a [`MetaItem`] is the Rust view of one of its
//! nodes, holding what the accessors hand out by reference (paths, identifiers, tokens, the
//! items of a list) and the node's handle in the engine, which answers everything else:
//! conversions, descriptions, the errors for wrong items, printing. The engine's tree is freed
//! when the last view of it is dropped.

use std::fmt;
use std::rc::Rc;

use proc_macro2::{Ident, Span, TokenStream};
use quote::ToTokens;

use crate::bridge::{self, Root};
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
    pub(crate) tokens: TokenStream,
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
        tokens.extend(self.tokens.clone());
    }
}

impl Spanned for Path {
    fn span(&self) -> Span {
        self.tokens.clone().into_iter().next().map_or_else(Span::call_site, |t| t.span())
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
    pub(crate) node: Node,
    pub(crate) span: Span,
    pub(crate) kind: Kind,
}

#[derive(Clone)]
pub(crate) struct Node {
    pub(crate) root: Rc<Root>,
    /// The node's number in its tree, as the engine counts them.
    pub(crate) number: u32,
}

#[derive(Clone)]
pub(crate) enum Kind {
    Path(Path),
    Tokens(TokenStream),
    KeyValue { path: Path, value: TokenStream },
    List { path: Path, items: Vec<MetaItem> },
}
// What else a key/value pair or a list holds (the `=`, the delimiter, the commas) stays in the
// engine's tree, which prints the item back.

impl MetaItem {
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
        tokens.extend(bridge::meta_to_tokens(self));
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
