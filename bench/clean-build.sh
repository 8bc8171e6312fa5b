#!/usr/bin/env bash
# What morvane costs a user's clean build, beside syn's:
# `bash bench/clean-build.sh [ROUNDS] [TREE...]`.
#
# Builds crates from an empty target directory (dev profile, offline from Debian's crate
# packages): for each TREE (default: this repository; any checkout of it, e.g. an older
# commit's, works) one whose only dependency is that tree's facade `morvane`, and one whose only
# dependency is syn 1 with `features = ["full"]`. Each round builds them all, in turn, at `-j2`
# and at `-j$(nproc)`, so that the trees meet the machine in the same state (its speed varies
# from minute to minute); the best of ROUNDS (default 3) rounds counts. The engine's C++
# compiler runs under a wrapper that adds up the CPU time (user + system) of each compiler
# process, probes of the build script included. `CXX` picks the compiler (default g++), `JOBS` the job counts
# (default "2 $(nproc)"), `KEEP=1` keeps the scratch directory.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
shift || true
trees=()
for t in "${@:-$here}"; do trees+=("$(cd "$t" && pwd)"); done
jobs=${JOBS:-"2 $(nproc)"}
cxx=${CXX:-g++}
bash "$here/scripts/setup.sh"
if [[ -d $HOME/.cargo/bin ]]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
for tree in "${trees[@]}"; do
  [[ -f $tree/host/morvane/Cargo.toml ]] || { echo "no host/morvane in $tree" >&2; exit 2; }
done
real_cxx=$(command -v "$cxx") || { echo "no compiler $cxx" >&2; exit 2; }
unset CARGO_TARGET_DIR RUSTC_WRAPPER CXXFLAGS MORVANE_CXXFLAGS

work=$(mktemp -d /tmp/morvane-clean-build.XXXXXX)
if [[ ${KEEP:-0} != 1 ]]; then trap 'rm -rf "$work"' EXIT; fi

# The wrapper has the real compiler's file name, so that a build script that tells compilers
# apart by name (as the cc crate does) sees the same compiler.
mkdir -p "$work/bin"
wrapper="$work/bin/$(basename "$real_cxx")"
cat >"$wrapper" <<EOF
#!/bin/sh
exec /usr/bin/time -a -o "\$MORVANE_CXX_TIMES" -f '%U %S' "$real_cxx" "\$@"
EOF
chmod +x "$wrapper"

make_crate() {  # NAME DEPENDENCY-LINE
  mkdir -p "$work/$1/src" "$work/$1/.cargo"
  printf '[package]\nname = "%s"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n[dependencies]\n%s\n\n[workspace]\n' \
    "$1" "$2" >"$work/$1/Cargo.toml"
  : >"$work/$1/src/lib.rs"
  printf '[source.crates-io]\nreplace-with = "debian-packages"\n\n[source.debian-packages]\ndirectory = "/usr/share/cargo/registry"\n\n[net]\noffline = true\n' \
    >"$work/$1/.cargo/config.toml"
  (cd "$work/$1" && cargo generate-lockfile --offline --quiet)
}
names=()
for i in "${!trees[@]}"; do
  make_crate "uses-morvane$i" "morvane = { path = \"${trees[$i]}/host/morvane\" }"
  names+=("uses-morvane$i")
done
make_crate uses-syn 'syn = { version = "1", features = ["full"] }'

# build NAME JOBS: writes the wall seconds, then the C++ CPU seconds (0 for syn), to $work/result.
build() {
  local dir=$work/$1 times=$work/$1.times
  rm -rf "$dir/target" "$times"
  : >"$times"
  local start end
  start=$(date +%s.%N)
  if ! (cd "$dir" && CXX="$wrapper" MORVANE_CXX_TIMES="$times" cargo build --offline --quiet -j "$2" \
        >"$work/$1.log" 2>&1); then
    cat "$work/$1.log" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" '{ cpu += $1 + $2 } END { printf "%.2f %.2f\n", e - s, cpu }' "$times" >"$work/result"
}

for i in "${!trees[@]}"; do
  echo "tree $i: ${trees[$i]} ($(git -C "${trees[$i]}" log -1 --format=%h 2>/dev/null || echo 'not a git checkout'))"
done
echo "$(rustc -V); $("$real_cxx" --version | head -1); $(nproc) cores; best of $rounds rounds"
names+=(uses-syn)
declare -A best_wall best_cpu
for ((r = 1; r <= rounds; r++)); do
  for j in $jobs; do
    # The order turns between rounds, so that no crate always runs on a warmer machine.
    order=()
    for k in "${!names[@]}"; do order+=("${names[$(((k + r - 1) % ${#names[@]}))]}"); done
    for name in "${order[@]}"; do
      build "$name" "$j"
      read -r wall cpu <"$work/result"
      printf 'round %d  -j%-3s %-14s wall %6.2f s' "$r" "$j" "$name" "$wall"
      [[ $name != uses-syn ]] && printf '   engine C++ CPU %6.2f s' "$cpu"
      echo
      key="$name/$j"
      if [[ -z ${best_wall[$key]:-} ]] || awk -v a="$wall" -v b="${best_wall[$key]}" 'BEGIN { exit !(a < b) }'; then
        best_wall[$key]=$wall
      fi
      if [[ -z ${best_cpu[$key]:-} ]] || awk -v a="$cpu" -v b="${best_cpu[$key]}" 'BEGIN { exit !(a < b) }'; then
        best_cpu[$key]=$cpu
      fi
    done
  done
done

echo
echo "best of $rounds  tree   morvane      syn    ratio   engine C++ CPU"
for j in $jobs; do
  for i in "${!trees[@]}"; do
    awk -v j="$j" -v i="$i" -v m="${best_wall[uses-morvane$i/$j]}" -v s="${best_wall[uses-syn/$j]}" \
      -v c="${best_cpu[uses-morvane$i/$j]}" \
      'BEGIN { printf "-j%-10s %4s %8.2f s %6.2f s %6.2fx %9.2f s\n", j, i, m, s, m / s, c }'
  done
done
echo "targets: morvane at most 1.0x syn at every job count (engine-compile.sh: the C++ as one unit at most 2 s of CPU, 1.1x the stb reference)"
