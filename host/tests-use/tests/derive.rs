//! `#[derive(FromMeta)]` expands through the engine inside rustc.

#[allow(dead_code)]
#[derive(morvane::FromMeta)]
struct Empty {}

#[test]
fn the_derive_is_reachable() {}
