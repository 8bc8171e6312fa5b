//! The derive in an edition-2015 crate, where `async`, `await`, `dyn` and `try` are
//! identifiers: fields so named are read by their names.

extern crate morvane;

use morvane::FromMeta;

#[derive(FromMeta, Debug, PartialEq)]
pub struct K {
    async: u8,
    await: u8,
    dyn: u8,
    try: Option<u8>,
}

#[cfg(test)]
mod tests {
    use super::K;
    use morvane::{FromMeta, MetaItem};

    fn read(attr: &str) -> Result<K, String> {
        let item = MetaItem::from_tokens(attr.parse().unwrap()).unwrap();
        K::from_meta(&item).map_err(|d| d.to_string())
    }

    #[test]
    fn words_later_editions_reserve_are_fields() {
        let k = read("k(async = 1, await = 2, dyn = 3, try = 4)").unwrap();
        assert_eq!(k, K { async: 1, await: 2, dyn: 3, try: Some(4) });
        assert_eq!(read("k(dyn = 3, await = 2, async = 1)").unwrap().try, None);
        assert_eq!(
            read("k(async = 1, dyn = 3)").unwrap_err(),
            "missing required attribute parameter: `await`"
        );
    }
}
