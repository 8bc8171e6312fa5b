#!/usr/bin/env bash
# Builds the engine and runs the main job: the `morvane` tool on the project's example file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF >/dev/null
ninja -C build/release morvane >/dev/null
./build/release/morvane expand examples/attrs.rs || [[ $? -eq 1 ]]  # the second item fails on purpose
