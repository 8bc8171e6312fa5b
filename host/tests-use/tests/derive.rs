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
        "Err(expected integer literal, found bare string literal @ `\"one\"`)"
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
        "Err(expected string literal, found bare path \"second\" @ `second`)"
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
        "Err(integer literal out of range for `u16` @ `port`)"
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
        "Err(expected integer literal, found string literal \"max\" @ `max`)"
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
fn items_nested_as_deep_as_rustc_takes_them_derive() {
    assert_eq!(
        derived!(Deep, #[attr(parens = 1, generic = 2, length = 3, n = 4)]),
        "Ok(Deep { parens: Any, generic: Any, length: Any, n: 4 })"
    );
    assert_eq!(derived!(Deep, #[attr(parens = 1, generic = 2, length = 3)]), "Err(missing required attribute parameter: `n` @ `attr`)");
}
