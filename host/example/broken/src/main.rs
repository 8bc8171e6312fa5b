//! A mistake in an attribute: rustc reports it where it was written.

use example_macros::route;

#[route(get, "/items", rank = "high")]
fn items() -> &'static str {
    "[]"
}

fn main() {
    println!("{}", items());
}
