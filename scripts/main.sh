#!/usr/bin/env bash
# The main job: the engine's `morvane expand` on the project's example file, then the example
# crate (an attribute macro written with morvane) built and run through rustc.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF >/dev/null
ninja -C build/release morvane >/dev/null
./build/release/morvane expand examples/attrs.rs || [[ $? -eq 1 ]]  # the second item fails on purpose
echo
bash scripts/host-example.sh
