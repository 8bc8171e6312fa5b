//! Handlers with checked `#[route]` attributes, and values shown by `#[derive(Show)]`.

use example_macros::{route, Show};

#[derive(Show)]
struct Reply<T> {
    status: u16,
    #[show(rename = "content")]
    body: T,
    #[show(skip)]
    #[allow(dead_code)]
    cache_key: u64,
}

#[derive(Show)]
enum Event<T> {
    Request(String, u16),
    Done {
        reply: T,
        #[show(rename = "ms")]
        took_ms: u32,
    },
    Idle,
}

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
    println!("{}", Reply { status: 200, body: hello("world"), cache_key: 7 });
    for event in [
        Event::Request("/hello/world".into(), 80),
        Event::Done { reply: upload("x"), took_ms: 3 },
        Event::Idle,
    ] {
        println!("{event}");
    }
}
