//! morvane: read the arguments of attributes into typed values inside a procedural macro. A
//! conversion stops at its first fault and reports it at the span of the source that caused it.
//!
//! ```ignore
//! use morvane::FromMeta;
//!
//! #[derive(FromMeta)]
//! struct Route {
//!     #[meta(naked)]
//!     method: String,
//!     rank: Option<u8>,
//! }
//!
//! // In a procedural macro, given the attributes of an item:
//! match Route::one_from_attrs("route", &attrs) {
//!     Ok(route) => { /* ... */ }
//!     Err(diagnostic) => return diagnostic.emit_as_item_tokens(),
//! }
//! ```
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
//! depending on one.

mod bridge;
mod diagnostic;
mod from_meta;
mod meta;

pub use diagnostic::{Diagnostic, Level, MultiSpan, Result};
pub use from_meta::FromMeta;
pub use meta::{MetaItem, MetaItems, Name, Path, Spanned};
pub use morvane_codegen::FromMeta;

/// Extension traits on the compiler's types.
pub mod ext {
    pub use crate::diagnostic::SpanDiagnosticExt;
}
