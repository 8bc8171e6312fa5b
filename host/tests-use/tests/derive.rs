//! The function that `#[derive(FromMeta)]` writes, run on real attributes inside rustc: every
//! path of it, values and errors. Spans are shown as the source text at them.

use tests_macro::{derived, Routed};

#[test]
fn the_item_must_be_a_list() {
    assert_eq!(
        derived!(Pair, #[attr = 1]),
        "Err(expected list `#[attr(..)]`, found integer literal \"attr\" @ `attr`)"
    );
    assert_eq!(
        derived!(Pair, #[attr]),
        "Err(expected list `#[attr(..)]`, found bare path \"attr\" @ `attr`)"
    );
}

#[test]
fn naked_fields_take_the_leading_parameters() {
    assert_eq!(derived!(Pair, #[attr(1, second = "x")]), "Ok(Pair { first: 1, second: \"x\" })");
    assert_eq!(derived!(Pair, #[attr()]), "Err(missing expected parameter: `first` @ `attr`)");
    assert_eq!(
        derived!(Pair, #[attr(second = "x", 1)]),
        "Err(unexpected keyed parameter: expected literal or identifier @ `second`)"
    );
    assert_eq!(
        derived!(Pair, #[attr("one", second = "x")]),
        "Err(expected integer literal for `u8`, found string literal @ `\"one\"`)"
    );
    // Declared after a keyed field, a naked field still takes the first parameter.
    assert_eq!(derived!(Late, #[attr(5, key = 1)]), "Ok(Late { key: 1, pos: 5 })");
    // Surplus parameters after the naked ones.
    assert_eq!(derived!(Naked, #[attr(1, 'c', 2)]), "Err(expected key/value `key = value` @ `2`)");
    assert_eq!(derived!(Naked, #[attr(1, 'c', x = 1)]), "Err(unexpected attribute parameter: `x` @ `x`)");
}

#[test]
fn keyed_fields_take_parameters_by_name() {
    assert_eq!(derived!(Pair, #[attr(1, second = "x", 3)]), "Err(expected key/value `key = value` @ `3`)");
    // The second occurrence is reported; a path is matched by its last segment.
    assert_eq!(
        derived!(Pair, #[attr(1, second = "x", a::second = "y")]),
        "Err(duplicate attribute parameter: second @ `a`)"
    );
    // The whole parameter goes to the field's type, which decides.
    assert_eq!(
        derived!(Pair, #[attr(1, second)]),
        "Err(expected string literal, found path `second` @ `second`)"
    );
    assert_eq!(
        derived!(Pair, #[attr(1, third = 3)]),
        "Err(unexpected attribute parameter: `third` @ `third`)"
    );
}

#[test]
fn absent_fields_fall_back_or_are_missing() {
    assert_eq!(
        derived!(Server, #[attr(host = "h")]),
        "Ok(Server { host: \"h\", port: None, tls: None, weight: Weight(1), limits: None, name: None })"
    );
    assert_eq!(
        derived!(Server, #[attr(port = 1)]),
        "Err(missing required attribute parameter: `host` @ `attr`)"
    );
    assert_eq!(derived!(Pair, #[attr(1)]), "Err(missing required attribute parameter: `second` @ `attr`)");
}

#[test]
fn field_types_convert_their_parameters() {
    assert_eq!(
        derived!(Server, #[attr(tls, name = api, weight = 7, port = 8080, host = "h")]),
        "Ok(Server { host: \"h\", port: Some(8080), tls: Some(true), weight: Weight(7), limits: None, \
         name: Some(Ident { ident: \"api\" }) })"
    );
    assert_eq!(
        derived!(Server, #[attr(host = "h", port = 70000)]),
        "Err(integer literal out of range for `u16` @ `70000`)"
    );
}

#[test]
fn a_nested_struct_reads_its_own_list() {
    assert_eq!(
        derived!(Server, #[attr(host = "h", limits(max = 3))]),
        "Ok(Server { host: \"h\", port: None, tls: None, weight: Weight(1), limits: Some(Limits { max: 3, min: None }), name: None })"
    );
    assert_eq!(
        derived!(Server, #[attr(host = "h", limits(max = "x"))]),
        "Err(expected integer literal for `u32`, found string literal @ `\"x\"`)"
    );
    assert_eq!(
        derived!(Server, #[attr(host = "h", limits(min = 1))]),
        "Err(missing required attribute parameter: `max` @ `limits`)"
    );
    assert_eq!(
        derived!(Server, #[attr(host = "h", limits = 1)]),
        "Err(expected list `#[limits(..)]`, found integer literal \"limits\" @ `limits`)"
    );
}

#[test]
fn an_empty_struct_takes_an_empty_list_only() {
    assert_eq!(derived!(Empty, #[attr()]), "Ok(Empty)");
    assert_eq!(derived!(Empty, #[attr(1)]), "Err(expected key/value `key = value` @ `1`)");
    assert_eq!(derived!(Empty, #[attr(x = 1)]), "Err(unexpected attribute parameter: `x` @ `x`)");
}

// A macro that reads its own attribute with a derived struct.
#[allow(dead_code)]
#[derive(Routed)]
#[route(get, path = "/home", rank = 2)]
struct Home;

#[allow(dead_code)]
#[derive(Routed)]
#[doc = "other attributes are skipped"]
#[route(post, path = "/form")]
struct Form;

#[test]
fn a_macro_reads_its_attribute() {
    assert_eq!(Home::ROUTE, ("get", "/home", 2));
    assert_eq!(Form::ROUTE, ("post", "/form", 0));
}

#[test]
fn attribute_macro_arguments_read_as_a_list() {
    #[tests_macro::routed(get, path = "/x", rank = 2)]
    struct Hello;
    #[tests_macro::routed(post, path = "/y")]
    struct Upload;
    assert_eq!(Hello::ROUTE, ("get", "/x", 2));
    assert_eq!(Upload::ROUTE, ("post", "/y", 0));
}

#[test]
fn keywords_are_keys() {
    // A field named `r#type` is set by `type = ...` and by `r#type = ...`, and named `type`.
    assert_eq!(
        derived!(Keywords, #[attr(type = "x", fn = 1, match, async = 'c')]),
        "Ok(Keywords { type: \"x\", fn: Some(1), match: Some(true), async: Some('c') })"
    );
    assert_eq!(
        derived!(Keywords, #[attr(r#type = "y", r#fn = 2)]),
        "Ok(Keywords { type: \"y\", fn: Some(2), match: None, async: None })"
    );
    assert_eq!(
        derived!(Keywords, #[attr(fn = 1)]),
        "Err(missing required attribute parameter: `type` @ `attr`)"
    );
    assert_eq!(
        derived!(Keywords, #[attr(type = "a", r#type = "b")]),
        "Err(duplicate attribute parameter: type @ `r#type`)"
    );
    assert_eq!(
        derived!(Keywords, #[attr(type = "a", impl = 1)]),
        "Err(unexpected attribute parameter: `impl` @ `impl`)"
    );
    // `true` and `false` stay values: a positional one has no key.
    assert_eq!(derived!(Keywords, #[attr(true)]), "Err(expected key/value `key = value` @ `true`)");
}

/// Forwards every value as a `macro_rules!` fragment, each of which reaches the derive inside
/// a none-delimited group.
macro_rules! forwarded {
    ($s:literal, $n:expr, $p:path, $b:literal, $c:expr, $f:literal, $i:path, $r:expr) => {
        derived!(Forwarded, #[attr($s, $n, $p, flag = $b, letter = $c, ratio = $f, name = $i, rank = $r)])
    };
}

#[test]
fn values_passed_on_by_macro_rules() {
    assert_eq!(
        forwarded!("GET", -3, a::b, false, 'x', 2.5, api, 7),
        "Ok(Forwarded { text: \"GET\", count: -3, handler: Path(a::b), flag: false, letter: 'x', \
         ratio: 2.5, name: Some(Ident { ident: \"api\" }), rank: 7 })"
    );
    // Errors are reported at the value the macro was given.
    assert_eq!(
        forwarded!("GET", "three", a::b, false, 'x', 2.5, api, 7),
        "Err(expected integer literal for `i32`, found string literal @ `\"three\"`)"
    );
    assert_eq!(
        forwarded!("GET", 1, a::b, false, 'x', 2.5, api, -7),
        "Err(expected integer literal for `u8`, found `-7`: `u8` cannot be negative @ `-`)"
    );
    assert_eq!(
        forwarded!("GET", 1, a::b, false, 'x', 2.5, a::b, 7),
        "Err(expected identifier, found path `a::b` @ `a`)"
    );
}

#[test]
fn items_nested_as_deep_as_rustc_takes_them_derive() {
    assert_eq!(
        derived!(Deep, #[attr(parens = 1, generic = 2, length = 3, n = 4)]),
        "Ok(Deep { parens: Any, generic: Any, length: Any, n: 4 })"
    );
    assert_eq!(
        derived!(Deep, #[attr(parens = 1, generic = 2, length = 3)]),
        "Err(missing required attribute parameter: `n` @ `attr`)"
    );
}

// Fields named by `macro_rules!` carry that macro's hygiene; the derive's own names next to
// them (its locals, its calls) still resolve, and errors still point at the user's tokens.
#[test]
fn fields_named_by_a_macro_derive_and_report_where_they_did() {
    assert_eq!(derived!(Made, #[attr(1, second = "x")]), "Ok(Made { first: 1, second: \"x\" })");
    assert_eq!(
        derived!(Made, #[attr(1, second = "x", second = "y")]),
        "Err(duplicate attribute parameter: second @ `second`)"
    );
    assert_eq!(
        derived!(Made, #[attr(1, third = 2)]),
        "Err(unexpected attribute parameter: `third` @ `third`)"
    );
}

// Structs whose modules name what the derive's code names (see `tests-macro/src/shapes/names.rs`)
// compile, and their functions take every path as any other: each error, at the same place.
#[test]
fn the_derive_keeps_its_names_apart_from_the_users() {
    assert_eq!(
        derived!(TraitNames, #[attr(1, second = 2)]),
        "Ok(TraitNames { first: Spanned(1), second: SpanDiagnosticExt(2) })"
    );
    assert_eq!(
        derived!(Locals, #[attr(1, 2, __meta = 3, __span = 4, __name = 5, __ident = 6, __msg = 7)]),
        "Ok(Locals { __i: 1, __list: 2, __meta: 3, __span: Some(4), __name: Some(5), __ident: Some(6), \
         __msg: Some(7) })"
    );
    assert_eq!(derived!(Locals, #[attr(1)]), "Err(missing expected parameter: `__list` @ `attr`)");
    assert_eq!(
        derived!(Locals, #[attr(1, 2)]),
        "Err(missing required attribute parameter: `__meta` @ `attr`)"
    );
    assert_eq!(
        derived!(Locals, #[attr(1, 2, __meta = 3, __meta = 4)]),
        "Err(duplicate attribute parameter: __meta @ `__meta`)"
    );
    assert_eq!(
        derived!(Locals, #[attr(1, 2, __x = 3)]),
        "Err(unexpected attribute parameter: `__x` @ `__x`)"
    );
    // Every path of the function, where `Ok`, `Err`, `Some` and `None` are the user's variants,
    // where `format!` is the user's macro, and where there is no prelude.
    assert_eq!(
        derived!(Shadowed, #[attr(1, second = 2, third = 3)]),
        "Ok(Shadowed { first: 1, second: Some(2), third: 3 })"
    );
    assert_eq!(
        derived!(OwnFormat, #[attr(1, second = 2, third = 3)]),
        "Ok(OwnFormat { first: 1, second: Some(2), third: 3 })"
    );
    assert_eq!(
        derived!(NoPrelude, #[attr(1, second = 2, third = 3)]),
        "Ok(NoPrelude { first: 1, second: Some(2), third: 3 })"
    );
    macro_rules! errors {
        ($($ty:ident),*) => {$(
            assert_eq!(derived!($ty, #[attr()]), "Err(missing expected parameter: `first` @ `attr`)");
            assert_eq!(
                derived!($ty, #[attr(second = 2)]),
                "Err(unexpected keyed parameter: expected literal or identifier @ `second`)"
            );
            assert_eq!(derived!($ty, #[attr(1, 2)]), "Err(expected key/value `key = value` @ `2`)");
            assert_eq!(
                derived!($ty, #[attr(1, second = 1, second = 2)]),
                "Err(duplicate attribute parameter: second @ `second`)"
            );
            assert_eq!(derived!($ty, #[attr(1, x = 1)]), "Err(unexpected attribute parameter: `x` @ `x`)");
            assert_eq!(derived!($ty, #[attr(1)]), "Err(missing required attribute parameter: `third` @ `attr`)");
        )*};
    }
    errors!(Shadowed, OwnFormat, NoPrelude);
}
