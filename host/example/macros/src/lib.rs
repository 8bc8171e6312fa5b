//! `#[route(METHOD, "PATH", rank = N)]` on a handler function: checks the attribute with
//! morvane and records the route next to the function as the constant `NAME_ROUTE`.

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
