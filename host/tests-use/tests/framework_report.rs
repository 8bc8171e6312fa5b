//! A derive written with `morvane::derive` that reports what each level saw (tests-macro's
//! `Report`): the views as they print, the spans of their parts, the patterns and groups they
//! make, the defaults reached from callbacks, and the generator's other settings.

#![allow(dead_code)]

use tests_macro::Report;

#[derive(Report)]
pub struct Named {
    #[doc = "first"]
    pub first: u8,
    second: (u16, char),
}

#[derive(Report)]
struct Tuple(u8, pub String);

#[derive(Report)]
struct Unit;

#[derive(Report)]
enum Shapes {
    Circle(f32),
    Rect { w: u8, h: u8 },
    Empty,
}

#[derive(Report)]
struct Scan<'a, T: Copy = u8>
where
    T: Default,
{
    text: &'a str,
    value: T,
}

/// Whitespace as one space, as the compiler's printing of tokens breaks lines as it likes.
fn flat(text: &str) -> String {
    text.split_whitespace().collect::<Vec<_>>().join(" ")
}

// Each level prints its view as written, and the spans of a field's binding and first token
// are its first attribute or keyword; a struct's fields surround at their written group.
#[test]
fn structs_are_seen_as_written() {
    assert_eq!(
        Named::LINES,
        [
            "input pub struct Named { #[doc = \"first\"] pub first : u8, second : (u16, char), }",
            "fields { #[doc = \"first\"] pub first : u8, second : (u16, char), } Named of Named: 2 fields, pattern { first : __first, second : __second }, surround { a, b } at `{\n    #[doc = \"first\"]\n    pub first: u8,\n    second: (u16, char),\n}`",
            "field #[doc = \"first\"] pub first : u8 #0 `u8` binds __first at `#` (first token `#`), nested \"\"",
            "field second : (u16, char) #1 `(u16, char)` binds __second at `second` (first token `second`), nested \"\"",
        ]
    );
    assert_eq!(
        Tuple::LINES,
        [
            "input struct Tuple(u8, pub String);",
            "fields (u8, pub String) Unnamed of Tuple: 2 fields, pattern (__0, __1), surround (a, b) at `(u8, pub String)`",
            "field u8 #0 `u8` binds __0 at `u8` (first token `u8`), nested \"\"",
            "field pub String #1 `String` binds __1 at `pub` (first token `pub`), nested \"\"",
        ]
    );
    // Unit fields print as `()` (at the item), have no pattern and surround nothing.
    assert_eq!(
        Unit::LINES,
        ["input struct Unit;", "fields () Unit of Unit: 0 fields, pattern , surround  at call site"]
    );
    assert_eq!(Unit::OUTER_BODY, "{}");
}

// A variant callback that falls back on its default reaches the fields callback, and the
// enum's default matches on `self` with each variant's pattern.
#[test]
fn enums_reach_each_variant_and_its_fields() {
    assert_eq!(
        Shapes::LINES,
        [
            "input enum Shapes { Circle(f32), Rect { w : u8, h : u8 }, Empty, }",
            "variant Circle(f32) #0 of Shapes",
            "fields (f32) Unnamed of Circle: 1 fields, pattern (__0), surround (a, b) at `(f32)`",
            "field f32 #0 `f32` binds __0 at `f32` (first token `f32`), nested \"\"",
            "variant Rect { w : u8, h : u8 } #1 of Shapes",
            "fields { w : u8, h : u8 } Named of Rect: 2 fields, pattern { w : __w, h : __h }, surround { a, b } at `{ w: u8, h: u8 }`",
            "field w : u8 #0 `u8` binds __w at `w` (first token `w`), nested \"\"",
            "field h : u8 #1 `u8` binds __h at `h` (first token `h`), nested \"\"",
            "variant Empty #2 of Shapes",
            "fields () Unit of Empty: 0 fields, pattern , surround  at call site",
        ]
    );
    assert_eq!(
        flat(Shapes::OUTER_BODY),
        "match self { Shapes :: Circle(__0) => { { 0usize, } }, Shapes :: Rect { w : __w, h : __h } => \
         { { 0usize, 1usize, } }, Shapes :: Empty => { {} } }"
    );
}

// The generator's header: the template's lifetime replaces the item's first one, defaults are
// dropped, the type bound mapper's predicates follow the written where clause; the outer mapper
// comes first in the block, and `GenericsExt` changed only its own copy of the generics.
#[test]
fn generics_are_merged_renamed_and_bounded() {
    assert_eq!(
        Scan::<u8>::LINES,
        [
            "input struct Scan < 'a, T : Copy = u8 > where T : Default,\n{ text : & 'a str, value : T, }",
            "fields { text : & 'a str, value : T, } Named of Scan: 2 fields, pattern { text : __text, value : __value }, surround { a, b } at `{\n    text: &'a str,\n    value: T,\n}`",
            "field text : & 'a str #0 `& 'a str` binds __text at `text` (first token `text`), nested \"\"",
            "field value : T #1 `T` binds __value at `value` (first token `value`), nested \"\"",
        ]
    );
    let output = flat(Scan::<u8>::OUTPUT);
    assert!(
        output.starts_with("#[allow(non_snake_case)] const _ : () = { impl < 'a, T : Copy > Scan < 'a, T >"),
        "{output}"
    );
    assert!(
        output.contains(
            "impl < 'x, T : Copy > :: tests_use :: Report < 'x > for Scan < 'x, T > where T : Default, T : :: core :: fmt :: Debug,"
        ),
        "{output}"
    );
    assert_eq!(
        Scan::<u8>::GENERICS,
        "Scan written < 'a, T : Copy = u8 > where Some(\"where T : Default,\"); for an impl: < 'Renamed, T : Copy > | < 'Renamed, T > | where T : Default, u8 : Copy"
    );
    assert_eq!(Named::GENERICS, "Named written  where None; for an impl:  |  | where u8 : Copy");
    assert_eq!(Named::OUTER_BODY, "{ 0usize, 1usize, }");
}
