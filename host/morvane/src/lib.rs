//! morvane: read the arguments of attributes into typed values inside a procedural macro. A
//! conversion stops at its first fault and reports it at the span of the source that caused it.
//!
//! Describe an attribute as a struct and derive [`FromMeta`](macro@FromMeta) for it; the
//! derive's documentation says how fields are read and what users see when they get an
//! attribute wrong.
//!
//! ```
//! use morvane::FromMeta;
//! use proc_macro2::{Ident, TokenStream};
//! use quote::quote;
//!
//! /// `#[route(get, "/hello", rank = 2)]`: a method and a path, then optional keys.
//! #[derive(FromMeta)]
//! struct Route {
//!     #[meta(naked)]
//!     method: Ident,
//!     #[meta(naked)]
//!     path: String,
//!     rank: Option<u8>,
//! }
//!
//! // A derive macro reads the attributes of the item it was given: anything that prints as
//! // `#[...]`, such as a syntax tree crate's `Attribute`.
//! let attrs = [quote!(#[doc = "Greets."]), quote!(#[route(get, "/hello", rank = 2)])];
//! let route = Route::one_from_attrs("route", &attrs)?.expect("a `#[route]` attribute");
//! assert_eq!((route.method.to_string(), route.path, route.rank), ("get".into(), "/hello".into(), Some(2)));
//!
//! // An attribute macro `#[route(...)]` is handed only what is inside the parentheses.
//! let route = Route::from_args("route", quote!(post, "/upload"))?;
//! assert_eq!(route.rank, None);
//!
//! // A fault is a `Diagnostic`, which the macro returns as compile errors at the user's source.
//! fn route_macro(args: TokenStream, item: TokenStream) -> TokenStream {
//!     match Route::from_args("route", args) {
//!         Ok(route) => {
//!             let rank = route.rank.unwrap_or(0);
//!             quote!(#item const RANK: u8 = #rank;)
//!         }
//!         Err(diagnostic) => {
//!             let errors = TokenStream::from(diagnostic);
//!             quote!(#errors #item)
//!         }
//!     }
//! }
//! let output = route_macro(quote!(get, "/", bogus = 1), quote!(fn f() {}));
//! assert!(output.to_string().contains("unexpected attribute parameter: `bogus`"));
//! # Ok::<(), morvane::Diagnostic>(())
//! ```
//!
//! A whole derive is written with the module `derive`, behind the feature of the same name
//! (`morvane = { version = "0.1", features = ["derive"] }`): the generator checks the item's
//! shape, walks it with closures for the levels a derive cares about (the item, its variants, its
//! fields), writes the impl with the item's generics, and reports faults at the user's source; no
//! syntax-tree crate is needed.
//!
//! A procedural macro crate depends on `morvane`, `proc-macro2` and `quote`, and converts the
//! compiler's `proc_macro::TokenStream` to and from `proc_macro2::TokenStream` at its entry
//! points (`args.into()`, `output.into()`). Everything here works outside a macro too, on
//! `proc-macro2`'s own tokens, so a macro's logic can be tested as above, with
//! [`MetaItem::from_tokens`] and `quote!`.
//!
//! The derive and every operation here run in morvane's engine, written in C++, which this
//! crate reaches through `morvane-engine`; this crate gives them Rust types. `FromMeta` names
//! both the trait and its derive, so one import brings both. Note that the trait's `default`
//! (the fallback for an absent parameter) shares its name with `Default::default`: where both
//! traits are in scope, write `Default::default()` or `<T as Default>::default()` for the
//! latter.
//!
//! Attributes are taken as anything that prints as `#[...]` tokens ([`quote::ToTokens`]), so
//! the attribute types of any version of a syntax-tree crate serve without this crate
//! depending on one; for the same reason errors cross as tokens:
//! [`Diagnostic::from_compile_errors`] reads such a crate's `Error::to_compile_error()`.

#![deny(missing_docs)]

// The engine's C++, linked into the macros that use this crate.
use morvane_engine_cpp as _;

mod bridge;
#[cfg(feature = "derive")]
pub mod derive;
mod diagnostic;
mod from_meta;
mod meta;

pub use diagnostic::{Diagnostic, Level, MultiSpan, ParseLevelError, Result};
pub use from_meta::{FromMeta, SpannedValue};
pub use meta::{MetaItem, MetaItems, Name, Path, Spanned};
#[doc = include_str!("derive.md")]
pub use morvane_codegen::FromMeta;

/// Extension traits on the compiler's types.
pub mod ext {
    pub use crate::diagnostic::SpanDiagnosticExt;
}

/// What the code of `#[derive(FromMeta)]` imports, by one glob, so that it means the same in
/// any module of any crate: one whose names shadow the prelude's (`Ok`, `None`, a `format!` of
/// its own) or a `#[no_implicit_prelude]` one. The traits its method calls need are imported
/// as `_`, and the prelude's names under names of their own, which a user's code does not
/// write: nothing else the function names can meet them. Not part of the API.
#[doc(hidden)]
pub mod __private {
    pub use crate::diagnostic::SpanDiagnosticExt as _;
    pub use crate::from_meta::FromMeta as _;
    pub use crate::meta::Spanned as _;
    pub use ::core::iter::Iterator as _;
    pub use ::core::option::Option::{None as __morvane_None, Some as __morvane_Some};
    pub use ::core::result::Result::{Err as __morvane_Err, Ok as __morvane_Ok};
    pub use ::std::format as __morvane_format;
}
