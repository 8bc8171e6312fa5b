//! Two macros written with morvane alone:
//!
//! - `#[route(METHOD, "PATH", rank = N)]` on a handler function: checks the attribute and
//!   records the route next to the function as the constant `NAME_ROUTE`;
//! - `#[derive(Show)]` on a struct or enum: implements `Display` as `Debug` would print the
//!   value, with `#[show(rename = "...")]` and `#[show(skip)]` on fields, and a `Debug` bound on
//!   every type parameter.

use morvane::derive::{
    DeriveGenerator, FieldParent, Fields, FieldsKind, GenericKind, GenericParamExt, MapperBuild, Support,
};
use morvane::FromMeta;
use proc_macro::TokenStream;
use proc_macro2::{Ident, TokenStream as TokenStream2, TokenTree};
use quote::{format_ident, quote};

/// What the attribute says. The method and the path are written first, without a key.
#[derive(FromMeta)]
struct Route {
    #[meta(naked)]
    method: Ident,
    #[meta(naked)]
    path: String,
    rank: Option<i32>,
    format: Option<String>,
}

#[proc_macro_attribute]
pub fn route(args: TokenStream, item: TokenStream) -> TokenStream {
    let item = TokenStream2::from(item);
    // The macro gets only what is inside the parentheses: `from_args` reads it as the list
    // `route(...)`. A fault is reported at the user's tokens, and the function is kept, so
    // that the compiler reports nothing else about it.
    let route = match Route::from_args("route", args.into()) {
        Ok(route) => route,
        Err(diagnostic) => {
            let error = TokenStream2::from(diagnostic);
            return quote!(#error #item).into();
        }
    };
    let name = function_name(&item);
    let constant = format_ident!("{}_ROUTE", name.to_string().to_uppercase());
    let method = route.method.to_string().to_uppercase();
    let path = route.path;
    let rank = route.rank.unwrap_or(0);
    let format = route.format.unwrap_or_else(|| "any".into());
    quote! {
        #item
        #[allow(dead_code)]
        pub const #constant: (&str, &str, i32, &str) = (#method, #path, #rank, #format);
    }
    .into()
}

fn function_name(item: &TokenStream2) -> Ident {
    let mut trees = item.clone().into_iter();
    while let Some(tree) = trees.next() {
        if matches!(&tree, TokenTree::Ident(i) if i == "fn") {
            if let Some(TokenTree::Ident(name)) = trees.next() {
                return name;
            }
        }
    }
    panic!("#[route] goes on a function")
}

/// What `#[show(...)]` on a field says.
#[derive(FromMeta, Default)]
struct ShowField {
    rename: Option<String>,
    skip: Option<bool>,
}

#[proc_macro_derive(Show, attributes(show))]
pub fn derive_show(item: TokenStream) -> TokenStream {
    DeriveGenerator::build_for(item.into(), quote!(impl ::core::fmt::Display))
        .support(Support::NAMED_STRUCTS | Support::TUPLE_STRUCTS | Support::ENUMS | Support::TYPE_GENERICS)
        // Each set of fields, a struct's or a variant's, is shown the way `Debug` shows it; an
        // enum's default mapping puts each variant's in a `match self` arm.
        .inner_mapper(MapperBuild::new().try_fields_map(|_, fields| show_fields(fields)).with_output(
            |_, body| {
                quote! {
                    fn fmt(&self, f: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result { #body }
                }
            },
        ))
        // `T: Debug` for every type parameter `T`, added to the impl's where clause.
        .type_bound_mapper(MapperBuild::new().try_input_map(|_, input| {
            let types = input.generics().params().iter().filter(|p| p.kind() == GenericKind::Type);
            let idents = types.map(|p| p.ident());
            Ok(quote!(#(#idents: ::core::fmt::Debug,)*))
        }))
        .to_tokens()
        .into()
}

fn show_fields(fields: Fields<'_>) -> morvane::Result<TokenStream2> {
    let name = fields.parent().ident().to_string();
    let mut calls = TokenStream2::new();
    for field in fields.iter() {
        let opts = ShowField::one_from_attrs("show", field.attrs())?.unwrap_or_default();
        if opts.skip == Some(true) {
            continue;
        }
        // A variant's fields are bound by the enum's `match self`; a struct's are on `self`.
        let value = match (field.parent(), field.ident()) {
            (FieldParent::Variant(_), _) => {
                let binding = field.match_ident();
                quote!(#binding)
            }
            (_, Some(ident)) => quote!(&self.#ident),
            (_, None) => {
                let index = proc_macro2::Literal::usize_unsuffixed(field.index());
                quote!(&self.#index)
            }
        };
        calls.extend(match (field.ident(), opts.rename) {
            (_, Some(rename)) => quote!(.field(#rename, #value)),
            (Some(ident), None) => {
                let ident = ident.to_string();
                quote!(.field(#ident, #value))
            }
            (None, None) => quote!(.field(#value)),
        });
    }
    Ok(match fields.kind() {
        FieldsKind::Named => quote!(f.debug_struct(#name) #calls .finish()),
        FieldsKind::Unnamed => quote!(f.debug_tuple(#name) #calls .finish()),
        FieldsKind::Unit => quote!(f.write_str(#name)),
    })
}
