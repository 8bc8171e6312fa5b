// A programming error of a macro's author (an attribute name that is not a path) stops the
// macro with the engine's message.
#[derive(tests_macro::BadName)]
struct S;

fn main() {}
