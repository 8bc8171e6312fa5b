//! Uses the test macros of `tests-macro`; the tests are under `tests/`.
