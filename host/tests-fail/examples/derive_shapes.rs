// Every shape the derive refuses: the error at the item's first token (or the generic
// parameter's), and the note at the derive that names it.
use morvane::FromMeta;

#[derive(FromMeta)]
struct Unit;

#[derive(FromMeta)]
struct Tuple(u8);

#[derive(FromMeta)]
enum Enum<T> {
    A(T),
}

#[derive(FromMeta)]
union Union {
    a: u8,
}

#[derive(FromMeta)]
struct Lifetime<'a, T> {
    x: &'a T,
}

#[derive(FromMeta)]
struct Type<T> {
    x: T,
}

#[derive(FromMeta)]
struct Const<const N: usize> {
    x: [u8; N],
}

/// A doc comment is the first token of the item the derive sees.
#[derive(Debug, morvane::FromMeta)]
pub(crate) enum Documented {
    A,
}

fn main() {}
