fn f<'a, 'b: 'a>(x: &'a str) -> &'b str { 'outer: loop { break 'outer; } }
impl<'static> r#type for r#dyn {}