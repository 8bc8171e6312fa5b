// An attribute macro reads its arguments with `FromMeta::from_args`: each fault in them is
// reported at the user's tokens, and a parameter that is missing at the attribute itself.
use tests_macro::routed;

#[routed(path = "/")]
struct KeyedFirst;

#[routed]
struct NoArguments;

#[routed(get)]
struct NoPath;

#[routed(get, path = "/", rank = "high")]
struct BadRank;

#[routed(get, x[1])]
struct SyntaxError;

#[routed(get, path = "/", bogus = 1)]
struct Unexpected;

// A fault the macro finds later, at the value's span kept by `SpannedValue`.
#[routed(get, path = "/", rank = 10)]
struct RankTooHigh;

fn main() {}
