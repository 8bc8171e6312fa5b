//! Attribute structs that derive `FromMeta`, as a macro author would write them.

use morvane::{FromMeta, MetaItem, Path, Result};
use proc_macro2::Ident;

/// A `meta` attribute on the item itself is the derive's helper, accepted and not read.
#[derive(FromMeta, Debug)]
#[meta(not_read)]
pub struct Empty {}

/// Naked fields take the leading parameters; keyed ones take `key = value` by name.
#[derive(FromMeta, Debug)]
pub struct Pair {
    #[meta(naked)]
    pub first: u8,
    pub second: String,
}

/// Only naked fields.
#[derive(FromMeta, Debug)]
pub struct Naked {
    #[meta(naked)]
    pub a: u8,
    #[meta(naked)]
    pub b: char,
}

/// A naked field declared after a keyed one still takes the first parameter.
#[derive(FromMeta, Debug)]
pub struct Late {
    pub key: u8,
    #[meta(naked)]
    pub pos: u8,
}

/// A weight with a fallback of its own: absent, it is 1.
#[derive(Debug)]
pub struct Weight(pub u8);

impl FromMeta for Weight {
    fn from_meta(meta: &MetaItem) -> Result<Self> {
        u8::from_meta(meta).map(Weight)
    }

    fn default() -> Option<Self> {
        Some(Weight(1))
    }
}

/// A nested attribute struct: `limits(max = 3)`.
#[derive(FromMeta, Debug)]
pub struct Limits {
    pub max: u32,
    pub min: Option<u32>,
}

/// Keyed fields of every kind: required, optional, a flag, a fallback, a nested struct.
#[derive(FromMeta, Debug)]
pub struct Server {
    pub host: String,
    pub port: Option<u16>,
    pub tls: Option<bool>,
    pub weight: Weight,
    pub limits: Option<Limits>,
    pub name: Option<Ident>,
}

/// The attribute of the `Routed` derive: `#[route(get, path = "/", rank = 2)]`.
#[derive(FromMeta, Debug)]
pub struct Route {
    #[meta(naked)]
    pub method: Ident,
    pub path: String,
    pub rank: Option<u8>,
}

/// Fields named with raw identifiers: set by the keyword itself (`type = "x"`) or as written.
#[derive(FromMeta, Debug)]
pub struct Keywords {
    pub r#type: String,
    pub r#fn: Option<u8>,
    pub r#match: Option<bool>,
    pub r#async: Option<char>,
}

/// A value of every built-in kind, positional and keyed, for values that a `macro_rules!`
/// macro passes on.
#[derive(FromMeta, Debug)]
pub struct Forwarded {
    #[meta(naked)]
    pub text: String,
    #[meta(naked)]
    pub count: i32,
    #[meta(naked)]
    pub handler: Path,
    pub flag: bool,
    pub letter: char,
    pub ratio: f64,
    pub name: Option<Ident>,
    pub rank: u8,
}
