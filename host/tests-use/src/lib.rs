//! Uses the test macros of `tests-macro`; the tests are under `tests/`.

/// What `#[derive(Describe)]` implements.
pub trait Describe {
    /// Each field's name and value.
    fn describe(&self) -> Vec<String>;
}
