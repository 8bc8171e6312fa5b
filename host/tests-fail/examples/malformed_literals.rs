// rustc reports a malformed literal itself and still hands it to the macro: the macro's own
// errors stand beside rustc's, and nothing panics.
include!("malformed_literals.items");

fn main() {}
