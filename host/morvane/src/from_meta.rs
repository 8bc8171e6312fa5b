//! The conversion trait: every type that can be read from an attribute argument.

use proc_macro2::{Ident, TokenStream};
use quote::ToTokens;

use crate::bridge::{self, Value, Wanted};
use crate::{MetaItem, Path, Result};

/// A type read from a meta item. Implement [`from_meta`](FromMeta::from_meta) (or derive it);
/// the trait supplies reading from attributes, and [`default`](FromMeta::default) may supply a
/// value for when no attribute or parameter gives one.
///
/// An attribute is anything that prints as `#[...]` (or `#![...]`) tokens. An attribute name
/// is a path such as `"route"` or `"my::attr"`, written by the macro's author; one that is not
/// a path is a programming error, and the conversion panics with a message that says so.
pub trait FromMeta: Sized {
    fn from_meta(meta: &MetaItem) -> Result<Self>;

    /// Converts one attribute: its whole argument, path included (for `#[meta(naked)]` the
    /// list named `meta`), as a meta item.
    fn from_attr<A: ToTokens + ?Sized>(attr: &A) -> Result<Self> {
        Self::from_meta(&MetaItem::from_attr(attr)?)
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
}

impl FromMeta for MetaItem {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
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

fn bridge_fault(what: &str) -> ! {
    panic!("malformed engine output: {what}")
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
