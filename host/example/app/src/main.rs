//! Handlers with checked `#[route]` attributes.

use example_macros::route;

#[route(get, "/hello/<name>", rank = 2)]
fn hello(name: &str) -> String {
    format!("Hello, {name}!")
}

#[route(post, "/upload", format = "json")]
fn upload(body: &str) -> String {
    format!("stored {} bytes", body.len())
}

fn main() {
    for ((method, path, rank, format), reply) in
        [(HELLO_ROUTE, hello("world")), (UPLOAD_ROUTE, upload("{\"a\": 1}"))]
    {
        println!("{method:<5} {path:<14} rank {rank}  format {format:<4} -> {reply}");
    }
}
