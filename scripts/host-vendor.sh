#!/usr/bin/env bash
# Copies the engine's C++ sources into host/morvane-engine/engine/, where the engine crate's
# build script looks first, so that `cargo package` of that crate is self-contained.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=host/morvane-engine/engine
rm -rf "$dest"
mkdir -p "$dest"
for sub in syntax paint diagnostics core codegen; do
  [[ -d $sub ]] && cp -r "$sub" "$dest/"
done
echo "engine sources copied to $dest"
