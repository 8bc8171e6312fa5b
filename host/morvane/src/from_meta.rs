//! The conversion trait: every type that can be read from an attribute argument.

use std::fmt;
use std::ops::{Deref, DerefMut};

use proc_macro2::{Ident, Literal, Span, TokenStream, TokenTree};
use quote::ToTokens;

use crate::bridge::{self, Value, Wanted};
use crate::meta::Kind;
use crate::{MetaItem, Path, Result, Spanned};

/// A type read from a meta item. Implement [`from_meta`](FromMeta::from_meta) (or derive it);
/// the trait supplies reading from attributes, and [`default`](FromMeta::default) may supply a
/// value for when no attribute or parameter gives one.
///
/// An attribute is anything that prints as `#[...]` (or `#![...]`) tokens. An attribute name
/// is a path such as `"route"` or `"my::attr"`, written by the macro's author; one that is not
/// a path is a programming error, and the conversion panics with a message that says so.
///
/// A type of one's own takes part by implementing `from_meta`, usually on top of a built-in
/// conversion, and `default` when an absent parameter should not be an error:
///
/// ```
/// use morvane::{FromMeta, MetaItem, Result};
/// use quote::quote;
///
/// /// A weight; 1 when none is given.
/// struct Weight(u8);
///
/// impl FromMeta for Weight {
///     fn from_meta(meta: &MetaItem) -> Result<Self> {
///         u8::from_meta(meta).map(Weight)
///     }
///
///     fn default() -> Option<Self> {
///         Some(Weight(1))
///     }
/// }
///
/// #[derive(FromMeta)]
/// struct Server {
///     weight: Weight,
/// }
///
/// let server = Server::from_meta(&MetaItem::from_tokens(quote!(server()))?)?;
/// assert_eq!(server.weight.0, 1);
/// let server = Server::from_meta(&MetaItem::from_tokens(quote!(server(weight = 3)))?)?;
/// assert_eq!(server.weight.0, 3);
/// # Ok::<(), morvane::Diagnostic>(())
/// ```
pub trait FromMeta: Sized {
    /// Converts one meta item: for a parameter of a derived struct, the whole parameter
    /// (`rank = 2`, not only the `2`; `limits(max = 3)`; a bare `skip`).
    fn from_meta(meta: &MetaItem) -> Result<Self>;

    /// Converts one attribute: its whole argument, path included (for `#[meta(naked)]` the
    /// list named `meta`), as a meta item.
    fn from_attr<A: ToTokens + ?Sized>(attr: &A) -> Result<Self> {
        Self::from_meta(&MetaItem::from_attr(attr)?)
    }

    /// Converts the arguments of an attribute macro: what `#[name(args)]` hands the macro as
    /// its first token stream, read as the list `name(args)`. Every error in the arguments is
    /// at the user's tokens; an error about the list as a whole (such as a missing
    /// parameter) is at the call site, which the compiler shows at the attribute.
    ///
    /// `name` is the attribute's name as the macro's author writes it (`"route"`); like the
    /// name of [`from_attrs`](FromMeta::from_attrs), one that is not a path panics.
    fn from_args(name: &str, args: TokenStream) -> Result<Self> {
        Self::from_meta(&MetaItem::from_args(name, args)?)
    }

    /// Every attribute named `name`, converted in source order; the first failure ends it.
    /// When none is named so: the fallback alone, if there is one.
    fn from_attrs<'a, A, I>(name: &str, attrs: I) -> Result<Vec<Self>>
    where
        A: ToTokens + ?Sized + 'a,
        I: IntoIterator<Item = &'a A>,
    {
        let items = bridge::select_attrs(name, false, tokens_of(attrs))?;
        convert(items)
    }

    /// The one attribute named `name`, converted; the fallback when there is none. A second
    /// one is an error at that attribute, reported before anything is converted.
    fn one_from_attrs<'a, A, I>(name: &str, attrs: I) -> Result<Option<Self>>
    where
        A: ToTokens + ?Sized + 'a,
        I: IntoIterator<Item = &'a A>,
    {
        let items = bridge::select_attrs(name, true, tokens_of(attrs))?;
        Ok(convert(items)?.pop())
    }

    /// The value for when nothing supplies one; none unless a type has a fallback.
    fn default() -> Option<Self> {
        None
    }

    /// Converts one element of a list of values, as `Vec<Self>` reads them: an element that
    /// carries a key (`admin = root` in `guards(auth, admin = root)`) is an error at that
    /// element, never read as its value. A type that takes whole items takes such an element
    /// too.
    #[doc(hidden)]
    fn from_element(meta: &MetaItem) -> Result<Self> {
        match meta.key_error() {
            Some(error) => Err(error),
            None => Self::from_meta(meta),
        }
    }
}

fn tokens_of<'a, A, I>(attrs: I) -> Vec<TokenStream>
where
    A: ToTokens + ?Sized + 'a,
    I: IntoIterator<Item = &'a A>,
{
    attrs.into_iter().map(|attr| attr.to_token_stream()).collect()
}

fn convert<T: FromMeta>(items: Vec<Result<MetaItem>>) -> Result<Vec<T>> {
    if items.is_empty() {
        return Ok(T::default().into_iter().collect());
    }
    items.into_iter().map(|item| T::from_meta(&item?)).collect()
}

/// `Some` of the parameter's value; an absent parameter is `None`, not an error.
impl<T: FromMeta> FromMeta for Option<T> {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
        T::from_meta(meta).map(Some)
    }

    fn default() -> Option<Self> {
        Some(None)
    }

    fn from_element(meta: &MetaItem) -> Result<Self> {
        T::from_element(meta).map(Some)
    }
}

/// Each item of a list, converted in order: `paths(a, b::c)` gives two elements, each
/// through `T::from_meta`; the first element that fails is the error. An item that is not a
/// list is the error of [`MetaItem::list`]. An absent parameter is an empty vector, as an
/// absent `Option` is `None`.
impl<T: FromMeta> FromMeta for Vec<T> {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
        meta.list()?.map(T::from_element).collect()
    }

    fn default() -> Option<Self> {
        Some(Vec::new())
    }
}

/// The item itself, as parsed; in a `Vec`, every element, keyed ones too.
impl FromMeta for MetaItem {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
        Ok(meta.clone())
    }

    fn from_element(meta: &MetaItem) -> Result<Self> {
        Ok(meta.clone())
    }
}

/// A path item's path, or a value read as a path (`key = a::b`).
impl FromMeta for Path {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
        meta.path()
    }
}

/// A path of one identifier, written alone or as a value.
impl FromMeta for Ident {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
        let path = meta.path()?;
        match path.get_ident() {
            Some(ident) => Ok(ident.clone()),
            None => Err(crate::Diagnostic::spanned(
                crate::Spanned::span(&path),
                crate::Level::Error,
                format!("expected identifier, found path `{path}`"),
            )),
        }
    }
}

/// One literal, as written (suffix included): the value of `key = "x"`, or a bare literal.
/// Anything else, a negative number too (`-1` is a negation), is refused with "expected
/// literal, found ..." at the value.
impl FromMeta for Literal {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
        match bridge::meta_value(meta, Wanted::Literal)? {
            Value::Tokens(tokens) => match tokens.into_iter().next() {
                Some(TokenTree::Literal(literal)) => Ok(literal),
                _ => bridge_fault("literal"),
            },
            _ => bridge_fault("literal"),
        }
    }
}

/// Tokens as written, to splice into a macro's output: the value of `key = value`
/// (`default = some::expr()` gives `some::expr()`), or any other item printed back as it was
/// written (`a::b`, `1 + 2`, `f(x)`). An empty value (`key =` with nothing after it) is refused
/// with "expected value, found no value".
impl FromMeta for TokenStream {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
        match bridge::meta_value(meta, Wanted::Tokens)? {
            Value::Tokens(tokens) => Ok(tokens),
            _ => bridge_fault("tokens"),
        }
    }
}

/// A value together with the span of what it was read from, so that a macro can report a
/// later fault at the user's source: `rank = 11` read as `SpannedValue<u8>` is 11, spanned at
/// the `11`.
///
/// The span is the value's: for a key/value pair the first token of the value, for any other
/// item its first token (a flag's name, a literal, a list's path). A value from
/// [`FromMeta::default`] (an absent parameter) is at the call site. The value is reached
/// through `Deref` (`*rank`, `rank.max(1)`) or [`into_inner`](SpannedValue::into_inner).
///
/// ```
/// use morvane::{FromMeta, MetaItem, SpannedValue};
/// use quote::quote;
///
/// let item = MetaItem::from_tokens(quote!(rank = 11)).unwrap();
/// let rank = SpannedValue::<u8>::from_meta(&item).unwrap();
/// assert_eq!(*rank, 11);
/// if *rank > 10 {
///     let error = morvane::Diagnostic::spanned(rank.span(), morvane::Level::Error, "at most 10");
///     # let _ = error;
/// }
/// ```
#[derive(Clone, Copy)]
pub struct SpannedValue<T> {
    value: T,
    span: Span,
}

impl<T> SpannedValue<T> {
    /// The value `value` at `span`.
    pub fn new(value: T, span: Span) -> Self {
        SpannedValue { value, span }
    }

    /// The span of the source the value was read from.
    pub fn span(&self) -> Span {
        self.span
    }

    /// The value, without its span.
    pub fn into_inner(self) -> T {
        self.value
    }
}

impl<T> Deref for SpannedValue<T> {
    type Target = T;

    fn deref(&self) -> &T {
        &self.value
    }
}

impl<T> DerefMut for SpannedValue<T> {
    fn deref_mut(&mut self) -> &mut T {
        &mut self.value
    }
}

impl<T> AsRef<T> for SpannedValue<T> {
    fn as_ref(&self) -> &T {
        &self.value
    }
}

impl<T> Spanned for SpannedValue<T> {
    fn span(&self) -> Span {
        self.span
    }
}

impl<T: fmt::Debug> fmt::Debug for SpannedValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("SpannedValue").field("value", &self.value).field("span", &self.span).finish()
    }
}

/// The span of a key/value pair's value (its first token), or of the item.
fn value_span(meta: &MetaItem) -> Span {
    match meta.kind {
        Kind::KeyValue { value_span: Some(span), .. } => span,
        _ => meta.span(),
    }
}

/// `T`'s value and the span of its source; `T`'s fallback, at the call site.
impl<T: FromMeta> FromMeta for SpannedValue<T> {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
        Ok(SpannedValue::new(T::from_meta(meta)?, value_span(meta)))
    }

    fn default() -> Option<Self> {
        T::default().map(|value| SpannedValue::new(value, Span::call_site()))
    }

    fn from_element(meta: &MetaItem) -> Result<Self> {
        Ok(SpannedValue::new(T::from_element(meta)?, value_span(meta)))
    }
}

fn bridge_fault(what: &str) -> ! {
    panic!("{}", morvane_engine::Error::Malformed(what.into()))
}

/// A string literal, plain or raw.
impl FromMeta for String {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
        match bridge::meta_value(meta, Wanted::String)? {
            Value::Text(text) => Ok(text),
            _ => bridge_fault("string"),
        }
    }
}

/// `true` or `false`; a bare path (a flag such as `#[attr(skip)]`) is `true`.
impl FromMeta for bool {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
        match bridge::meta_value(meta, Wanted::Bool)? {
            Value::Bool(value) => Ok(value),
            _ => bridge_fault("bool"),
        }
    }
}

/// A character literal.
impl FromMeta for char {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
        match bridge::meta_value(meta, Wanted::Char)? {
            Value::Char(code) => Ok(char::from_u32(code).unwrap_or_else(|| bridge_fault("char"))),
            _ => bridge_fault("char"),
        }
    }
}

fn parse_text<T: std::str::FromStr>(meta: &MetaItem, wanted: Wanted) -> Result<T> {
    match bridge::meta_value(meta, wanted)? {
        Value::Text(text) => Ok(text.parse().unwrap_or_else(|_| bridge_fault(&text))),
        _ => bridge_fault("number"),
    }
}

macro_rules! integers {
    ($($t:ident $signed:literal)*) => {$(
        /// An integer literal, negated for a signed type; a suffix must name this type, and
        /// the value must fit it.
        impl FromMeta for $t {
            fn from_meta(meta: &MetaItem) -> Result<Self> {
                parse_text(meta, Wanted::Integer { signed: $signed, bits: $t::BITS, name: stringify!($t) })
            }
        }
    )*};
}

integers!(i8 true i16 true i32 true i64 true i128 true isize true u8 false u16 false u32 false u64 false u128 false usize false);

macro_rules! floats {
    ($($t:ident $bits:literal)*) => {$(
        /// A float or integer literal, possibly negated; a suffix must name this type, and
        /// the value must be finite in it.
        impl FromMeta for $t {
            fn from_meta(meta: &MetaItem) -> Result<Self> {
                parse_text(meta, Wanted::Float { bits: $bits, name: stringify!($t) })
            }
        }
    )*};
}

floats!(f32 32 f64 64);
