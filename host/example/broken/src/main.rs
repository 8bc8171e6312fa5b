//! Mistakes in attributes: rustc reports each where it was written.

use example_macros::{route, Show};

#[derive(Show)]
#[allow(dead_code)]
struct Item {
    #[show(rename = 3)]
    name: String,
}

#[route(get, "/items", rank = "high")]
fn items() -> &'static str {
    "[]"
}

fn main() {
    println!("{}", items());
}
