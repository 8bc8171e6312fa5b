//! Uses the test macros of `tests-macro`; the tests are under `tests/`.

/// What `#[derive(Describe)]` implements.
pub trait Describe {
    /// Each field's name and value.
    fn describe(&self) -> Vec<String>;
}

/// What `#[derive(Report)]` implements, for a lifetime `'x` that the derive renames the item's
/// first lifetime to.
pub trait Report<'x> {
    /// Does nothing: the derive's body names every field's binding.
    fn report(&self);
}
