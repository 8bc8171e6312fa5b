#!/usr/bin/env bash
# Checks the host crates' formatting and lints, builds them offline (from Debian's crate
# packages, see host/.cargo/config.toml) and runs their tests: the bridge's own tests, the
# facade's doctests, the run-pass tests of a procedural macro built with morvane, the
# compile-fail tests that compare rustc's errors with host/tests-fail, and the example
# (scripts/host-example.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A toolchain installed with rustup comes first: Debian's own rustc is older than the crates need.
if [[ -d $HOME/.cargo/bin ]]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
echo "== formatting and lints: cargo fmt --check, cargo clippy -D warnings"
# rustfmt and clippy come with the toolchain (rustup's default profile). Debian's packages of
# them are no stand-in: their clippy is built against Debian's older rustc, which cannot read
# what the newer one compiled, and rustup's own `cargo fmt` would still come first.
for tool in fmt clippy; do
  cargo "$tool" --version >/dev/null 2>&1 ||
    { echo "cargo $tool is missing from the toolchain: rustup component add ${tool/fmt/rustfmt}" >&2; exit 1; }
done
# The workspace, and the two crate sets kept out of it: the example (without the program that
# must not compile) and the compile-fail fixtures (formatting only, as they must not compile).
# A finding fails the run at its end, after the tests have run all the same.
lints=ok
(cd host && cargo fmt --check && cargo clippy --quiet --offline --workspace --all-targets -- -D warnings) ||
  lints=failed
# The workspace turns on the facade's feature `derive`; a crate that only reads attributes
# builds the facade without it.
(cd host && cargo clippy --quiet --offline -p morvane --all-targets -- -D warnings) || lints=failed
(cd host/example && cargo fmt --check &&
  CARGO_TARGET_DIR=../target cargo clippy --quiet --offline -p example-macros -p example-app --all-targets -- -D warnings) ||
  lints=failed
(cd host/tests-fail && cargo fmt --check) || lints=failed
# The example first, so that the test runners' summaries close the output.
echo "== the example"
bash scripts/host-example.sh
cd host
echo "== cargo test --workspace"
cargo test --workspace --offline
if [[ $lints != ok ]]; then echo "formatting or lints failed (see above)" >&2; exit 1; fi
