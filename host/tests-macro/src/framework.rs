//! Derives written with `morvane::derive` alone: the generator, its mappers and the views of
//! the item, run by the real compiler.

use morvane::derive::{
    enum_default, field_default, fields_default, input_default, struct_default, variant_default,
    DeriveGenerator, Field, FieldParent, GenericKind, GenericParamExt, GenericsExt, Input, Mapper,
    MapperBuild, Support,
};
use morvane::ext::SpanDiagnosticExt;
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

/// `report()`: what each level of a derive saw, one line each, with the source text at the
/// spans that matter: the views as they print, their patterns and groups, and the other
/// settings of the generator (outer mapper, validator, generic replacement, type bounds).
/// `#[report(fail = "...")]` on the item makes the validator fail with that message at it; a
/// field with an attribute that mentions `panic` makes the field callback panic.
pub fn report(input: TokenStream) -> TokenStream {
    let lines = std::rc::Rc::new(std::cell::RefCell::new(Vec::<String>::new()));
    let log = |lines: &std::rc::Rc<std::cell::RefCell<Vec<String>>>| {
        let lines = lines.clone();
        move |line: String| lines.borrow_mut().push(line)
    };
    let (field_log, variant_log, fields_log, input_log) =
        (log(&lines), log(&lines), log(&lines), log(&lines));
    // The item's name and its generics split for an impl, taken by the validator.
    let header = std::rc::Rc::new(std::cell::RefCell::new(TokenStream::new()));
    let header_in = header.clone();
    let mut generator = DeriveGenerator::build_for(input, quote!(impl<'x> ::tests_use::Report<'x>));
    generator
        .support(
            Support::NAMED_STRUCTS
                | Support::TUPLE_STRUCTS
                | Support::ENUMS
                | Support::TYPE_GENERICS
                | Support::LIFETIME_GENERICS
                | Support::CONST_GENERICS,
        )
        .validator(move |input: Input<'_>| {
            let (params, args, where_clause) = input.generics().split_for_impl();
            let name = input.ident();
            *header_in.borrow_mut() = quote!(impl #params #name #args #where_clause);
            #[derive(FromMeta)]
            struct ItemOpts {
                fail: Option<morvane::SpannedValue<String>>,
            }
            match ItemOpts::one_from_attrs("report", input.attrs())? {
                Some(ItemOpts { fail: Some(message), .. }) => Err(message.span().error(message.into_inner())),
                _ => Ok(()),
            }
        })
        .inner_mapper(
            MapperBuild::new()
                .try_input_map(move |mapper, input| {
                    let log = &input_log;
                    log(format!("input {}", input.to_token_stream()));
                    input_default(mapper, input)
                })
                .try_variant_map(move |mapper, variant| {
                    let log = &variant_log;
                    log(format!(
                        "variant {} #{} of {}",
                        variant.to_token_stream(),
                        variant.index(),
                        variant.parent().ident()
                    ));
                    // The default descends to the fields through this mapper again.
                    variant_default(mapper, variant)
                })
                .try_fields_map(move |mapper, fields| {
                    let log = &fields_log;
                    log(format!(
                        "fields {} {:?} of {}: {} fields, pattern {}, surround {} at {}",
                        fields.to_token_stream(),
                        fields.kind(),
                        fields.parent().ident(),
                        fields.len(),
                        fields.match_tokens(),
                        fields.surround(quote!(a, b)),
                        crate::at(match fields.surround(quote!(a)).into_iter().next() {
                            Some(proc_macro2::TokenTree::Group(group)) => group.span(),
                            _ => proc_macro2::Span::call_site(),
                        }),
                    ));
                    fields_default(mapper, fields)
                })
                .try_field_map(move |mapper, field| {
                    let log = &field_log;
                    if field.attrs().iter().any(|attr| attr.to_token_stream().to_string().contains("panic")) {
                        panic!("a field callback panicked at field {}", field.index());
                    }
                    // Its own level from inside runs the default: no tokens, not this closure.
                    let nested = mapper.map_field(field)?;
                    assert!(field_default(mapper, field)?.is_empty());
                    log(format!(
                        "field {} #{} `{}` binds {} at {} (first token {}), nested {:?}",
                        field.to_token_stream(),
                        field.index(),
                        field.ty(),
                        field.match_ident(),
                        crate::at(field.match_ident().span()),
                        crate::at(field.span()),
                        nested.to_string(),
                    ));
                    let binding = field.match_ident();
                    Ok(quote!(let _ = stringify!(#binding);))
                })
                .with_output(|_, body| quote!(fn report(&self) { #body })),
        )
        .outer_mapper(ConstMapper)
        .replace_generic(0, 0)
        .type_bound_mapper(MapperBuild::new().try_input_map(|_, input: Input<'_>| {
            let mut generics = input.generics().clone();
            generics.add_where_predicates(quote!(Self: Sized))?;
            let bounds = generics.params().iter().filter(|p| p.kind() == GenericKind::Type).map(|p| {
                let ident = p.ident();
                quote!(#ident: ::core::fmt::Debug,)
            });
            Ok(bounds.collect())
        }));
    let output = generator.try_to_tokens();
    let lines = lines.borrow().clone();
    match output {
        Ok(tokens) => {
            let text = tokens.to_string();
            let header = header.borrow().clone();
            quote! {
                #tokens
                #header {
                    pub const LINES: &'static [&'static str] = &[#(#lines),*];
                    pub const OUTPUT: &'static str = #text;
                }
            }
        }
        Err(diagnostic) => diagnostic.emit_as_item_tokens(),
    }
}

/// An outer mapper of its own: a constant before the impl with the item's name and the
/// generics it sees, renamed and bounded by `GenericsExt` on a copy.
struct ConstMapper;

impl Mapper for ConstMapper {
    fn map_input(&mut self, input: Input<'_>) -> morvane::Result<TokenStream> {
        let mut generics = input.generics().clone();
        if let Some(first) = generics.params().first() {
            let from = first.ident().clone();
            generics.replace(&from, &proc_macro2::Ident::new("Renamed", from.span()));
        }
        generics.add_where_predicates(quote!(u8: Copy))?;
        let (params, args, where_clause) = generics.split_for_impl();
        let text = format!(
            "{} written {} where {:?}; for an impl: {} | {} | {}",
            input.ident(),
            input.generics().to_token_stream(),
            input.generics().where_clause().map(ToString::to_string),
            params,
            args,
            where_clause
        );
        // `&mut M` is a mapper too: the default mapping reaches `map_struct` and the rest here.
        let mut this = &mut *self;
        let body = input_default(&mut this, input)?;
        let body = body.to_string();
        let (params, args, where_clause) = input.generics().split_for_impl();
        let name = input.ident();
        Ok(quote! {
            impl #params #name #args #where_clause {
                pub const GENERICS: &'static str = #text;
                pub const OUTER_BODY: &'static str = #body;
            }
        })
    }
    fn map_struct(
        &mut self,
        data: morvane::derive::Derived<'_, morvane::derive::ItemStruct>,
    ) -> morvane::Result<TokenStream> {
        struct_default(self, data)
    }
    fn map_enum(
        &mut self,
        data: morvane::derive::Derived<'_, morvane::derive::ItemEnum>,
    ) -> morvane::Result<TokenStream> {
        enum_default(self, data)
    }
    fn map_variant(
        &mut self,
        variant: morvane::derive::Derived<'_, morvane::derive::Variant>,
    ) -> morvane::Result<TokenStream> {
        variant_default(self, variant)
    }
    fn map_fields(&mut self, fields: morvane::derive::Fields<'_>) -> morvane::Result<TokenStream> {
        fields_default(self, fields)
    }
    fn map_field(&mut self, field: Field<'_>) -> morvane::Result<TokenStream> {
        let index = field.index();
        Ok(quote!(#index,))
    }
}
