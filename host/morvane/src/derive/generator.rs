//! The derive generator: what every derive shares, run by the engine.

use std::ops::{BitOr, BitOrAssign};

use proc_macro2::TokenStream;

use super::engine::{self, Cx, Mappers};
use super::mapper::Mapper;
use super::views::Input;
use crate::Result;

/// The input shapes and generic parameter kinds a derive admits, as a set of flags.
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
pub struct Support(u8);

impl Support {
    /// Type generic parameters.
    pub const TYPE_GENERICS: Support = Support(1);
    /// Lifetime generic parameters.
    pub const LIFETIME_GENERICS: Support = Support(2);
    /// Const generic parameters.
    pub const CONST_GENERICS: Support = Support(4);
    /// Structs whose fields are not named: tuple structs, and unit structs with them.
    pub const TUPLE_STRUCTS: Support = Support(8);
    /// Structs with named fields, `struct S {}` included.
    pub const NAMED_STRUCTS: Support = Support(16);
    /// Enums.
    pub const ENUMS: Support = Support(32);
    /// Unions.
    pub const UNIONS: Support = Support(64);

    /// The set's bits.
    pub fn bits(self) -> u8 {
        self.0
    }
    /// Whether every member of `other` is in the set.
    pub fn contains(self, other: Support) -> bool {
        self.0 & other.0 == other.0
    }
}

impl BitOr for Support {
    type Output = Support;
    fn bitor(self, other: Support) -> Support {
        Support(self.0 | other.0)
    }
}

impl BitOrAssign for Support {
    fn bitor_assign(&mut self, other: Support) {
        self.0 |= other.0;
    }
}

/// A derive's own check of the whole input, run after the shape checks and before any mapper.
/// A closure `FnMut(Input) -> morvane::Result<()>` is one.
pub trait Validator {
    /// Success, or the diagnostic that is the derive's result.
    fn check_input(&mut self, input: Input<'_>) -> Result<()>;
}

impl<F: for<'a> FnMut(Input<'a>) -> Result<()>> Validator for F {
    fn check_input(&mut self, input: Input<'_>) -> Result<()> {
        self(input)
    }
}

/// The generator of one derive call: parses the item and the trait template, checks the
/// item's shape and generic parameters against its [`Support`], runs the validator and the
/// mappers, and assembles the implementation of the trait for the item:
///
/// ```text
/// #[allow(non_snake_case)] const _: () = { OUTER impl<..> Trait for Name<..> where .. { INNER } };
/// ```
///
/// Setters take the generator mutably and return it, so a derive chains them on the value
/// `build_for` returns and ends with [`to_tokens`](DeriveGenerator::to_tokens).
pub struct DeriveGenerator<'m> {
    // The Rust mappers that the engine's proxies stand for; the proxies go with the engine's
    // generator, which `cx` frees.
    mappers: Mappers<'m>,
    cx: Cx,
}

impl<'m> DeriveGenerator<'m> {
    /// Parses `template` (such as `impl ::my_rt::Describe`) and `input` (the item the
    /// compiler passed to the derive). A malformed template or item is a programming error of
    /// the derive, which panics with the message ("invalid impl token stream: ...", "impl
    /// does not have trait", "trait to impl for is empty", "invalid derive input: ...").
    /// Everything else starts empty: no shape is admitted yet.
    pub fn build_for(input: TokenStream, template: TokenStream) -> Self {
        DeriveGenerator {
            mappers: Mappers { inner: Vec::new(), outer: Vec::new(), type_bound: None, validator: None },
            cx: Cx::build(input, template),
        }
    }

    /// The admitted shapes and generic parameter kinds, replacing the set before.
    pub fn support(&mut self, set: Support) -> &mut Self {
        self.cx.configure(|w| {
            w.u8(0);
            w.u8(set.bits());
        });
        self
    }

    /// Appends a mapper that makes a piece of the impl's body, after the pieces before it.
    pub fn inner_mapper(&mut self, mapper: impl Mapper + 'm) -> &mut Self {
        let index = self.mappers.inner.len() as u64;
        self.mappers.inner.push(Box::new(mapper));
        self.cx.configure(|w| {
            w.u8(1);
            w.u8(0);
            w.varint(index);
        });
        self
    }

    /// Appends a mapper that makes code placed before the impl, inside the constant block.
    pub fn outer_mapper(&mut self, mapper: impl Mapper + 'm) -> &mut Self {
        let index = self.mappers.outer.len() as u64;
        self.mappers.outer.push(Box::new(mapper));
        self.cx.configure(|w| {
            w.u8(1);
            w.u8(1);
            w.varint(index);
        });
        self
    }

    /// Sets the mapper whose tokens are where-clause predicates added to the impl's, such as
    /// `T: Clone,`; tokens that are not predicates fail with "invalid type bounds: " and the
    /// parser's message.
    pub fn type_bound_mapper(&mut self, mapper: impl Mapper + 'm) -> &mut Self {
        self.mappers.type_bound = Some(Box::new(mapper));
        self.cx.configure(|w| {
            w.u8(1);
            w.u8(2);
            w.varint(0);
        });
        self
    }

    /// Sets the check run on the input before any mapper.
    pub fn validator(&mut self, validator: impl Validator + 'm) -> &mut Self {
        self.mappers.validator = Some(Box::new(validator));
        self.cx.configure(|w| w.u8(2));
        self
    }

    /// Renames, in the impl's generics, the `input_index`-th of the input's parameters of the
    /// kind of the template's `template_index`-th parameter to that template parameter's name
    /// (both from 0): with the template `impl<'x> Scan<'x>`, `replace_generic(0, 0)` turns
    /// `struct S<'a>` into `impl<'x> Scan<'x> for S<'x>`. A pair out of range changes nothing.
    /// The mappers still see the input as written.
    pub fn replace_generic(&mut self, template_index: usize, input_index: usize) -> &mut Self {
        self.cx.configure(|w| {
            w.u8(3);
            w.varint(template_index as u64);
            w.varint(input_index as u64);
        });
        self
    }

    /// The implementation, or the first failure, with a note at the call site that names the
    /// derive ("error occurred while deriving `Trait`").
    pub fn try_to_tokens(&mut self) -> Result<TokenStream> {
        engine::run(&self.cx, &mut self.mappers, false)
    }

    /// The implementation, or in its place the failure as compile errors: what a derive
    /// returns to the compiler.
    pub fn to_tokens(&mut self) -> TokenStream {
        match engine::run(&self.cx, &mut self.mappers, true) {
            Ok(tokens) => tokens,
            Err(diagnostic) => diagnostic.emit_as_item_tokens(),
        }
    }
}
