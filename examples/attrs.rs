//! Attribute structs, as a macro author writes them: `morvane expand` shows what the
//! `FromMeta` derive makes of each.

/// `#[route(get, "/items", rank = 2)]`: a method and a path by position, then keyed options.
#[derive(Debug, FromMeta)]
pub struct Route {
    #[meta(naked)]
    method: String,
    #[meta(naked)]
    path: String,
    rank: Option<i64>,
}

/// A tuple struct cannot be read from an attribute: the derive says so at the item.
#[derive(FromMeta)]
pub struct Rank(i64);
