//! The C++ engine of morvane, compiled by this crate's build script into static archives that
//! Cargo links into whatever links this crate. It has no Rust: the engine's C ABI is declared,
//! and called, by `morvane-engine`. A crate that links the engine names this one
//! (`use morvane_engine_cpp as _;`), since rustc links only the crates a crate uses.
#![no_std]
