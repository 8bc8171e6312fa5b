//! Mappers: the interface of the six levels, the callback mapper, and the default mappings,
//! which run in the engine.

use std::panic::{catch_unwind, resume_unwind, AssertUnwindSafe};

use proc_macro2::TokenStream;

use super::engine::{self, Node};
use super::model::{ItemEnum, ItemStruct, Variant};
use super::views::{Derived, Field, Fields, Input};
use crate::Result;

const INPUT: u8 = 1;
const STRUCT: u8 = 2;
const ENUM: u8 = 4;
const VARIANT: u8 = 8;
const FIELDS: u8 = 16;
const FIELD: u8 = 32;
const ALL: u8 = 63;

/// Turns the derive input into the tokens of one piece of generated code, level by level:
/// the whole input, a struct, an enum, one variant, a set of fields, one field.
///
/// [`MapperBuild`] is a mapper made of closures; implement this trait for a mapper of your
/// own, and call the default mappings ([`input_default`] and the others) for the levels it
/// leaves as they are. A `&mut M` is a mapper too, forwarding to `M`.
pub trait Mapper {
    /// The whole input.
    fn map_input(&mut self, input: Input<'_>) -> Result<TokenStream>;
    /// A struct with its input.
    fn map_struct(&mut self, data: Derived<'_, ItemStruct>) -> Result<TokenStream>;
    /// An enum with its input.
    fn map_enum(&mut self, data: Derived<'_, ItemEnum>) -> Result<TokenStream>;
    /// One variant with its enum.
    fn map_variant(&mut self, variant: Derived<'_, Variant>) -> Result<TokenStream>;
    /// The fields of a struct or variant.
    fn map_fields(&mut self, fields: Fields<'_>) -> Result<TokenStream>;
    /// One field.
    fn map_field(&mut self, field: Field<'_>) -> Result<TokenStream>;

    /// The levels this mapper maps itself, as bits (input 1, struct 2, enum 4, variant 8,
    /// fields 16, field 32): the engine runs the default of any other level without calling
    /// back. A mapper of your own maps every level.
    #[doc(hidden)]
    fn levels(&self) -> u8 {
        ALL
    }
}

impl<M: Mapper + ?Sized> Mapper for &mut M {
    fn map_input(&mut self, input: Input<'_>) -> Result<TokenStream> {
        (**self).map_input(input)
    }
    fn map_struct(&mut self, data: Derived<'_, ItemStruct>) -> Result<TokenStream> {
        (**self).map_struct(data)
    }
    fn map_enum(&mut self, data: Derived<'_, ItemEnum>) -> Result<TokenStream> {
        (**self).map_enum(data)
    }
    fn map_variant(&mut self, variant: Derived<'_, Variant>) -> Result<TokenStream> {
        (**self).map_variant(variant)
    }
    fn map_fields(&mut self, fields: Fields<'_>) -> Result<TokenStream> {
        (**self).map_fields(fields)
    }
    fn map_field(&mut self, field: Field<'_>) -> Result<TokenStream> {
        (**self).map_field(field)
    }
    fn levels(&self) -> u8 {
        (**self).levels()
    }
}

impl<M: Mapper + ?Sized> Mapper for Box<M> {
    fn map_input(&mut self, input: Input<'_>) -> Result<TokenStream> {
        (**self).map_input(input)
    }
    fn map_struct(&mut self, data: Derived<'_, ItemStruct>) -> Result<TokenStream> {
        (**self).map_struct(data)
    }
    fn map_enum(&mut self, data: Derived<'_, ItemEnum>) -> Result<TokenStream> {
        (**self).map_enum(data)
    }
    fn map_variant(&mut self, variant: Derived<'_, Variant>) -> Result<TokenStream> {
        (**self).map_variant(variant)
    }
    fn map_fields(&mut self, fields: Fields<'_>) -> Result<TokenStream> {
        (**self).map_fields(fields)
    }
    fn map_field(&mut self, field: Field<'_>) -> Result<TokenStream> {
        (**self).map_field(field)
    }
    fn levels(&self) -> u8 {
        (**self).levels()
    }
}

/// The default of the input level: a struct goes to `map_struct`, an enum to `map_enum`; a
/// union has no default mapping (a panic: "not implemented: union mapping is unimplemented").
pub fn input_default<M: Mapper + ?Sized>(mapper: &mut M, input: Input<'_>) -> Result<TokenStream> {
    engine::default(mapper, input.cx(), Node::Input)
}

/// The default of the struct level: `map_fields` of the struct's fields, nothing around it.
pub fn struct_default<M: Mapper + ?Sized>(
    mapper: &mut M,
    data: Derived<'_, ItemStruct>,
) -> Result<TokenStream> {
    engine::default(mapper, data.cx, Node::Struct)
}

/// The default of the enum level: every variant through `map_variant` (the first failure is
/// the result), then `match self { E::A(__0) => { ... }, E::B => { ... } }`, each arm's
/// pattern the variant's [`match_tokens`](Fields::match_tokens) and its body the variant's
/// tokens.
pub fn enum_default<M: Mapper + ?Sized>(mapper: &mut M, data: Derived<'_, ItemEnum>) -> Result<TokenStream> {
    engine::default(mapper, data.cx, Node::Enum)
}

/// The default of the variant level: `map_fields` of the variant's fields, nothing around it.
pub fn variant_default<M: Mapper + ?Sized>(
    mapper: &mut M,
    variant: Derived<'_, Variant>,
) -> Result<TokenStream> {
    engine::default(mapper, variant.cx, Node::Variant(variant.number))
}

/// The default of the fields level: every field through `map_field` (the first failure is the
/// result), their tokens one after another in one brace group.
pub fn fields_default<M: Mapper + ?Sized>(mapper: &mut M, fields: Fields<'_>) -> Result<TokenStream> {
    engine::default(mapper, fields.cx(), fields.node())
}

/// The default of the field level: no tokens.
pub fn field_default<M: Mapper + ?Sized>(mapper: &mut M, field: Field<'_>) -> Result<TokenStream> {
    engine::default(mapper, field.parent().cx(), field.node())
}

type OutputFn<'m> = Box<dyn FnMut(&mut MapperBuild<'m>, TokenStream) -> TokenStream + 'm>;
type InputFn<'m> = Box<dyn for<'a> FnMut(&mut MapperBuild<'m>, Input<'a>) -> Result<TokenStream> + 'm>;
type StructFn<'m> =
    Box<dyn for<'a> FnMut(&mut MapperBuild<'m>, Derived<'a, ItemStruct>) -> Result<TokenStream> + 'm>;
type EnumFn<'m> =
    Box<dyn for<'a> FnMut(&mut MapperBuild<'m>, Derived<'a, ItemEnum>) -> Result<TokenStream> + 'm>;
type VariantFn<'m> =
    Box<dyn for<'a> FnMut(&mut MapperBuild<'m>, Derived<'a, Variant>) -> Result<TokenStream> + 'm>;
type FieldsFn<'m> = Box<dyn for<'a> FnMut(&mut MapperBuild<'m>, Fields<'a>) -> Result<TokenStream> + 'm>;
type FieldFn<'m> = Box<dyn for<'a> FnMut(&mut MapperBuild<'m>, Field<'a>) -> Result<TokenStream> + 'm>;

/// A mapper made of closures, one per level plus one for the output: a level with a closure
/// runs it, a level without one its default mapping, which descends through the mapper again.
/// So a derive sets closures only for the levels it cares about:
///
/// ```
/// use morvane::derive::MapperBuild;
/// use quote::quote;
///
/// let mapper = MapperBuild::new()
///     .try_field_map(|_, field| {
///         let ty = field.ty();
///         Ok(quote!(assert_impl::<#ty>();))
///     })
///     .with_output(|_, body| quote!(fn check() { #body }));
/// # drop(mapper);
/// ```
///
/// Each closure gets the mapper itself first, so it can call any level (`mapper.map_fields`
/// from a variant closure). While a closure runs its own slot is empty: a field closure
/// that calls `map_field` gets the level's default, not itself.
#[derive(Default)]
pub struct MapperBuild<'m> {
    output: Option<OutputFn<'m>>,
    input: Option<InputFn<'m>>,
    struct_: Option<StructFn<'m>>,
    enum_: Option<EnumFn<'m>>,
    variant: Option<VariantFn<'m>>,
    fields: Option<FieldsFn<'m>>,
    field: Option<FieldFn<'m>>,
}

impl<'m> MapperBuild<'m> {
    /// A mapper with no closure: every struct maps to an empty brace group.
    pub fn new() -> Self {
        Self::default()
    }

    /// Post-processes the tokens of the whole input (only `map_input` applies it); it cannot
    /// fail. Replaces the output closure set before.
    pub fn with_output<F>(mut self, f: F) -> Self
    where
        F: FnMut(&mut MapperBuild<'m>, TokenStream) -> TokenStream + 'm,
    {
        self.output = Some(Box::new(f));
        self
    }
    /// Maps the whole input.
    pub fn try_input_map<F>(mut self, f: F) -> Self
    where
        F: for<'a> FnMut(&mut MapperBuild<'m>, Input<'a>) -> Result<TokenStream> + 'm,
    {
        self.input = Some(Box::new(f));
        self
    }
    /// Maps a struct.
    pub fn try_struct_map<F>(mut self, f: F) -> Self
    where
        F: for<'a> FnMut(&mut MapperBuild<'m>, Derived<'a, ItemStruct>) -> Result<TokenStream> + 'm,
    {
        self.struct_ = Some(Box::new(f));
        self
    }
    /// Maps an enum.
    pub fn try_enum_map<F>(mut self, f: F) -> Self
    where
        F: for<'a> FnMut(&mut MapperBuild<'m>, Derived<'a, ItemEnum>) -> Result<TokenStream> + 'm,
    {
        self.enum_ = Some(Box::new(f));
        self
    }
    /// Maps one variant.
    pub fn try_variant_map<F>(mut self, f: F) -> Self
    where
        F: for<'a> FnMut(&mut MapperBuild<'m>, Derived<'a, Variant>) -> Result<TokenStream> + 'm,
    {
        self.variant = Some(Box::new(f));
        self
    }
    /// Maps the fields of a struct or variant.
    pub fn try_fields_map<F>(mut self, f: F) -> Self
    where
        F: for<'a> FnMut(&mut MapperBuild<'m>, Fields<'a>) -> Result<TokenStream> + 'm,
    {
        self.fields = Some(Box::new(f));
        self
    }
    /// Maps one field.
    pub fn try_field_map<F>(mut self, f: F) -> Self
    where
        F: for<'a> FnMut(&mut MapperBuild<'m>, Field<'a>) -> Result<TokenStream> + 'm,
    {
        self.field = Some(Box::new(f));
        self
    }
}

// A level's dispatch: the closure is taken out of its slot for the call, or the level's default
// runs; afterwards it goes back, replacing whatever the slot holds then. It goes back when the
// closure panics too, so that a caller that catches the panic (a callback around a default
// mapping, or whoever called the generator) still has the whole mapper.
macro_rules! dispatch {
    ($self:ident, $slot:ident, $view:expr, $default:ident) => {
        match $self.$slot.take() {
            None => $default($self, $view),
            Some(mut f) => {
                let result = catch_unwind(AssertUnwindSafe(|| f($self, $view)));
                $self.$slot = Some(f);
                result.unwrap_or_else(|payload| resume_unwind(payload))
            }
        }
    };
}

// The output level without a closure: the input's tokens as they are.
fn unchanged_output(_: &mut MapperBuild<'_>, tokens: TokenStream) -> TokenStream {
    tokens
}

impl Mapper for MapperBuild<'_> {
    fn map_input(&mut self, input: Input<'_>) -> Result<TokenStream> {
        let tokens = dispatch!(self, input, input, input_default)?;
        Ok(dispatch!(self, output, tokens, unchanged_output))
    }
    fn map_struct(&mut self, data: Derived<'_, ItemStruct>) -> Result<TokenStream> {
        dispatch!(self, struct_, data, struct_default)
    }
    fn map_enum(&mut self, data: Derived<'_, ItemEnum>) -> Result<TokenStream> {
        dispatch!(self, enum_, data, enum_default)
    }
    fn map_variant(&mut self, variant: Derived<'_, Variant>) -> Result<TokenStream> {
        dispatch!(self, variant, variant, variant_default)
    }
    fn map_fields(&mut self, fields: Fields<'_>) -> Result<TokenStream> {
        dispatch!(self, fields, fields, fields_default)
    }
    fn map_field(&mut self, field: Field<'_>) -> Result<TokenStream> {
        dispatch!(self, field, field, field_default)
    }

    fn levels(&self) -> u8 {
        let bit = |set: bool, bit: u8| if set { bit } else { 0 };
        bit(self.input.is_some() || self.output.is_some(), INPUT)
            | bit(self.struct_.is_some(), STRUCT)
            | bit(self.enum_.is_some(), ENUM)
            | bit(self.variant.is_some(), VARIANT)
            | bit(self.fields.is_some(), FIELDS)
            | bit(self.field.is_some(), FIELD)
    }
}
