//! Attribute structs that derive `FromMeta`, as a macro author would write them.

use morvane::ext::SpanDiagnosticExt;
use morvane::{FromMeta, MetaItem, Result, SpannedValue};
use proc_macro2::{Ident, Literal, TokenStream};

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

/// The attribute of the `Routed` derive: `#[route(get, path = "/", rank = 2)]`. The rank keeps
/// its span, for the macro's own check of it.
#[derive(FromMeta, Debug)]
pub struct Route {
    #[meta(naked)]
    pub method: Ident,
    pub path: String,
    pub rank: Option<SpannedValue<u8>>,
}

impl Route {
    /// The rank, below 10; a larger one is an error at its value.
    pub fn rank(&self) -> Result<u8> {
        match &self.rank {
            Some(rank) if **rank >= 10 => Err(rank.span().error("a rank must be below 10")),
            Some(rank) => Ok(**rank),
            None => Ok(0),
        }
    }
}

/// The built-in conversions an author reaches for: lists, tokens and literals as written.
#[derive(FromMeta, Debug)]
pub struct Collected {
    pub paths: Vec<morvane::Path>,
    pub default: Option<TokenStream>,
    pub text: Option<Literal>,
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
    pub handler: morvane::Path,
    pub flag: bool,
    pub letter: char,
    pub ratio: f64,
    pub name: Option<Ident>,
    pub rank: u8,
}

/// Takes any parameter, whatever its type argument: what `Deep` tests is the derive. It holds
/// no `T`, so that rustc's own checks of the type stay shallow.
pub struct Any<T: ?Sized>(std::marker::PhantomData<fn() -> *const T>);

impl<T: ?Sized> FromMeta for Any<T> {
    fn from_meta(_: &MetaItem) -> Result<Self> {
        Ok(Any(std::marker::PhantomData))
    }
}

impl<T: ?Sized> std::fmt::Debug for Any<T> {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.write_str("Any")
    }
}

mod deep;
pub use deep::Deep;

pub mod names;

/// A struct whose fields `macro_rules!` names: the field tokens carry the macro's hygiene, and
/// the names the derive writes next to them must resolve all the same.
macro_rules! made_by_macro {
    ($name:ident, $naked:ident, $keyed:ident) => {
        #[derive(FromMeta, Debug)]
        pub struct $name {
            #[meta(naked)]
            pub $naked: u8,
            pub $keyed: String,
        }
    };
}
made_by_macro!(Made, first, second);
