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

#[derive(Routed)]
#[route(get, path = "/", rank = -1)]
struct NegativeRank;

// Values that a `macro_rules!` macro passes on; the second call's rank is out of range, and
// is reported where the macro was given it.
macro_rules! routed {
    ($name:ident, $path:literal, $rank:expr) => {
        #[derive(Routed)]
        #[route(get, path = $path, rank = $rank)]
        struct $name;
    };
}
routed!(Forwarded, "/f", 3);
routed!(ForwardedBad, "/f", 300);

// A key that is a keyword names no parameter of the attribute: it reads as a key all the same.
#[derive(Routed)]
#[route(get, path = "/", type = 1)]
struct KeywordKey;

fn main() {}
