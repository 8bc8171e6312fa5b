// Every `#[meta(...)]` on a field that does not read as the naked flag.
use morvane::FromMeta;

#[derive(FromMeta)]
struct Twice {
    #[meta(naked)]
    #[meta(naked)]
    a: u8,
}

#[derive(FromMeta)]
struct Bare {
    #[meta]
    a: u8,
}

#[derive(FromMeta)]
struct KeyValue {
    #[meta = 1]
    a: u8,
}

#[derive(FromMeta)]
struct EmptyList {
    #[meta()]
    a: u8,
}

#[derive(FromMeta)]
struct OtherFirst {
    #[meta(other, naked)]
    a: u8,
}

#[derive(FromMeta)]
struct LiteralFirst {
    b: u8,
    #[meta(5)]
    a: u8,
}

#[derive(FromMeta)]
struct ListFirst {
    #[meta(x(1))]
    a: u8,
}

// Accepted: only the first item counts, and attributes of other names are not read.
#[derive(FromMeta)]
struct Fine {
    #[meta(naked, other)]
    #[allow(unused)]
    a: u8,
}

fn main() {}
