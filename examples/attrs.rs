//! An attribute struct, as a macro author writes one.

/// Where a route is mounted and how it ranks.
#[derive(Debug, FromMeta)]
pub struct Route {
    #[meta(naked)]
    method: String,
    rank: Option<i64>,
    path: String,
}
