// The run-time errors of a derived `from_meta` reach the user of a macro built on it, at the
// source they blame. `Routed` reads `#[route(METHOD, path = "...", rank = N)]`.
use tests_macro::Routed;

#[derive(Routed)]
#[route(get, "/", path = "/")]
struct NoName;

#[derive(Routed)]
#[route(get, path = "/", bogus = 1)]
struct Unexpected;

#[derive(Routed)]
#[route(path = "/")]
struct KeyedFirst;

#[derive(Routed)]
#[route()]
struct NoMethod;

#[derive(Routed)]
#[route(get, path = "/", path = "/b")]
struct Duplicate;

#[derive(Routed)]
#[route(get)]
struct NoPath;

#[derive(Routed)]
#[route = "/"]
struct NotAList;

#[derive(Routed)]
#[route(get, path = "/", rank = "high")]
struct BadRank;

#[derive(Routed)]
#[route(get, path = "/")]
#[route(post, path = "/")]
struct TwoRoutes;

#[derive(Routed)]
struct NoRoute;

fn main() {}
