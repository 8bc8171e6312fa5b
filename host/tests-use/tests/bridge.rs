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

// Deeper than any native recursion over tokens could go on rustc's macro stack, yet within what
// rustc itself accepts: both walks of the wire and the facade's reading keep their own stacks.
#[test]
fn a_stream_nested_10000_deep_crosses_and_reads_as_a_meta_item() {
    let report = tests_macro::nested!(10000);
    assert!(report.starts_with("10000; "), "{report}");
}

#[test]
fn the_derives_reader_refuses_corrupt_answers_without_a_panic() {
    let report = tests_macro::corrupt_answers! {
        pub struct S {
            #[meta(naked)]
            a: Option<String>,
            r#type: u32,
            café: [u8; 4],
        }
    };
    let counts: Vec<usize> =
        report.split(", ").map(|part| part.rsplit(' ').next().unwrap().parse().unwrap()).collect();
    assert!(counts[0] == 0 && counts[1] > 1000 && counts[2] > 0, "{report}");
}
