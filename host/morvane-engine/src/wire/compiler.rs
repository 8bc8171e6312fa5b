//! The wire on the compiler's own `proc_macro` types, for the derive rustc loads: it makes none
//! of `proc_macro2`'s extra calls per token. Usable only while rustc runs a macro.

use proc_macro as token_crate;

// The same file as the other token crate's: the one code, compiled for each.
#[allow(clippy::duplicate_mod)]
#[path = "tokens.rs"]
mod tokens;
pub use tokens::*;
