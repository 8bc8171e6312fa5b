//! Derived structs in modules whose names could meet the names of the derive's own code: each
//! is valid Rust, so the derive's output must compile there and behave as anywhere else. None
//! of these modules imports the trait `FromMeta` by name; they name the derive by path.

/// Types named as the traits that the derive's function uses, as field types.
pub mod traits {
    use morvane::{MetaItem, Result};

    #[derive(Debug)]
    pub struct Spanned(pub u8);

    impl morvane::FromMeta for Spanned {
        fn from_meta(meta: &MetaItem) -> Result<Self> {
            <u8 as morvane::FromMeta>::from_meta(meta).map(Spanned)
        }
    }

    #[derive(Debug)]
    pub struct SpanDiagnosticExt(pub u8);

    impl morvane::FromMeta for SpanDiagnosticExt {
        fn from_meta(meta: &MetaItem) -> Result<Self> {
            <u8 as morvane::FromMeta>::from_meta(meta).map(SpanDiagnosticExt)
        }
    }

    #[derive(morvane::FromMeta, Debug)]
    pub struct TraitNames {
        #[meta(naked)]
        pub first: Spanned,
        pub second: SpanDiagnosticExt,
    }
}

/// The derive's own locals as field names, naked and keyed.
#[derive(morvane::FromMeta, Debug)]
pub struct Locals {
    #[meta(naked)]
    pub __i: u8,
    #[meta(naked)]
    pub __list: u8,
    pub __meta: u8,
    pub __span: Option<u8>,
    pub __name: Option<u8>,
    pub __ident: Option<u8>,
    pub __msg: Option<u8>,
}

/// The prelude's `Ok`, `Err`, `Some` and `None` shadowed by variants of the user's own.
pub mod variants {
    #[derive(Debug, PartialEq)]
    pub enum Status {
        Ok,
        Err,
        Some,
        None,
    }
    pub use Status::*;

    #[derive(morvane::FromMeta, Debug)]
    pub struct Shadowed {
        #[meta(naked)]
        pub first: u8,
        pub second: std::option::Option<u8>,
        pub third: u8,
    }

    /// The variants are what the module's code means by the names.
    pub fn status() -> [Status; 4] {
        [Ok, Err, Some, None]
    }
}

/// A `format!` of the user's own, defined before the derive.
pub mod formats {
    #[allow(unused_macros)]
    macro_rules! format {
        ($($t:tt)*) => {
            ()
        };
    }

    #[derive(morvane::FromMeta, Debug)]
    pub struct OwnFormat {
        #[meta(naked)]
        pub first: u8,
        pub second: Option<u8>,
        pub third: u8,
    }
}

/// A module without the prelude.
#[no_implicit_prelude]
pub mod bare {
    #[derive(::morvane::FromMeta, ::core::fmt::Debug)]
    pub struct NoPrelude {
        #[meta(naked)]
        pub first: u8,
        pub second: ::core::option::Option<u8>,
        pub third: u8,
    }
}
