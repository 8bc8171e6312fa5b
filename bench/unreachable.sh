#!/usr/bin/env bash
# The engine's code that the C ABI never reaches: `bash bench/unreachable.sh [TREE...]` (trees
# default to this checkout).
#
# Compiles each tree's engine (the folders of engine-folders.txt and the bridge) as one unit,
# with a section for each function, links it into a shared object that exports only the C ABI
# (`morvane_*`) with `--gc-sections`, and prints how many functions the linker dropped, then
# (for the last tree, or every tree with LIST=1) their names, demangled, one a line. Each such
# function is compiled into every user's build for nothing: one that only the tool, the tests,
# the fuzz targets or the benchmarks call belongs in tools/readable/. `CXX` picks the compiler
# (default g++), `OPT` the optimisation flags (default -Og).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
trees=("$@")
((${#trees[@]})) || trees=("$here")
cxx=${CXX:-g++}
read -ra opt <<<"${OPT:--Og}"
work=$(mktemp -d /tmp/morvane-unreachable.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo '{ global: morvane_*; local: *; };' >"$work/exports"
for i in "${!trees[@]}"; do
  tree=$(cd "${trees[$i]}" && pwd)
  { for folder in $(grep -vE '^(#|$)' "$tree/engine-folders.txt"); do
      (cd "$tree" && find "$folder" -name '*.cpp' | LC_ALL=C sort)
    done
    (cd "$tree" && find host/morvane-engine/cpp -name '*.cpp' | LC_ALL=C sort); } |
    sed "s|.*|#include \"$tree/&\"|" >"$work/unit$i.cpp"
  "$cxx" -std=c++20 "${opt[@]}" -fPIC -ffunction-sections -fdata-sections -DNDEBUG -w -I"$tree" \
    -I"$tree/host/morvane-engine/cpp" -c "$work/unit$i.cpp" -o "$work/unit$i.o"
  "$cxx" -shared -o "$work/unit$i.so" "$work/unit$i.o" \
    -Wl,--gc-sections,--print-gc-sections,--version-script="$work/exports" 2>"$work/gc$i"
  grep -oE "section '\.text\.[^']+'" "$work/gc$i" | sed "s/^section '\.text\.//; s/'$//" |
    c++filt | LC_ALL=C sort -u >"$work/dropped$i"
  echo "$(git -C "$tree" log -1 --format=%h 2>/dev/null || echo tree) $tree: $(wc -l <"$work/dropped$i") functions unreachable from the C ABI"
done
last=$((${#trees[@]} - 1))
for i in "${!trees[@]}"; do
  if ((${LIST:-0})) || ((i == last)); then
    echo
    echo "${trees[$i]}:"
    cat "$work/dropped$i"
  fi
done
