// Derives written with `morvane::derive` (tests-macro's `Describe` and `Report`): the shapes
// and generic parameters a derive refuses, faults in field attributes read by `FromMeta`, a
// validator's own error, and a callback that panics. Each error is at the user's source, with
// the note at the derive that names it.
use tests_macro::{Describe, Report};

#[derive(Describe)]
union Union {
    a: u8,
}

#[derive(Describe)]
struct Lifetime<'a> {
    x: &'a str,
}

#[derive(Describe)]
struct Const<T, const N: usize> {
    x: [T; N],
}

#[derive(Describe)]
struct WrongType {
    #[describe(rename = 1)]
    x: u8,
}

#[derive(Describe)]
enum Unknown {
    A {
        #[describe(bogus)]
        x: u8,
    },
}

#[derive(Describe)]
struct Twice(
    #[describe(skip)]
    #[describe(rename = "y")]
    u8,
);

#[derive(Report)]
#[report(fail = "no reports today")]
struct Refused;

#[derive(Report)]
struct Panics {
    ok: u8,
    #[doc = "panic"]
    boom: u8,
}

fn main() {}
