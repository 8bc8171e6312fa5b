#!/usr/bin/env bash
# The facade inside rustc: `expand_crate` (`-Z time-passes`) of a crate of N structs, each under
# the attribute macro `#[routed(get, path = "/pK", rank = 3)]` of host/tests-macro, which reads
# its arguments with `FromMeta::from_args` (the derive's `from_meta`: the list, its names, three
# conversions through the engine) and writes a constant.
#
#   bash bench/rustc/facade.sh [ROUNDS] [TREE...]     (default 3 rounds; this repository)
#
# Each TREE (any checkout of this repository, e.g. an older commit's) is measured side by side
# with the others in every round, as the machine's speed varies from minute to minute; the best
# of the rounds counts. The macro is built as a user's dev build has it (opt-level 0), offline
# from the crate sources named in host/.cargo/config.toml. MORVANE_BENCH_ITEMS sets N (2000).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-3}
shift || true
trees=()
for t in "${@:-$here}"; do trees+=("$(cd "$t" && pwd)"); done
items=${MORVANE_BENCH_ITEMS:-2000}
work=${MORVANE_BENCH_DIR:-$here/build/bench-facade}
export PATH=$HOME/.cargo/bin:$PATH RUSTC_BOOTSTRAP=1
unset RUSTFLAGS CARGO_BUILD_RUSTFLAGS CARGO_PROFILE_DEV_OPT_LEVEL || true

for i in "${!trees[@]}"; do
  dir=$work/tree$i
  mkdir -p "$dir/src" "$dir/.cargo"
  cp "$here/host/.cargo/config.toml" "$dir/.cargo/config.toml"
  cat > "$dir/Cargo.toml" <<TOML
[package]
name = "bench-facade-$i"
version = "0.0.0"
edition = "2021"
publish = false

[workspace]

[dependencies]
tests-macro = { path = "${trees[$i]}/host/tests-macro" }
TOML
  {
    echo "#![allow(dead_code)]"
    echo "use tests_macro::routed;"
    for ((k = 0; k < items; k++)); do
      echo "#[routed(get, path = \"/p$k\", rank = 3)]"
      echo "pub struct S$k;"
    done
  } > "$dir/src/lib.rs"
  (cd "$dir" && cargo rustc --quiet --lib --profile=check >/dev/null 2>&1) || {
    (cd "$dir" && cargo rustc --lib --profile=check 2>&1 | tail -20) >&2
    exit 1
  }
done

declare -A best
for ((r = 1; r <= rounds; r++)); do
  for i in "${!trees[@]}"; do
    dir=$work/tree$i
    touch "$dir/src/lib.rs"
    t=$( (cd "$dir" && cargo rustc --quiet --lib --profile=check -- -Z time-passes 2>&1) |
      sed -n 's/^time: *\([0-9.]*\);.*expand_crate$/\1/p' | head -1)
    echo "round $r: ${trees[$i]} expand_crate ${t}s" >&2
    if [ -z "${best[$i]:-}" ] || awk "BEGIN { exit !($t < ${best[$i]}) }"; then best[$i]=$t; fi
  done
done
for i in "${!trees[@]}"; do
  printf '%s: %s items, expand_crate %s s (best of %s)\n' "${trees[$i]}" "$items" "${best[$i]}" "$rounds"
done
