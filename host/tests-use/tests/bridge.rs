//! Tokens and spans cross the bridge to the engine and back unchanged.

use tests_macro::{echo, round_trip};

#[test]
fn every_kind_of_token_comes_back_with_its_span() {
    assert_eq!(round_trip!(a r#type 'l _ self), "");
    assert_eq!(round_trip!(>>= .. ; @ :: # ! $ ~ ? - &&), "");
    assert_eq!(round_trip!(1 2u8 0x1f 1.5e3f64 'c' b'b' "s" r#"raw"# b"bytes" c"c" "suffix"xyz), "");
    assert_eq!(round_trip!(( a [ b { c } ] ) {} [] ()), "");
    assert_eq!(
        round_trip!(
            /// doc
            #[attr(x = 1)]
            struct S;
        ),
        ""
    );
    assert_eq!(round_trip!(), "");
}

// The copy is real code: rustc accepts the engine's identifiers, literals and groups.
echo! {
    fn r#match(x: u8) -> &'static str {
        match x { 0..=9 => "digit", _ if x >= b'a' => "letter", _ => r"other" }
    }
}

#[test]
fn the_copy_compiles_and_runs() {
    assert_eq!(r#match(3), "digit");
    assert_eq!(r#match(b'q'), "letter");
    assert_eq!(r#match(b'-'), "other");
}
