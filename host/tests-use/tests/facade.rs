//! The facade's meta items, conversions and diagnostics, run inside rustc on real attributes.
//! Spans are shown as the source text at them (see `tests-macro`).

use tests_macro::{attrs, convert, derived, emit, meta, meta_op, read_back};

#[test]
fn attributes_read_as_trees() {
    assert_eq!(
        meta!(#[attr(a, b = 2, "x", n::m(1,), ,)]),
        "`attr` list name=attr (list)\n\
         \x20 `a` path name=a (path)\n\
         \x20 `b` key/value name=b tokens=`2` (integer literal)\n\
         \x20 `\"x\"` tokens name=- tokens=`\"x\"` (string literal)\n\
         \x20 `n` list name=m (list)\n\
         \x20   `1` tokens name=- tokens=`1` (integer literal)\n\
         \x20 call site tokens name=- tokens=`` (tokens)\n"
    );
    assert_eq!(meta!(#[attr = "x"]), "`attr` key/value name=attr tokens=`\"x\"` (string literal)\n");
    // Every other word an item is described with.
    assert_eq!(
        meta!(#[attr(b"x", b'x', 'c', 1.5, c"x", k =)]).lines().skip(1).collect::<Vec<_>>(),
        [
            "  `b\"x\"` tokens name=- tokens=`b\"x\"` (byte string literal)",
            "  `b'x'` tokens name=- tokens=`b'x'` (byte literal)",
            "  `'c'` tokens name=- tokens=`'c'` (character literal)",
            "  `1.5` tokens name=- tokens=`1.5` (float literal)",
            "  `c\"x\"` tokens name=- tokens=`c\"x\"` (unknown literal)",
            "  `k` key/value name=k tokens=`` (key/value pair)",
        ]
    );
    assert_eq!(meta!(#[a::b]), "`a` path name=b (path)\n");
    assert_eq!(
        meta!(#[attr(-1, true, 1 2)]).lines().skip(1).collect::<Vec<_>>(),
        [
            "  `-` tokens name=- tokens=`- 1` (non-literal expression)",
            "  `true` tokens name=- tokens=`true` (boolean literal)",
            "  `1` tokens name=- tokens=`1 2` (tokens)",
        ]
    );
}

#[test]
fn syntax_errors_come_back_at_their_tokens() {
    assert_eq!(meta!(#[attr(x[1])]), "error: expected `,` @ `[1]`");
    // A value is read up to the first comma at its level, even one inside a closure.
    assert_eq!(meta!(#[attr = |a, b| a]), "error: unexpected token @ `,`");
}

#[test]
fn operations_on_items() {
    assert_eq!(meta_op!(path, #[attr(key = other::path)]), "other::path @ `other`");
    assert_eq!(meta_op!(path, #[attr(plain)]), "plain @ `plain`");
    assert_eq!(meta_op!(path, #[attr(x(1))]), "error: expected path, found list \"x\" @ `x`");
    assert_eq!(
        meta_op!(list, #[size = 4]),
        "error: expected list `#[size(..)]`, found integer literal \"size\" @ `size`"
    );
    assert_eq!(meta_op!(list, #[attr{a, b}]), "2 items");
    assert_eq!(
        meta_op!(expected, #[attr(naked)]),
        "expected string literal, found bare path \"naked\" @ `naked`"
    );
    assert_eq!(meta_op!(expected, #[attr(7)]), "expected string literal, found bare integer literal @ `7`");
    assert_eq!(meta_op!(print, #[attr(a,  b = 1 ,)]), "attr(a, b = 1,)");
}

#[test]
fn values_convert_or_name_what_was_expected() {
    let cases = [
        (convert!(String, #[a = "x\ty"]), "Ok(\"x\\ty\")"),
        (convert!(String, #[a = r#"r"aw"#]), "Ok(\"r\\\"aw\")"),
        (convert!(String, #[a]), "Err(expected string literal, found path `a` @ `a`)"),
        (convert!(String, #[a = 1]), "Err(expected string literal, found integer literal @ `1`)"),
        (convert!(String, #[a(x)]), "Err(expected string literal, found list `a(..)` @ `a`)"),
        (convert!(bool, #[flag]), "Ok(true)"),
        (convert!(bool, #[a = false]), "Ok(false)"),
        (convert!(bool, #[a = "no"]), "Err(expected boolean literal, found string literal @ `\"no\"`)"),
        (convert!(char, #[a = 'x']), "Ok('x')"),
        (convert!(char, #[a = '\u{1F600}']), "Ok('😀')"),
        (convert!(char, #[a = '\'']), "Ok('\\'')"),
        (convert!(char, #[a = '"']), "Ok('\"')"),
        (convert!(char, #[a = "x"]), "Err(expected character literal, found string literal @ `\"x\"`)"),
        (convert!(u8, #[a = 255]), "Ok(255)"),
        (convert!(u8, #[a = 0x_f_f]), "Ok(255)"),
        (convert!(u8, #[a = 0b1010u8]), "Ok(10)"),
        (convert!(u8, #[a = 256]), "Err(integer literal out of range for `u8` @ `256`)"),
        (convert!(u8, #[a = 5u16]), "Err(mismatched literal suffix: expected `u8`, found `u16` @ `5u16`)"),
        (
            convert!(u8, #[a = -1]),
            "Err(expected integer literal for `u8`, found `-1`: `u8` cannot be negative @ `-`)",
        ),
        (convert!(u8, #[a = 1.0]), "Err(expected integer literal for `u8`, found float literal @ `1.0`)"),
        (convert!(i8, #[a = -128]), "Ok(-128)"),
        (convert!(i8, #[a = 128]), "Err(integer literal out of range for `i8` @ `128`)"),
        (convert!(i8, #[a = -129]), "Err(integer literal out of range for `i8` @ `-`)"),
        (convert!(i64, #[a = -0]), "Ok(0)"),
        (
            convert!(u128, #[a = 340282366920938463463374607431768211455]),
            "Ok(340282366920938463463374607431768211455)",
        ),
        // Past 128 bits it is still an integer, one out of range.
        (
            convert!(u128, #[a = 340282366920938463463374607431768211456]),
            "Err(integer literal out of range for `u128` @ `340282366920938463463374607431768211456`)",
        ),
        (
            convert!(u64, #[a = 18446744073709551616]),
            "Err(integer literal out of range for `u64` @ `18446744073709551616`)",
        ),
        (
            convert!(i128, #[a = -170141183460469231731687303715884105728]),
            "Ok(-170141183460469231731687303715884105728)",
        ),
        (convert!(usize, #[a = 1_000_000]), "Ok(1000000)"),
        (convert!(f32, #[a = 1.5]), "Ok(1.5)"),
        (convert!(f32, #[a = 1e40]), "Err(float literal out of range for `f32` @ `1e40`)"),
        (convert!(f64, #[a = 2]), "Ok(2.0)"),
        (convert!(f64, #[a = -0.25e1f64]), "Ok(-2.5)"),
        (convert!(f64, #[a = 1.]), "Ok(1.0)"),
        (convert!(f64, #[a = 1f32]), "Err(mismatched literal suffix: expected `f64`, found `f32` @ `1f32`)"),
        (convert!(f64, #[a = "1"]), "Err(expected float literal for `f64`, found string literal @ `\"1\"`)"),
        (convert!(Ident, #[a = b]), "Ok(b)"),
        (convert!(Ident, #[a = b::c]), "Err(expected identifier, found path `b::c` @ `b`)"),
        // A value is read whole as a path of identifiers, or refused where it stops being one.
        (convert!(FirstIdent, #[a(name = x<T>)]), "Err(failed to parse path: unexpected token @ `<`)"),
        (convert!(FirstIdent, #[a(name = x())]), "Err(failed to parse path: unexpected token @ `()`)"),
        (convert!(FirstIdent, #[a(name = x::<u8>)]), "Err(failed to parse path: expected identifier @ `<`)"),
        (convert!(FirstIdent, #[a(name = x)]), "Ok(x)"),
        (
            convert!(FirstPath, #[a(p = std::vec::Vec<u8>)]),
            "Err(failed to parse path: unexpected token @ `<`)",
        ),
        (convert!(FirstPath, #[a(p = ::std::vec::Vec)]), "Ok(::std::vec::Vec @ `:`)"),
        (convert!(Path, #[a = b::c]), "Ok(b::c @ `b`)"),
        (convert!(Path, #[a = "x"]), "Err(failed to parse path: expected identifier @ `\"x\"`)"),
        (convert!(Option, #[a = 3]), "Ok(Some(3))"),
        (convert!(MetaItem, #[a(b, c)]), "Ok(a(b, c) @ `a`)"),
        // Errors are at the value and name the type; the key is not the value.
        (
            convert!(u32, #[rank = "high"]),
            "Err(expected integer literal for `u32`, found string literal @ `\"high\"`)",
        ),
        (convert!(u32, #[rank = 4294967296]), "Err(integer literal out of range for `u32` @ `4294967296`)"),
        (
            convert!(u32, #[rank = -1]),
            "Err(expected integer literal for `u32`, found `-1`: `u32` cannot be negative @ `-`)",
        ),
        (
            convert!(u32, #[rank = high]),
            "Err(expected integer literal for `u32`, found path `high` @ `high`)",
        ),
        (convert!(u32, #[rank]), "Err(expected integer literal for `u32`, found path `rank` @ `rank`)"),
        (
            convert!(u32, #[rank(1)]),
            "Err(expected integer literal for `u32`, found list `rank(..)` @ `rank`)",
        ),
        (convert!(u32, #[rank = 1 + 1]), "Err(expected integer literal for `u32`, found expression @ `1`)"),
        (convert!(String, #[format = fmt(a, b)]), "Err(expected string literal, found expression @ `fmt`)"),
        (convert!(bool, #[a = 1]), "Err(expected boolean literal, found integer literal @ `1`)"),
        (convert!(f32, #[a = "x"]), "Err(expected float literal for `f32`, found string literal @ `\"x\"`)"),
        (convert!(f32, #[a = 1e-50]), "Ok(0.0)"),
        (convert!(f32, #[a = -1e-50]), "Ok(-0.0)"),
        (convert!(f64, #[a = 1e-400]), "Ok(0.0)"),
        (convert!(f32, #[a = 1e-40]), "Ok(1e-40)"),
        (convert!(f64, #[a = 1e400]), "Err(float literal out of range for `f64` @ `1e400`)"),
        (convert!(f64, #[a = 340282366920938463463374607431768211456]), "Ok(3.402823669209385e38)"),
        (
            convert!(u128, #[a = 340282366920938463463374607431768211456u128]),
            "Err(integer literal out of range for `u128` @ `340282366920938463463374607431768211456u128`)",
        ),
        (convert!(i8, #[a = 1u7]), "Err(expected integer literal for `i8`, found literal @ `1u7`)"),
    ];
    let mut wrong = Vec::new();
    for (got, expected) in &cases {
        if got != expected {
            wrong.push(format!("got {got:?}, expected {expected:?}"));
        }
    }
    assert!(wrong.is_empty(), "{}", wrong.join("\n"));
}

macro_rules! literal_expr {
    ($e:expr) => {
        convert!(Literal, #[n = $e])
    };
}

#[test]
fn lists_spanned_values_literals_and_tokens_convert() {
    // An absent list is empty, as an absent `Option` is `None`.
    assert_eq!(derived!(Collected, #[attr()]), "Ok(Collected { paths: [], default: None, text: None })");
    assert_eq!(
        derived!(Collected, #[attr(paths(a), text = 'c')]).replace(char::is_whitespace, ""),
        "Ok(Collected{paths:[Path(a)],default:None,text:Some(Literal{kind:Char,symbol:\"c\",suffix:None})})"
    );
    assert_eq!(derived!(Collected, #[attr(default = )]), "Err(expected value, found no value @ `=`)");
    let cases = [
        (convert!(VecPath, #[paths(a, b::c, ::d)]), "Ok([a @ `a`, b::c @ `b`, ::d @ `:`])"),
        (convert!(VecPath, #[paths()]), "Ok([])"),
        // Each element through its own conversion, in order; the first failure is the error.
        (convert!(VecU8, #[a(1, 2, 3)]), "Ok([1, 2, 3])"),
        (
            convert!(VecU8, #[a(1, "x", y)]),
            "Err(expected integer literal for `u8`, found string literal @ `\"x\"`)",
        ),
        (convert!(VecU8, #[a = 1]), "Err(expected list `#[a(..)]`, found integer literal \"a\" @ `a`)"),
        // An element is a value: one that carries a key is an error at it, not read as its value.
        (
            convert!(VecIdent, #[guards(auth, admin = root)]),
            "Err(unexpected key `admin` in a list of values @ `admin`)",
        ),
        (convert!(VecString, #[tags("a", b = "x")]), "Err(unexpected key `b` in a list of values @ `b`)"),
        (convert!(VecTokens, #[t(1 + x, k = 2)]), "Err(unexpected key `k` in a list of values @ `k`)"),
        (convert!(VecSpanned, #[s(1, k = 2)]), "Err(unexpected key `k` in a list of values @ `k`)"),
        (convert!(VecIdent, #[guards(auth, admin)]), "Ok([auth, admin])"),
        // Items taken whole keep their keys.
        (convert!(VecMeta, #[m(a, k = 2, l(x))]), "Ok([a @ `a`, k = 2 @ `k`, l(x) @ `l`])"),
        // The span of what the value was read from: a key/value pair's value, a flag's name.
        (convert!(Spanned, #[rank = 7]), "Ok(7 @ `7`)"),
        (convert!(SpannedFlag, #[skip]), "Ok(true @ `skip`)"),
        (
            convert!(Spanned, #[rank = "7"]),
            "Err(expected integer literal for `u8`, found string literal @ `\"7\"`)",
        ),
        (convert!(Literal, #[text = "a\tb"]), "Ok(\"a\\tb\" @ `\"a\\tb\"`)"),
        (convert!(Literal, #[n = 1u8]), "Ok(1u8 @ `1u8`)"),
        // A literal passed on by `macro_rules!` as an expression, in a group without delimiters.
        (literal_expr!("x"), "Ok(\"x\" @ `\"x\"`)"),
        (convert!(Literal, #[n = -1]), "Err(expected literal, found expression @ `-`)"),
        (convert!(Literal, #[n = x]), "Err(expected literal, found path `x` @ `x`)"),
        (convert!(Literal, #[n]), "Err(expected literal, found path `n` @ `n`)"),
        (
            convert!(Tokens, #[default = some::expr(1, 2)]),
            "Ok(`some :: expr(1, 2)` @ `some` `:` `:` `expr` `(1, 2)`)",
        ),
        (convert!(Tokens, #[flag]), "Ok(`flag` @ `flag`)"),
        (convert!(Tokens, #[f(x, y)]), "Ok(`f(x, y)` @ `f` `(x, y)`)"),
    ];
    for (got, expected) in cases {
        assert_eq!(got, expected);
    }
}

#[test]
fn attributes_are_selected_by_name() {
    // Other names, paths of more segments and other kinds of attribute are skipped.
    assert_eq!(attrs!(all, "n", #[n = 1] #[m = 2] #[x::n = 3] #[n = 4] #[doc = "n"]), "Ok([1, 4])");
    assert_eq!(attrs!(all, "n", #[m = 1]), "Ok([])");
    assert_eq!(attrs!(all_opt, "n", #[m = 1]), "Ok([None])");
    // The fallback of `Option<u8>` is `Some(None)`: one attribute that is absent.
    assert_eq!(attrs!(one_opt, "n", #[m = 1]), "Ok(Some(None))");
    assert_eq!(attrs!(one, "n", #[n = 7]), "Ok(Some(7))");
    assert_eq!(attrs!(all, "x::n", #[n = 1] #[x::n = 3]), "Ok([3])");
    assert_eq!(attrs!(all, "::n", #[n = 1] #[::n = 3]), "Ok([3])");
    // The first failure, in order: a conversion before a later syntax error.
    assert_eq!(
        attrs!(all, "n", #[n = "a"] #[n(x[1])]),
        "Err(expected integer literal for `u8`, found string literal @ `\"a\"`)"
    );
    assert_eq!(attrs!(all, "n", #[n = 1] #[n(x[1])]), "Err(expected `,` @ `[1]`)");
    // Trees read in one answer keep their own tokens: a token that repeats one of an earlier
    // tree is still the later tree's own.
    assert_eq!(
        attrs!(meta, "m", #[m(x, a = "s")] #[m(y, y)] #[m(b = "t", c = "t")]),
        "Ok(m(x, a = \"s\") [x=- a=\"s\"]; m(y, y) [y=- y=-]; m(b = \"t\", c = \"t\") [b=\"t\" c=\"t\"])"
    );
    // A second attribute is reported at its `#` before anything converts.
    assert_eq!(
        attrs!(one, "n", #[n = "a"] #[m] #[n(x[1])] #[n]),
        "Err(duplicate invocation of `n` attribute @ `#`)"
    );
}

#[test]
fn diagnostics_emit_as_compile_errors() {
    // The child without a span is folded into the message as a line of its own.
    let squeeze = |s: &str| s.split_whitespace().collect::<String>();
    let item = squeeze(emit!(item x));
    assert!(item.starts_with("::core::compile_error!{\"top\\n"), "{item}");
    // Plain, as the compiler shows it: no escape sequences.
    assert!(item.ends_with("\\n=help:folded\"}"), "{item}");
    let expr = squeeze(emit!(expr x));
    assert!(expr.starts_with("{::core::compile_error!{\"top") && expr.ends_with("\"};}"), "{expr}");
}

#[test]
fn compile_errors_read_back_with_their_spans_and_lines() {
    // Each invocation is a message at its own span; the first is the diagnostic.
    assert_eq!(read_back!(x(y)), "error unexpected `x` @ `x`; error unexpected `(y)` @ `(y)`");
    // Lines in the form emission writes carry levels back; a joined line is a child without a
    // span, and a plain line after the first is an error at the same span.
    assert_eq!(
        read_back!("first\n= help: h\nplain" "[warning] w"),
        "error first @ `\"first\\n= help: h\\nplain\"`; help h @ ; \
         error plain @ `\"first\\n= help: h\\nplain\"`; warning w @ `\"[warning] w\"`"
    );
}

#[test]
fn levels_read_from_text_by_containment() {
    use morvane::{Level, ParseLevelError};
    let cases = [
        ("warning", Ok(Level::Warning)),
        ("xerrorx", Ok(Level::Error)),
        ("errors and warnings", Ok(Level::Error)),
        ("a help note", Ok(Level::Note)),
        ("\x1b[1;32mnote\x1b[0m", Ok(Level::Note)),
        ("Error", Err(ParseLevelError)),
        ("", Err(ParseLevelError)),
    ];
    for (text, level) in cases {
        assert_eq!(text.parse::<Level>(), level, "{text:?}");
    }
    assert_eq!(format!("[{:>7}]", Level::Note), "[   note]");
    assert_eq!(format!("{:?}", Level::Help), "Help");
    assert_eq!(ParseLevelError.to_string(), "no level word (error, warning, note or help) in the text");
}
