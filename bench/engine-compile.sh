#!/usr/bin/env bash
# What the engine's C++ costs to compile, tree beside tree: `bash bench/engine-compile.sh
# [ROUNDS] [TREE...]` (trees default to this checkout; any checkouts of morvane, e.g. a
# worktree before and after a change).
#
# Each round compiles, for each tree (the trees at the same time), the engine's sources (the
# folders of engine-folders.txt and the bridge in host/morvane-engine/cpp) as one translation
# unit, with the flags the engine crate's build script gives the compiler, and, unless
# UNITS=1, as UNITS units (default 4) split as the build script splits them; it prints the CPU
# time (user + system) of each compile and the best of ROUNDS (default 3) rounds. The extra CPU
# of the split build over the one unit is what every unit repeats: the headers, and the inline
# functions and templates that several units instantiate. `CXX` picks the compiler (default
# g++), `OPT` the optimisation flags (default the build script's level for g++).
#
# Beside the trees, each round compiles a reference of plain C++ of about the engine's size
# the same way: ten of the stb libraries (Debian's libstb-dev, 18,400 lines of C compiled as
# C++) as one unit, each with its implementation. The last lines give each tree's one unit as
# a multiple of it. `STB=0` leaves it out.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
shift || true
trees=("$@")
((${#trees[@]})) || trees=("$here")
cxx=${CXX:-g++}
units=${UNITS:-4}
stb=${STB:-1}
stb_libraries=(stb_rect_pack stb_truetype stb_image stb_image_write stb_c_lexer stb_perlin
               stb_easy_font stb_divide stb_hexwave stb_include)
if ((stb)) && [[ ! -f /usr/include/stb/stb_image.h ]]; then
  echo "no /usr/include/stb (scripts/setup.sh installs libstb-dev), or STB=0" >&2
  exit 2
fi
work=$(mktemp -d /tmp/morvane-engine-compile.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The optimisation level the build script gives g++ and clang++ (`opt_level_str("g")`).
opt=${OPT:-}
if [[ -z $opt ]]; then
  script=${trees[0]}/host/morvane-engine-cpp/build.rs
  [[ -f $script ]] || script=${trees[0]}/host/morvane-engine/build.rs  # before the C++ had a crate
  level=$(grep -oE 'opt_level_str\("[0-9a-z]+"\)' "$script" | head -1 | cut -d'"' -f2 || true)
  opt=-O${level:-1}
fi
# What the cc crate adds on Linux, then the build script's own flags.
read -ra optflags <<<"$opt"
flags=(-ffunction-sections -fdata-sections -fPIC -m64 "${optflags[@]}" -std=c++20 -DNDEBUG -w)

# sources TREE: the engine's sources, relative to TREE, in the build script's order, without
# those an older tree left to the tool (`TOOL_ONLY`).
sources() {
  local tree=$1 folder
  local tool_only
  tool_only=$(grep -oE '^const TOOL_ONLY.*' "$tree/host/morvane-engine/build.rs" | grep -oE '"[^"]+"' | tr -d '"' || true)
  for folder in $(grep -vE '^(#|$)' "$tree/engine-folders.txt"); do
    (cd "$tree" && find "$folder" -name '*.cpp' | LC_ALL=C sort)
  done | grep -vxF -f <(echo "${tool_only:-/}")
  (cd "$tree" && find host/morvane-engine/cpp -name '*.cpp' | LC_ALL=C sort)
}

# split TREE COUNT DIR: writes DIR/unitN.cpp as the build script does: contiguous runs of the
# sources, each about a COUNT-th of their weight (semicolons, plus 80 a source), a source in the
# unit that holds its middle.
split() {
  local tree=$1 count=$2 dir=$3
  mkdir -p "$dir"
  sources "$tree" | while read -r s; do echo "$(tr -cd ';' <"$tree/$s" | wc -c) $s"; done |
    awk -v count="$count" -v dir="$dir" -v tree="$tree" '
      { w[NR] = $1 + 81; s[NR] = $2; total += $1 + 81 }
      END {
        for (i = 1; i <= NR; i++) {
          g = int((start + int(w[i] / 2)) * count / total); start += w[i]
          printf "#include \"%s/%s\"\n", tree, s[i] >> (dir "/unit" g ".cpp")
        }
      }'
}

# cpu TREE DIR UNIT...: the CPU seconds of compiling the units one after another (scratch
# files in DIR).
cpu() {
  local tree=$1 dir=$2 total=0 t
  shift 2
  for unit in "$@"; do
    /usr/bin/time -o "$dir/t" -f '%U %S' "$cxx" "${flags[@]}" -I"$tree" -I"$tree/host/morvane-engine/cpp" \
      -c "$unit" -o "$dir/unit.o" || { echo "compiling $unit failed" >&2; exit 1; }
    t=$(awk '{ print $1 + $2 }' "$dir/t")
    total=$(awk -v a="$total" -v b="$t" 'BEGIN { print a + b }')
  done
  echo "$total"
}

# measure I: compiles tree I as one unit and (unless UNITS=1) as UNITS units; writes the two
# CPU figures to its directory's `result`.
measure() {
  local tree dir one many=0
  tree=$(cd "${trees[$1]}" && pwd)
  dir=$work/tree$1
  rm -rf "$dir"
  mkdir -p "$dir"
  sources "$tree" | sed "s|.*|#include \"$tree/&\"|" >"$dir/one.cpp"
  one=$(cpu "$tree" "$dir" "$dir/one.cpp")
  if ((units > 1)); then
    split "$tree" "$units" "$dir/split"
    many=$(cpu "$tree" "$dir" "$dir"/split/unit*.cpp)
  fi
  echo "$one $many" >"$dir/result"
}

# measure_stb: compiles the reference unit; writes its CPU figure to $work/stb/result.
measure_stb() {
  local dir=$work/stb name
  rm -rf "$dir"
  mkdir -p "$dir"
  for name in "${stb_libraries[@]}"; do
    printf '#define %s_IMPLEMENTATION\n#include <stb/%s.h>\n' "${name^^}" "$name"
  done >"$dir/stb.cpp"
  cpu "$dir" "$dir" "$dir/stb.cpp" >"$dir/result"
}

# The trees compile at the same time, so that each round finds them on the same machine: its
# speed here varies by more than the differences to be seen, from one minute to the next.
echo "$("$cxx" --version | head -1); flags: ${flags[*]}; best of $rounds rounds, the trees side by side"
declare -A best
for ((r = 1; r <= rounds; r++)); do
  pids=()
  for i in "${!trees[@]}"; do
    measure "$i" &
    pids+=($!)
  done
  if ((stb)); then
    measure_stb &
    pids+=($!)
  fi
  for pid in "${pids[@]}"; do wait "$pid" || exit 1; done
  for i in "${!trees[@]}"; do
    read -r one many <"$work/tree$i/result"
    line="round $r  $(git -C "${trees[$i]}" log -1 --format=%h 2>/dev/null || echo tree) ${trees[$i]}: one unit ${one} s"
    [[ -z ${best[$i/1]:-} ]] || awk -v a="$one" -v b="${best[$i/1]}" 'BEGIN { exit !(a < b) }' && best[$i/1]=$one
    if ((units > 1)); then
      line+=", $(ls "$work/tree$i/split" | wc -l) units ${many} s"
      [[ -z ${best[$i/n]:-} ]] || awk -v a="$many" -v b="${best[$i/n]}" 'BEGIN { exit !(a < b) }' && best[$i/n]=$many
    fi
    echo "$line"
  done
  if ((stb)); then
    t=$(cat "$work/stb/result")
    echo "round $r  stb reference (${#stb_libraries[@]} libraries): one unit $t s"
    [[ -z ${best[stb]:-} ]] || awk -v a="$t" -v b="${best[stb]}" 'BEGIN { exit !(a < b) }' && best[stb]=$t
  fi
done
echo
for i in "${!trees[@]}"; do
  printf 'best  %s: one unit %s s' "${trees[$i]}" "${best[$i/1]}"
  ((units > 1)) && printf ', %s units %s s' "$units" "${best[$i/n]}"
  ((stb)) && awk -v a="${best[$i/1]}" -v b="${best[stb]}" 'BEGIN { printf ", %.2fx the stb reference", a / b }'
  echo
done
((stb)) && echo "best  stb reference: one unit ${best[stb]} s"
echo "targets: the engine as one unit at most 2 s of CPU with g++ 12, and at most 1.1x the stb reference"
