//! `#[derive(Describe)]` written with `morvane::derive`: `describe()` lists every field's name
//! (or its `#[describe(rename = "...")]`) and `Debug` value. `framework-syn/` is the same
//! derive written with syn 1 and quote, which emits the same tokens.

use morvane::derive::{DeriveGenerator, MapperBuild, Support};
use morvane::FromMeta;
use proc_macro::TokenStream;
use quote::quote;

#[derive(FromMeta, Default)]
struct FieldOpts {
    rename: Option<String>,
}

#[proc_macro_derive(Describe, attributes(describe))]
pub fn derive_describe(input: TokenStream) -> TokenStream {
    DeriveGenerator::build_for(input.into(), quote!(impl crate::Describe))
        .support(Support::NAMED_STRUCTS)
        .inner_mapper(
            MapperBuild::new()
                .try_field_map(|_, field| {
                    let opts = FieldOpts::one_from_attrs("describe", field.attrs())?.unwrap_or_default();
                    let ident = field.ident().expect("named fields");
                    let name = opts.rename.unwrap_or_else(|| ident.to_string());
                    Ok(quote!(__out.push(format!("{}: {:?}", #name, &self.#ident));))
                })
                .with_output(|_, body| {
                    quote!(fn describe(&self) -> Vec<String> { let mut __out = Vec::new(); #body __out })
                }),
        )
        .to_tokens()
        .into()
}
