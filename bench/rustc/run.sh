#!/usr/bin/env bash
# The compiler benchmark: the time rustc spends expanding derives (`expand_crate` of
# `-Z time-passes`) and its memory growth meanwhile, for morvane's `FromMeta` and for the floor
# (floor/: a derive that only walks its input and builds as many tokens), side by side, and
# for reference the replay (replay/: morvane's own expansion parsed from text, which is what
# rustc spends on those tokens themselves) and the shaped floor (the floor with its feature
# `shaped`: as many tokens, among them the `format!` calls and attributes of morvane's
# expansion).
#
#   bash bench/rustc/run.sh [ROUNDS]        (default 3 rounds; sizes 1000x10 and 100x100)
#
# Each size's crate is generated twice (gen.sh), once per derive, and checked with
# `cargo rustc --profile=check -- -Z time-passes` (expansion is the same as in a full build),
# alternating morvane and the floor within each round; the best of the rounds is shown. Both
# derives are built as a user's dev build has them: proc-macro crates at opt-level 0. The
# build is offline, from the crate sources in host/.cargo/config.toml. MORVANE_BENCH_SIZES
# overrides the sizes ("N:F N:F ..."); MORVANE_BENCH_DIR the work directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-3}
sizes=${MORVANE_BENCH_SIZES:-"1000:10 100:100"}
work=${MORVANE_BENCH_DIR:-$root/build/bench-rustc}
export PATH=$HOME/.cargo/bin:$PATH RUSTC_BOOTSTRAP=1
unset RUSTFLAGS CARGO_BUILD_RUSTFLAGS CARGO_PROFILE_DEV_OPT_LEVEL || true

mkdir -p "$work/.cargo"
cp "$root/host/.cargo/config.toml" "$work/.cargo/config.toml"

derives="morvane floor replay shaped"
path_of() {
  case $1 in
    morvane) echo "$root/host/morvane" ;;
    shaped) echo "$root/bench/rustc/floor" ;;
    *) echo "$root/bench/rustc/$1" ;;
  esac
}
crate_of() {
  case $1 in
    morvane) echo morvane ;;
    shaped) echo morvane-floor ;;
    *) echo "morvane-$1" ;;
  esac
}
facade_of() { [ "$1" = replay ] && echo "$root/host/morvane" || true; }
feature_of() { [ "$1" = shaped ] && echo shaped || true; }
# The replay shares morvane's target directory, so the engine is compiled once.
target_of() {
  case $1 in
    floor | shaped) echo "$work/target-$1" ;;
    *) echo "$work/target-morvane" ;;
  esac
}

# One measurement: prints "SECONDS MEGABYTES" of expand_crate.
measure() {
  local dir=$1 target=$2
  touch "$dir/src/lib.rs"
  (cd "$dir" && CARGO_TARGET_DIR=$target cargo rustc --quiet --lib --profile=check -- -Z time-passes 2>&1) |
    sed -n 's/^time: *\([0-9.]*\); rss: *\([0-9]*\)MB -> *\([0-9]*\)MB.*expand_crate$/\1 \2 \3/p' |
    awk '{ printf "%s %d\n", $1, $3 - $2 }'
}

for size in $sizes; do
  n=${size%:*} f=${size#*:}
  for d in $derives; do
    dir=$work/$d-$n-$f
    bash "$root/bench/rustc/gen.sh" "$dir" "$n" "$f" "$(crate_of "$d")" "$(path_of "$d")" "$(facade_of "$d")" "$(feature_of "$d")"
    # Builds the derive and its dependencies once, untimed.
    (cd "$dir" && CARGO_TARGET_DIR=$(target_of "$d") cargo rustc --quiet --lib --profile=check >/dev/null 2>&1) || {
      echo "cannot build $dir:" >&2
      (cd "$dir" && CARGO_TARGET_DIR=$(target_of "$d") cargo rustc --lib --profile=check 2>&1 | tail -20) >&2
      exit 1
    }
  done
done

declare -A time mem
for ((r = 1; r <= rounds; r++)); do
  for size in $sizes; do
    n=${size%:*} f=${size#*:}
    for d in $derives; do
      read -r t m < <(measure "$work/$d-$n-$f" "$(target_of "$d")")
      key=$d-$n-$f
      echo "round $r: $key expand_crate ${t}s +${m}MB" >&2
      if [ -z "${time[$key]:-}" ] || awk "BEGIN { exit !($t < ${time[$key]}) }"; then time[$key]=$t; fi
      if [ -z "${mem[$key]:-}" ] || [ "$m" -lt "${mem[$key]}" ]; then mem[$key]=$m; fi
    done
  done
done

printf '\n%-9s  %-8s  %-13s %-8s  %-9s %-8s\n' size derive expand_crate "/ floor" memory "/ floor"
for size in $sizes; do
  n=${size%:*} f=${size#*:}
  for d in $derives; do
    awk -v size="${n}x$f" -v d="$d" -v t="${time[$d-$n-$f]}" -v tf="${time[floor-$n-$f]}" \
      -v m="${mem[$d-$n-$f]}" -v mf="${mem[floor-$n-$f]}" 'BEGIN {
      printf "%-9s  %-8s  %-13s %-8s  %-9s %-8s\n", size, d, t " s", sprintf("%.2fx", t / tf),
        "+" m " MB", sprintf("%.2fx", m / (mf ? mf : 1)) }'
  done
done
echo
for size in $sizes; do
  n=${size%:*} f=${size#*:}
  awk -v n="$n" -v f="$f" -v tm="${time[morvane-$n-$f]}" -v tf="${time[floor-$n-$f]}" \
    -v mm="${mem[morvane-$n-$f]}" -v mf="${mem[floor-$n-$f]}" 'BEGIN {
    printf "%s: morvane per field above the floor: %.1f us, %.1f KB\n", n "x" f,
      (tm - tf) / (n * f) * 1e6, (mm - mf) * 1024 / (n * f) }'
done
