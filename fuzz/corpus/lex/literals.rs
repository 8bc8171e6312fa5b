let s = ("a\n\u{1F600}", b"\xff", c"nul", r##"raw "# here"##, br#"x"#, cr"y");
let n = (0x_FF_u8, 0o17, 0b1010_i64, 1_000, 1e-3_f32, 2.5E+7, 1.foo(), x.0.1, 1..2, 3.);
let c = ('a', '\'', b'\\', '\u{10FFFF}');