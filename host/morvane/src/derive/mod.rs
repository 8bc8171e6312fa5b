//! Write a whole derive with morvane: the item the compiler hands a derive, checked against
//! the shapes it admits and walked level by level, down to each field and its attributes,
//! with no syntax-tree crate.
//!
//! A derive makes a [`DeriveGenerator`] of the item and the trait it implements, says which
//! shapes it admits ([`Support`]) and hands it one or more [`Mapper`]s: usually a
//! [`MapperBuild`] of closures for the levels it cares about. The generator writes the impl
//! itself, generics and where clause included, and turns any failure into compile errors at
//! the user's source, with a note that names the derive.
//!
//! ```
//! use morvane::derive::{DeriveGenerator, MapperBuild, Support};
//! use morvane::FromMeta;
//! use proc_macro2::TokenStream;
//! use quote::quote;
//!
//! /// `#[describe(rename = "...", skip)]` on a field.
//! #[derive(FromMeta, Default)]
//! struct FieldOpts {
//!     rename: Option<String>,
//!     skip: Option<bool>,
//! }
//!
//! /// `#[derive(Describe)]`: `describe()` lists each field's name (or its rename) and value.
//! /// In a procedural macro crate this is the body of `#[proc_macro_derive(Describe, attributes(describe))]`,
//! /// called with `input.into()` and returning `.into()`.
//! fn derive_describe(input: TokenStream) -> TokenStream {
//!     DeriveGenerator::build_for(input, quote!(impl ::my_rt::Describe))
//!         .support(Support::NAMED_STRUCTS | Support::ENUMS | Support::TYPE_GENERICS)
//!         .inner_mapper(
//!             MapperBuild::new()
//!                 .try_field_map(|_, field| {
//!                     let opts = FieldOpts::one_from_attrs("describe", field.attrs())?.unwrap_or_default();
//!                     if opts.skip == Some(true) {
//!                         return Ok(quote!());
//!                     }
//!                     // A named field's name, or an unnamed one's index in a tuple variant.
//!                     let name = match (opts.rename, field.ident()) {
//!                         (Some(rename), _) => rename,
//!                         (None, Some(ident)) => ident.to_string(),
//!                         (None, None) => field.index().to_string(),
//!                     };
//!                     // The default mappings bind every field of an enum's variant to its
//!                     // `match_ident`; a struct's are reached through `self`.
//!                     let value = match (field.parent(), field.ident()) {
//!                         (morvane::derive::FieldParent::Variant(_), _) => {
//!                             let binding = field.match_ident();
//!                             quote!(#binding)
//!                         }
//!                         (_, Some(ident)) => quote!(&self.#ident),
//!                         (_, None) => unreachable!("only named structs are admitted"),
//!                     };
//!                     Ok(quote!(__out.push(format!("{}: {:?}", #name, #value));))
//!                 })
//!                 .with_output(|_, body| {
//!                     quote!(fn describe(&self) -> Vec<String> { let mut __out = Vec::new(); #body __out })
//!                 }),
//!         )
//!         .to_tokens()
//! }
//!
//! let output = derive_describe(quote! {
//!     struct Point<T> {
//!         x: T,
//!         #[describe(rename = "height")]
//!         y: T,
//!         #[describe(skip)]
//!         cache: u8,
//!     }
//! });
//! assert_eq!(
//!     output.to_string(),
//!     quote! {
//!         #[allow(non_snake_case)]
//!         const _: () = {
//!             impl<T> ::my_rt::Describe for Point<T> {
//!                 fn describe(&self) -> Vec<String> {
//!                     let mut __out = Vec::new();
//!                     {
//!                         __out.push(format!("{}: {:?}", "x", &self.x));
//!                         __out.push(format!("{}: {:?}", "height", &self.y));
//!                     }
//!                     __out
//!                 }
//!             }
//!         };
//!     }
//!     .to_string()
//! );
//!
//! // An enum: the default mapping matches on `self`, one arm per variant.
//! let output = derive_describe(quote!(enum Shape { Circle(f32), Rect { w: f32, h: f32 }, Empty }));
//! assert!(output.to_string().contains(
//!     "match self { Shape :: Circle (__0) => { { __out . push (format ! (\"{}: {:?}\" , \"0\" , __0)) ; } } , \
//!      Shape :: Rect { w : __w , h : __h } => {"
//! ));
//!
//! // A shape it does not admit, or a fault in a field's attribute, is a compile error at the
//! // user's source, with the note that names the derive.
//! for (item, message) in [
//!     (quote!(struct Pair(u8, u8);), "tuple structs are not supported"),
//!     (quote!(struct S<'a> { r: &'a str }), "lifetime generics are not supported"),
//!     (quote!(struct S { #[describe(skip = 3)] a: u8 }), "expected boolean"),
//! ] {
//!     let errors = derive_describe(item).to_string();
//!     assert!(errors.starts_with(":: core :: compile_error !"), "{errors}");
//!     assert!(errors.contains(message), "{errors}");
//!     assert!(errors.contains("error occurred while deriving `Describe`"), "{errors}");
//! }
//! ```
//!
//! The levels are the whole input ([`Input`]), a struct or an enum ([`Derived`] of an
//! [`ItemStruct`] or an [`ItemEnum`]), one variant ([`Derived`] of a [`Variant`]), a set of
//! fields ([`Fields`]) and one field ([`Field`]). Each is a view into the one parsed item that
//! knows what it belongs to (a field its struct or variant, a variant its enum), prints as the
//! user wrote it, and lives as long as the callback that got it. The default mapping of each
//! level ([`input_default`] and the others) is what a level without a closure does: a struct
//! maps to its fields in a brace group, an enum to a `match self` with one arm per variant.
//!
//! A panic in a closure unwinds through the derive as any panic would: the compiler reports
//! it at the derive.
//!
//! Everything here works outside a macro too, on `proc-macro2`'s own tokens, so a derive can
//! be tested as above. The generator, the checks and the default mappings run in morvane's
//! engine; this module holds the views of its input and calls the closures.

mod engine;
mod generator;
mod generics;
mod mapper;
mod model;
mod views;

pub use generator::{DeriveGenerator, Support, Validator};
pub use generics::{GenericExt, GenericKind, GenericParam, GenericParamExt, Generics, GenericsExt};
pub use mapper::{
    enum_default, field_default, fields_default, input_default, struct_default, variant_default, Mapper,
    MapperBuild,
};
pub use model::{Attribute, FieldsKind, ItemEnum, ItemInput, ItemStruct, ItemUnion, Variant};
pub use views::{Derived, Field, FieldParent, Fields, Input};
