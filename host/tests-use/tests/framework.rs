//! Derives written with `morvane::derive`, expanded by rustc and run: what they generate for
//! structs, enums and generics, and the field attributes they read.

use tests_macro::Describe;
use tests_use::Describe as _;

#[derive(Describe)]
struct Point<T> {
    x: T,
    #[describe(rename = "height")]
    y: T,
    #[describe(skip)]
    #[allow(dead_code)]
    cache: u8,
}

#[derive(Describe)]
struct Pair(u8, &'static str);

#[derive(Describe)]
struct Unit;

#[derive(Describe)]
enum Shape<T> {
    Circle(T),
    Rect {
        w: T,
        #[describe(rename = "height")]
        h: T,
    },
    Empty,
}

#[test]
fn structs_describe_their_fields() {
    assert_eq!(Point { x: 1, y: 2, cache: 0 }.describe(), ["x: 1", "height: 2"]);
    assert_eq!(Point { x: "a", y: "b", cache: 0 }.describe(), ["x: \"a\"", "height: \"b\""]);
    assert_eq!(Pair(7, "z").describe(), ["0: 7", "1: \"z\""]);
    assert!(Unit.describe().is_empty());
}

#[test]
fn enums_describe_the_fields_of_their_variant() {
    assert_eq!(Shape::Circle(1.5).describe(), ["0: 1.5"]);
    assert_eq!(Shape::Rect { w: 2, h: 3 }.describe(), ["w: 2", "height: 3"]);
    assert!(Shape::<u8>::Empty.describe().is_empty());
}

// A field named by the caller of a `macro_rules!` macro whose expansion derives: the pattern
// of the default enum mapping and the field's `match_ident` are the same name.
macro_rules! made_enum {
    ($name:ident, $field:ident, $ty:ty) => {
        #[derive(Describe)]
        enum $name {
            Named { $field: $ty },
            Unnamed($ty),
        }
    };
}
made_enum!(Made, side, u8);

#[test]
fn fields_named_by_a_macro_caller_bind() {
    assert_eq!(Made::Named { side: 4 }.describe(), ["side: 4"]);
    assert_eq!(Made::Unnamed(5).describe(), ["0: 5"]);
}
