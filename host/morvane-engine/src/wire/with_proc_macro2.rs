//! The wire on `proc_macro2`'s types, for the facade.

use proc_macro2 as token_crate;

// The same file as the other token crate's: the one code, compiled for each.
#[allow(clippy::duplicate_mod)]
#[path = "tokens.rs"]
mod tokens;
pub use tokens::*;
