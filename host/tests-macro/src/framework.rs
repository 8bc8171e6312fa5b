//! Derives written with `morvane::derive` alone: the generator, its mappers and the views of
//! the item, run by the real compiler.

use morvane::derive::{
    DeriveGenerator, Field, FieldParent, GenericKind, GenericParamExt, Input, MapperBuild, Support,
};
use morvane::FromMeta;
use proc_macro2::TokenStream;
use quote::{quote, ToTokens};

/// `#[describe(rename = "...", skip)]` on a field.
#[derive(FromMeta, Default)]
struct FieldOpts {
    rename: Option<String>,
    skip: Option<bool>,
}

/// `describe()`: each field's name (or its rename) and value, `Debug`-printed; every type
/// parameter bound by `Debug`.
pub fn describe(input: TokenStream) -> TokenStream {
    DeriveGenerator::build_for(input, quote!(impl ::tests_use::Describe))
        .support(Support::NAMED_STRUCTS | Support::TUPLE_STRUCTS | Support::ENUMS | Support::TYPE_GENERICS)
        .inner_mapper(MapperBuild::new().try_field_map(|_, field| describe_field(field)).with_output(
            |_, body| quote!(fn describe(&self) -> Vec<String> { let mut __out = Vec::new(); #body __out }),
        ))
        .type_bound_mapper(MapperBuild::new().try_input_map(|_, input: Input<'_>| {
            let bounds =
                input.generics().params().iter().filter(|p| p.kind() == GenericKind::Type).map(|p| {
                    let ident = p.ident();
                    quote!(#ident: ::core::fmt::Debug,)
                });
            Ok(bounds.collect())
        }))
        .to_tokens()
}

fn describe_field(field: Field<'_>) -> morvane::Result<TokenStream> {
    let opts = FieldOpts::one_from_attrs("describe", field.attrs())?.unwrap_or_default();
    if opts.skip == Some(true) {
        return Ok(TokenStream::new());
    }
    let name = match (opts.rename, field.ident()) {
        (Some(rename), _) => rename,
        (None, Some(ident)) => ident.to_string(),
        (None, None) => field.index().to_string(),
    };
    // In a variant the default mapping has bound every field to its `match_ident`.
    let value = match field.parent() {
        FieldParent::Variant(_) => field.match_ident().into_token_stream(),
        _ => match field.ident() {
            Some(ident) => quote!(&self.#ident),
            None => {
                let index = proc_macro2::Literal::usize_unsuffixed(field.index());
                quote!(&self.#index)
            }
        },
    };
    Ok(quote!(__out.push(format!("{}: {:?}", #name, #value));))
}
