#!/usr/bin/env bash
# Builds and runs the example: an attribute macro and a derive written with morvane alone
# (host/example/macros), a program whose `#[route(...)]` attributes it checks and whose values
# `#[derive(Show)]` shows (host/example/app), and a program with a mistake in an attribute of
# each (host/example/broken), whose compile errors show where they land.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [[ -d $HOME/.cargo/bin ]]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
cd host/example
export CARGO_TARGET_DIR=../target  # shares the engine's build with the host tests

echo "== a program whose attributes read: cargo run -p example-app"
cargo run --quiet --offline -p example-app

echo
echo "== a program with a wrong attribute: cargo build -p example-broken (fails, as it should)"
if cargo build --quiet --offline -p example-broken 2>&1; then
  echo "example-broken compiled, but its attribute is wrong" >&2
  exit 1
fi
