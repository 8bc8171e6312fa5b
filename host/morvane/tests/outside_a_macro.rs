//! The facade outside a procedural macro, where `proc-macro2` stands in for the compiler (as
//! in the unit tests of a macro's own logic): trees, conversions, the derive and emission work
//! there too.

use morvane::{Diagnostic, FromMeta, Level, MetaItem};
use proc_macro2::TokenStream;
use quote::{quote, ToTokens};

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

#[test]
#[should_panic(expected = "`a::` was not a valid path")]
fn an_attribute_macro_name_that_is_not_a_path_stops() {
    let _ = Route::from_args("a::", quote!("get"));
}

#[test]
fn attribute_macro_arguments_convert() {
    assert_eq!(
        Route::from_args("route", quote!("get", rank = 1)).unwrap(),
        Route { method: "get".into(), rank: Some(1) }
    );
    assert_eq!(
        Route::from_args("a::route", TokenStream::new()).unwrap_err().to_string(),
        "missing expected parameter: `method`"
    );
    let item = MetaItem::from_args("a::route", quote!(x, y = 1)).unwrap();
    assert_eq!(item.to_token_stream().to_string(), "a :: route (x , y = 1)");
}

#[test]
fn diagnostics_print_and_are_errors() {
    let span = proc_macro2::Span::call_site();
    // Children in the plain line form, whether they have spans or not.
    let d = Diagnostic::spanned(span, Level::Error, "bad value")
        .span_note(span, "declared here")
        .child(Level::Help, "try `1`");
    assert_eq!(d.to_string(), "bad value\n= note: declared here\n= help: try `1`");
    let error: Box<dyn std::error::Error> = Box::new(d);
    assert!(error.source().is_none());
}

#[test]
fn compile_errors_read_back() {
    let span = proc_macro2::Span::call_site();
    let d = Diagnostic::spanned(span, Level::Error, "a").span_error(span, "b").child(Level::Help, "h");
    // Both positions of emission read back to the same diagnostic.
    for item in [true, false] {
        let back = Diagnostic::try_from(d.clone().emit_as_tokens(item, TokenStream::new())).unwrap();
        assert_eq!(back.to_string(), "a\n= error: b\n= help: h", "item position: {item}");
        assert_eq!(back.children()[0].spans().len(), 1);
        assert!(back.children()[1].spans().is_empty());
    }
    let other = quote!(compile_error!("x") fn f() {});
    assert_eq!(Diagnostic::try_from(other.clone()).unwrap_err().to_string(), other.to_string());
    assert!(Diagnostic::from_compile_errors(TokenStream::new()).is_none());
    let bare =
        Diagnostic::from_compile_errors(quote!(compile_error!["x"]; ::std::compile_error!("y"))).unwrap();
    assert_eq!(bare.to_string(), "x\n= error: y");
}
