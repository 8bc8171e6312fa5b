#!/usr/bin/env bash
# Copies the engine's sources into the crates that read them, so that `cargo package` of each
# is self-contained: into host/morvane-engine-cpp/engine/ the C++ (the folders of
# engine-folders.txt, the list itself, and the bridge at host/morvane-engine/cpp, as in the
# repository), which that crate's build script compiles; into host/morvane-engine/engine/ the
# engine's `*.def` lists, from which that crate's build script writes Rust. Each build script
# looks in `engine/` first.
set -euo pipefail
cd "$(dirname "$0")/.."
cpp=host/morvane-engine-cpp/engine
lists=host/morvane-engine/engine
rm -rf "$cpp" "$lists"
mkdir -p "$cpp/host/morvane-engine" "$lists"
cp engine-folders.txt "$cpp/"
while read -r folder; do
  [[ -z $folder || $folder == \#* ]] && continue
  cp -r "$folder" "$cpp/"
  find "$folder" -name '*.def' -exec cp --parents {} "$lists/" \;
done <engine-folders.txt
cp -r host/morvane-engine/cpp "$cpp/host/morvane-engine/"
echo "engine sources copied to $cpp, its lists to $lists"
