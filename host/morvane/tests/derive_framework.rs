//! `morvane::derive` outside a procedural macro: the mapper's dispatch and defaults, the
//! generator's failures and notes, fatal stops, and a panicking callback, which unwinds
//! through the engine and leaves it as it was.
#![cfg(feature = "derive")]

use std::cell::Cell;
use std::panic::{catch_unwind, AssertUnwindSafe};
use std::rc::Rc;

use morvane::derive::{field_default, DeriveGenerator, Mapper, MapperBuild, Support};
use morvane::ext::SpanDiagnosticExt;
use morvane::Level;
use proc_macro2::{Span, TokenStream};
use quote::quote;

fn all() -> Support {
    Support::NAMED_STRUCTS
        | Support::TUPLE_STRUCTS
        | Support::ENUMS
        | Support::UNIONS
        | Support::TYPE_GENERICS
        | Support::LIFETIME_GENERICS
        | Support::CONST_GENERICS
}

fn generate(item: TokenStream, mapper: MapperBuild<'_>) -> String {
    DeriveGenerator::build_for(item, quote!(impl X))
        .support(all())
        .inner_mapper(mapper)
        .to_tokens()
        .to_string()
}

#[test]
fn support_is_a_set_of_flags() {
    assert_eq!(Support::default(), Support::default() | Support::default());
    assert!(!Support::default().contains(Support::ENUMS));
    let set = Support::ENUMS | Support::NAMED_STRUCTS;
    assert!(set.contains(Support::ENUMS) && set.contains(Support::NAMED_STRUCTS) && set.contains(set));
    assert!(!set.contains(Support::ENUMS | Support::UNIONS));
    assert_eq!(
        [Support::TYPE_GENERICS, Support::LIFETIME_GENERICS, Support::CONST_GENERICS, Support::TUPLE_STRUCTS]
            .map(Support::bits),
        [1, 2, 4, 8]
    );
    assert_eq!([Support::NAMED_STRUCTS, Support::ENUMS, Support::UNIONS].map(Support::bits), [16, 32, 64]);
}

// Without callbacks every level runs its default: fields map to one brace group, an enum to a
// `match self` with an arm per variant.
#[test]
fn defaults_without_callbacks() {
    let body = |item| {
        let output = generate(item, MapperBuild::new());
        output.split_once(" for ").unwrap().1.to_owned()
    };
    assert_eq!(
        body(quote!(
            struct S {
                a: u8,
                b: u8,
            }
        )),
        "S { { } } } ;"
    );
    assert_eq!(
        body(quote!(
            struct S;
        )),
        "S { { } } } ;"
    );
    assert_eq!(
        body(quote!(
            enum E {}
        )),
        "E { match self { } } } ;"
    );
    assert_eq!(
        body(quote!(enum E { A(u8, u16), B { x: u8 }, C })),
        "E { match self { E :: A (__0 , __1) => { { } } , E :: B { x : __x } => { { } } , E :: C => { { } } } } } ;"
    );
}

#[test]
fn the_last_output_callback_wins_and_a_failure_skips_it() {
    let mapper =
        MapperBuild::new().with_output(|_, _| quote!(first)).with_output(|_, body| quote!(fn second() #body));
    assert!(generate(
        quote!(
            struct S {
                a: u8,
            }
        ),
        mapper
    )
    .contains("impl X for S { fn second () { } }"));

    let outputs = Rc::new(Cell::new(0));
    let counted = outputs.clone();
    let mapper = MapperBuild::new()
        .try_fields_map(|_, fields| Err(fields.parent().ident().span().error("no fields today")))
        .with_output(move |_, body| {
            counted.set(counted.get() + 1);
            body
        });
    let failure = DeriveGenerator::build_for(
        quote!(
            struct S {
                a: u8,
            }
        ),
        quote!(impl ::x::Named),
    )
    .support(Support::NAMED_STRUCTS)
    .inner_mapper(mapper)
    .try_to_tokens()
    .unwrap_err();
    assert_eq!(outputs.get(), 0);
    assert_eq!(failure.message(), "no fields today");
    let note = failure.children().last().unwrap();
    assert_eq!((note.level(), note.message()), (Level::Note, "error occurred while deriving `Named`"));
}

// The note names the derive by the diagnostic's level.
#[test]
fn the_note_follows_the_level() {
    for (level, note) in [
        (Level::Error, "error occurred while deriving `X`"),
        (Level::Warning, "warning issued by `X` derive"),
        (Level::Note, "note issued by `X` derive"),
        (Level::Help, "help provided by `X` derive"),
    ] {
        let failure = DeriveGenerator::build_for(
            quote!(
                struct S {
                    a: u8,
                }
            ),
            quote!(impl X),
        )
        .support(Support::NAMED_STRUCTS)
        .inner_mapper(
            MapperBuild::new()
                .try_field_map(move |_, _| Err(morvane::Diagnostic::spanned(Span::call_site(), level, "m"))),
        )
        .try_to_tokens()
        .unwrap_err();
        assert_eq!(failure.children().last().unwrap().message(), note);
    }
}

// The first failing variant ends the mapping; later ones are never mapped. A second run maps
// them all again.
#[test]
fn the_first_failure_wins_and_every_run_maps_again() {
    let seen = Rc::new(Cell::new(0));
    let counted = seen.clone();
    let mut generator = DeriveGenerator::build_for(
        quote!(
            enum E {
                A,
                B,
                C,
            }
        ),
        quote!(impl X),
    );
    generator.support(Support::ENUMS).inner_mapper(MapperBuild::new().try_variant_map(move |_, variant| {
        counted.set(counted.get() + 1);
        match variant.index() {
            1 => Err(variant.ident().span().error("second")),
            _ => Ok(quote!()),
        }
    }));
    assert_eq!(generator.try_to_tokens().unwrap_err().message(), "second");
    assert_eq!(seen.get(), 2);
    assert_eq!(generator.try_to_tokens().unwrap_err().message(), "second");
    assert_eq!(seen.get(), 4);
}

// A callback that calls its own level gets the default; the defaults of other levels come
// back through the mapper's callbacks.
#[test]
fn a_level_called_from_its_own_callback_runs_the_default() {
    let mapper = MapperBuild::new()
        .try_field_map(|mapper, field| {
            assert!(mapper.map_field(field)?.is_empty());
            assert!(field_default(mapper, field)?.is_empty());
            let name = field.match_ident();
            Ok(quote!(#name;))
        })
        .try_struct_map(|mapper, data| {
            let fields = mapper.map_fields(data.fields())?;
            Ok(quote!(struct_level #fields))
        });
    assert!(generate(
        quote!(
            struct S(u8, u8);
        ),
        mapper
    )
    .contains("impl X for S { struct_level { __0 ; __1 ; } }"));
}

#[test]
fn the_last_support_wins_and_each_shape_is_refused_by_its_message() {
    for (item, message) in [
        (
            quote!(
                struct S {
                    a: u8,
                }
            ),
            "named structs are not supported",
        ),
        (
            quote!(
                struct S {}
            ),
            "named structs are not supported",
        ),
        (
            quote!(
                struct S;
            ),
            "tuple structs are not supported",
        ),
        (
            quote!(
                struct S();
            ),
            "tuple structs are not supported",
        ),
        (
            quote!(
                enum E {}
            ),
            "enums are not supported",
        ),
        (quote!(union U { a: u8 }), "unions are not supported"),
    ] {
        let failure = DeriveGenerator::build_for(item, quote!(impl X))
            .support(all())
            .support(Support::default())
            .try_to_tokens()
            .unwrap_err();
        assert_eq!(failure.message(), message);
    }
    let failure = DeriveGenerator::build_for(
        quote!(
            struct S<T, 'a, const N: usize>(T);
        ),
        quote!(impl X),
    )
    .support(Support::TUPLE_STRUCTS | Support::TYPE_GENERICS)
    .try_to_tokens()
    .unwrap_err();
    assert_eq!(failure.message(), "lifetime generics are not supported");
}

#[test]
fn type_bounds_that_are_not_predicates_fail() {
    let failure = DeriveGenerator::build_for(
        quote!(
            struct S<T>(T);
        ),
        quote!(impl X),
    )
    .support(all())
    .type_bound_mapper(MapperBuild::new().try_input_map(|_, _| Ok(quote!(T Clone))))
    .try_to_tokens()
    .unwrap_err();
    assert!(failure.message().starts_with("invalid type bounds: "), "{}", failure.message());
}

#[test]
fn programming_errors_stop() {
    let stop = |item: TokenStream, template: TokenStream| {
        let payload = catch_unwind(|| {
            DeriveGenerator::build_for(item, template)
                .support(all())
                .inner_mapper(MapperBuild::new())
                .to_tokens();
        })
        .unwrap_err();
        payload.downcast_ref::<String>().cloned().unwrap_or_default()
    };
    assert!(stop(
        quote!(
            struct S;
        ),
        quote!(impl)
    )
    .starts_with("invalid impl token stream: "));
    assert!(stop(
        quote!(
            fn f() {}
        ),
        quote!(impl X)
    )
    .starts_with("invalid derive input: "));
    assert_eq!(
        stop(quote!(union U { a: u8 }), quote!(impl X)),
        "not implemented: union mapping is unimplemented"
    );
}

// A panic in a callback comes out of `to_tokens` as itself, also from inside a default mapping
// the callback asked for; the engine is left as it was, and the next derive runs.
#[test]
fn a_panic_in_a_callback_unwinds_through_the_engine() {
    for nested in [false, true] {
        let payload = catch_unwind(AssertUnwindSafe(|| {
            let mapper = MapperBuild::new()
                .try_field_map(|_, field| match field.index() {
                    1 => panic!("field one"),
                    _ => Ok(quote!()),
                })
                .try_fields_map(move |mapper, fields| {
                    if nested {
                        morvane::derive::fields_default(mapper, fields)
                    } else {
                        panic!("field one")
                    }
                });
            generate(
                quote!(
                    struct S {
                        a: u8,
                        b: u8,
                    }
                ),
                mapper,
            )
        }))
        .unwrap_err();
        assert_eq!(payload.downcast_ref::<&str>(), Some(&"field one"));
        assert!(generate(
            quote!(
                struct S {
                    a: u8,
                }
            ),
            MapperBuild::new()
        )
        .contains("impl X for S"));
    }
}

// A callback that panics is back in its slot once the panic has left it: a callback that
// catches the panic of a level below it, and a caller that runs the generator again, find
// the mapper whole and its callbacks called.
#[test]
fn a_panicking_callback_stays_in_the_mapper() {
    let calls = Cell::new(0);
    let mut generator = DeriveGenerator::build_for(
        quote!(
            struct S(u8, u8);
        ),
        quote!(impl X),
    );
    generator.support(Support::TUPLE_STRUCTS).inner_mapper(
        MapperBuild::new()
            .try_field_map(|_, field| {
                calls.set(calls.get() + 1);
                if calls.get() == 1 {
                    panic!("first call");
                }
                let name = field.match_ident();
                Ok(quote!(#name;))
            })
            .try_struct_map(|mapper, data| {
                match catch_unwind(AssertUnwindSafe(|| mapper.map_fields(data.fields()))) {
                    Ok(tokens) => tokens,
                    Err(_) => mapper.map_fields(data.fields()),
                }
            })
            .with_output(|_, body| {
                if calls.get() == 3 {
                    panic!("first output");
                }
                body
            }),
    );
    let payload = catch_unwind(AssertUnwindSafe(|| generator.to_tokens())).unwrap_err();
    assert_eq!(payload.downcast_ref::<&str>(), Some(&"first output"));
    let tokens = generator.to_tokens().to_string();
    assert!(tokens.contains("impl X for S { { __0 ; __1 ; } }"), "{tokens}");
    assert_eq!(calls.get(), 5);
}
