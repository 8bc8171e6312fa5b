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
# The workspace, and the two crate sets kept out of it: the example (without the program that
# must not compile) and the compile-fail fixtures (formatting only, as they must not compile).
(cd host && cargo fmt --check && cargo clippy --quiet --offline --workspace --all-targets -- -D warnings)
(cd host/example && cargo fmt --check &&
  CARGO_TARGET_DIR=../target cargo clippy --quiet --offline -p example-macros -p example-app --all-targets -- -D warnings)
(cd host/tests-fail && cargo fmt --check)
# The example first, so that the test runners' summaries close the output.
echo "== the example"
bash scripts/host-example.sh
cd host
echo "== cargo test --workspace"
cargo test --workspace --offline
