//! `#[derive(Describe)]` written with syn 1 and quote, emitting the tokens that `framework/`
//! (the same derive written with `morvane::derive`) emits: the impl in an anonymous constant,
//! the fields' statements in one brace group, and for a fault the same compile errors.

use proc_macro::TokenStream;
use proc_macro2::{Span, TokenStream as TokenStream2};
use quote::quote;
use syn::{parse_macro_input, Data, DeriveInput, Fields, Lit, Meta, NestedMeta};

#[proc_macro_derive(Describe, attributes(describe))]
pub fn derive_describe(input: TokenStream) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    match expand(&input) {
        Ok(tokens) => tokens,
        Err(error) => {
            let note = syn::Error::new(Span::call_site(), "\u{1b}[1;94mnote\u{1b}[0m: error occurred while deriving `Describe`");
            let mut errors = error.to_compile_error();
            errors.extend(note.to_compile_error());
            errors
        }
    }
    .into()
}

fn expand(input: &DeriveInput) -> syn::Result<TokenStream2> {
    let fields = match &input.data {
        Data::Struct(data) => match &data.fields {
            Fields::Named(fields) => &fields.named,
            _ => return Err(syn::Error::new_spanned(input, "tuple structs are not supported")),
        },
        Data::Enum(_) => return Err(syn::Error::new_spanned(input, "enums are not supported")),
        Data::Union(_) => return Err(syn::Error::new_spanned(input, "unions are not supported")),
    };
    if let Some(param) = input.generics.params.first() {
        return Err(syn::Error::new_spanned(param, "type generics are not supported"));
    }
    let mut body = TokenStream2::new();
    for field in fields {
        let ident = field.ident.as_ref().expect("named fields");
        let mut name = ident.to_string();
        for attr in field.attrs.iter().filter(|attr| attr.path.is_ident("describe")) {
            let Meta::List(list) = attr.parse_meta()? else {
                return Err(syn::Error::new_spanned(attr, "expected list `#[describe(..)]`"));
            };
            for nested in &list.nested {
                match nested {
                    NestedMeta::Meta(Meta::NameValue(value)) if value.path.is_ident("rename") => match &value.lit {
                        Lit::Str(text) => name = text.value(),
                        other => return Err(syn::Error::new_spanned(other, "expected string literal")),
                    },
                    other => return Err(syn::Error::new_spanned(other, "unexpected attribute parameter")),
                }
            }
        }
        body.extend(quote!(__out.push(format!("{}: {:?}", #name, &self.#ident));));
    }
    let name = &input.ident;
    Ok(quote! {
        #[allow(non_snake_case)]
        const _: () = {
            impl crate::Describe for #name {
                fn describe(&self) -> Vec<String> { let mut __out = Vec::new(); { #body } __out }
            }
        };
    })
}
