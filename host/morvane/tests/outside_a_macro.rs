//! The facade outside a procedural macro, where `proc-macro2` stands in for the compiler (as
//! in the unit tests of a macro's own logic): trees, conversions, the derive and emission work
//! there too.

use morvane::{Diagnostic, FromMeta, Level, MetaItem};
use quote::quote;

#[derive(FromMeta, Debug, PartialEq)]
struct Route {
    #[meta(naked)]
    method: String,
    rank: Option<u8>,
}

#[test]
fn attributes_convert() {
    let attrs = [quote!(#[doc = "x"]), quote!(#[route("get", rank = 3)])];
    let route = Route::one_from_attrs("route", &attrs).unwrap();
    assert_eq!(route, Some(Route { method: "get".into(), rank: Some(3) }));
    let item = MetaItem::from_attr(&attrs[1]).unwrap();
    assert_eq!(item.list().unwrap().count(), 2);
    assert_eq!(item.name().unwrap(), "route");
}

#[test]
fn failures_are_diagnostics() {
    let err = Route::from_attr(&quote!(#[route(rank = 3)])).unwrap_err();
    assert_eq!(err.message(), "unexpected keyed parameter: expected literal or identifier");
    assert_eq!(err.level(), Level::Error);
    let tokens = Diagnostic::new(Level::Note, "n").emit_as_item_tokens().to_string();
    assert!(tokens.starts_with(":: core :: compile_error !"), "{tokens}");
    assert!(format!("{:?}", Diagnostic::new(Level::Error, "m"))
        .starts_with("Diagnostic { level: Error, message: \"m\", spans: [], children: [] }"));
}

#[test]
#[should_panic(expected = "`not a path` was not a valid path")]
fn a_name_that_is_not_a_path_stops() {
    let _ = Route::from_attrs("not a path", &[quote!(#[x])]);
}
