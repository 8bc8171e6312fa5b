//! The facade's meta items and conversions, run inside rustc on real attributes.

use tests_macro::{convert, meta, meta_op};

#[test]
fn attributes_read_as_trees() {
    assert_eq!(
        meta!(#[attr(a, b = 2, "x", n::m(1,))]),
        "10:14 list name=attr (list)\n\
         10:19 path name=a (path)\n\
         10:22 key/value name=b tokens=`2` (integer literal)\n\
         10:29 tokens name=- tokens=`\"x\"` (string literal)\n\
         10:34 list name=m (list)\n\
         \x20 10:39 tokens name=- tokens=`1` (integer literal)\n"
    );
}
