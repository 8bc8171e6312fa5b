// Structs that `macro_rules!` writes, with names and attributes from its call: where the
// derive writes its own names beside the user's tokens, those names resolve at the call site,
// and its errors still point at the user's tokens, wherever they were written.
use morvane::FromMeta;

macro_rules! with_field {
    ($name:ident, $field:ident, $arg:ident) => {
        #[derive(FromMeta)]
        struct $name {
            #[meta($arg)]
            $field: u8,
        }
    };
}

with_field!(Fine, a, naked);
with_field!(Wrong, b, nope);

fn main() {
    let _ = <Fine as FromMeta>::from_meta;
}
