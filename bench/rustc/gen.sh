#!/usr/bin/env bash
# Writes a benchmark crate: gen.sh DIR N F DERIVE_CRATE DERIVE_PATH [MORVANE_PATH [FEATURE]]
# The crate's library has N structs of F fields each (String, bool, u32, Option<String> in
# turn, the first one `#[meta(naked)]`), all `#[derive(FromMeta)]` from DERIVE_CRATE, a
# dependency found at DERIVE_PATH (with FEATURE of it on); with MORVANE_PATH it depends on the
# facade too (for a derive whose expansion names it).
set -euo pipefail
dir=$1 n=$2 f=$3 derive=$4 path=$5 facade=${6:-} feature=${7:-}
mkdir -p "$dir/src"
cat > "$dir/Cargo.toml" <<TOML
[package]
name = "bench-$derive-$n-$f"
version = "0.0.0"
edition = "2021"
publish = false

[workspace]

[dependencies]
$derive = { path = "$path"${feature:+, features = [\"$feature\"]} }
TOML
if [ -n "$facade" ]; then echo "morvane = { path = \"$facade\" }" >> "$dir/Cargo.toml"; fi
types=(String bool u32 'Option<String>')
{
  echo "#![allow(dead_code)]"
  echo "use ${derive//-/_}::FromMeta;"
  for ((s = 0; s < n; s++)); do
    echo "#[derive(FromMeta)]"
    echo "pub struct S$s {"
    for ((i = 0; i < f; i++)); do
      ((i == 0)) && echo "    #[meta(naked)]"
      echo "    pub f$i: ${types[i % 4]},"
    done
    echo "}"
  done
} > "$dir/src/lib.rs"
