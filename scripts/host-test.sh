#!/usr/bin/env bash
# Builds the host crates offline (from Debian's crate packages, see host/.cargo/config.toml) and
# runs their tests: the bridge's own tests, the run-pass tests of a procedural macro built with
# morvane, the compile-fail tests that compare rustc's errors with host/tests-fail, and the
# example (scripts/host-example.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A toolchain installed with rustup comes first: Debian's own rustc is older than the crates need.
if [[ -d $HOME/.cargo/bin ]]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
# The example first, so that the test runners' summaries close the output.
echo "== the example"
bash scripts/host-example.sh
cd host
echo "== cargo test --workspace"
cargo test --workspace --offline
