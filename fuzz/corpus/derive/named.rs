#[meta(rename_all = "snake_case")]
struct Route { #[meta(default)] rank: u8, name: String, method: Option<Method>, tags: Vec<String> }