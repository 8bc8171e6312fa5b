#!/usr/bin/env bash
# Copies the engine's C++ sources (the folders of engine-folders.txt, and the list itself) into
# host/morvane-engine/engine/, where the engine crate's build script looks first, so that
# `cargo package` of that crate is self-contained.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=host/morvane-engine/engine
rm -rf "$dest"
mkdir -p "$dest"
cp engine-folders.txt "$dest/"
while read -r folder; do
  [[ -z $folder || $folder == \#* ]] && continue
  cp -r "$folder" "$dest/"
done <engine-folders.txt
echo "engine sources copied to $dest"
