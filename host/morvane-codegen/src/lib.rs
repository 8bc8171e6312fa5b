//! The derive that rustc loads: `#[derive(FromMeta)]`, with the helper attribute `meta`.
//!
//! The expansion is the engine's: the item's tokens cross into it and the implementation (or
//! the compile errors that replace it) comes back, on the compiler's own token types. A fatal
//! stop of the engine is a programming error, never a fault of the user's source, and becomes
//! a panic with the engine's message, which rustc reports as a failed derive.

// The engine's C++, linked into this plug-in.
use morvane_engine_cpp as _;
use proc_macro::TokenStream;

/// `#[derive(FromMeta)]`: documented where users meet it, as `morvane::FromMeta`.
#[proc_macro_derive(FromMeta, attributes(meta))]
pub fn derive_from_meta(input: TokenStream) -> TokenStream {
    match morvane_engine::wire::compiler::derive("FromMeta", input) {
        Ok(output) => output,
        Err(message) => panic!("{message}"),
    }
}
