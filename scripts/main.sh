#!/usr/bin/env bash
# The main job, in three stages, each under a heading: the engine and its `morvane` tool built;
# `morvane expand` on the project's example file, one struct of which the derive refuses on
# purpose; then the example crate (an attribute macro written with morvane) built and run
# through rustc. `MORVANE_JOBS` caps the parallel jobs (default: every core), as in test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${MORVANE_JOBS:-$(nproc)}
export CARGO_BUILD_JOBS=$jobs

echo "== the engine and the morvane tool: build/release ($jobs jobs)"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF >/dev/null
ninja -C build/release -j "$jobs" morvane >/dev/null
echo "built build/release/morvane"

echo
echo "== the FromMeta derive on examples/attrs.rs: morvane expand examples/attrs.rs"
echo "Route derives: the struct as written, then the code the derive adds for it."
echo "Rank, a tuple struct, is refused on purpose: the derive answers with an error at the item."
echo
status=0
./build/release/morvane expand examples/attrs.rs || status=$?
if ((status != 1)); then
  echo "morvane expand ended with status $status, where the refusal of Rank gives 1" >&2
  exit 1
fi
echo "(the error above, with its note, is Rank's refusal, as intended: morvane expand exits with status 1)"

echo
bash scripts/host-example.sh
