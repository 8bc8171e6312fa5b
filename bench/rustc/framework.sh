#!/usr/bin/env bash
# The framework benchmark: one derive written twice, with `morvane::derive` alone
# (framework/) and with syn 1 and quote (framework-syn/), both emitting the same tokens, on a
# crate of N structs of F fields (the first field of each with `#[describe(rename = "...")]`).
# Shows, side by side, rustc's time in `expand_crate` (`-Z time-passes`) and its maximum
# resident set size (GNU time's %M, the largest process cargo waited for: rustc), best of the
# rounds, each round building one crate after the other.
#
#   bash bench/rustc/framework.sh [ROUNDS]    (default 3; MORVANE_BENCH_SIZES="N:F ...",
#                                             default "1000:10")
#
# Both derives are built as a user's dev build has them (proc-macro crates at opt-level 0),
# offline, from the crate sources in host/.cargo/config.toml. Before measuring, the script
# checks that the two expansions of a small crate are the same text.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-3}
sizes=${MORVANE_BENCH_SIZES:-"1000:10"}
work=${MORVANE_BENCH_DIR:-$root/build/bench-framework}
export PATH=$HOME/.cargo/bin:$PATH RUSTC_BOOTSTRAP=1
unset RUSTFLAGS CARGO_BUILD_RUSTFLAGS CARGO_PROFILE_DEV_OPT_LEVEL || true
mkdir -p "$work/.cargo"
cp "$root/host/.cargo/config.toml" "$work/.cargo/config.toml"

derives="morvane syn"
path_of() { [ "$1" = morvane ] && echo "$root/bench/rustc/framework" || echo "$root/bench/rustc/framework-syn"; }
crate_of() { [ "$1" = morvane ] && echo bench-framework || echo bench-framework-syn; }

gen() {  # DIR N F DERIVE
  local dir=$1 n=$2 f=$3 d=$4 crate
  crate=$(crate_of "$d")
  mkdir -p "$dir/src"
  cat > "$dir/Cargo.toml" <<TOML
[package]
name = "bench-describe-$d-$n-$f"
version = "0.0.0"
edition = "2021"
publish = false

[workspace]

[dependencies]
$crate = { path = "$(path_of "$d")" }
TOML
  local types=(String bool u32 'Option<String>')
  {
    echo "#![allow(dead_code)]"
    echo "use ${crate//-/_}::Describe;"
    echo "pub trait Describe { fn describe(&self) -> Vec<String>; }"
    for ((s = 0; s < n; s++)); do
      echo "#[derive(Describe)]"
      echo "pub struct S$s {"
      for ((i = 0; i < f; i++)); do
        ((i == 0)) && echo "    #[describe(rename = \"first\")]"
        echo "    pub f$i: ${types[i % 4]},"
      done
      echo "}"
    done
  } > "$dir/src/lib.rs"
}

# One measurement: prints "SECONDS MAX_RSS_MB".
measure() {
  local dir=$1 out
  touch "$dir/src/lib.rs"
  out=$(cd "$dir" && CARGO_TARGET_DIR=$work/target-$2 /usr/bin/time -f "maxrss %M" \
    cargo rustc --quiet --lib --profile=check -- -Z time-passes 2>&1)
  local t m
  t=$(sed -n 's/^time: *\([0-9.]*\);.*[[:space:]]expand_crate$/\1/p' <<<"$out")
  m=$(sed -n 's/^maxrss \([0-9]*\)$/\1/p' <<<"$out")
  echo "$t $((m / 1024))"
}

# The two expansions of a small crate are the same text.
for d in $derives; do
  gen "$work/same-$d" 3 5 "$d"
  (cd "$work/same-$d" && CARGO_TARGET_DIR=$work/target-$d cargo rustc --quiet --lib --profile=check -- \
    -Z unpretty=expanded > "$work/same-$d.rs")
done
# The syn crate names its own trait crate; that is the one difference allowed.
if diff -u "$work/same-morvane.rs" <(sed 's/bench_framework_syn/bench_framework/' "$work/same-syn.rs") >&2; then
  echo "the two expansions are the same text" >&2
else
  echo "the two derives expand differently" >&2
  exit 1
fi

for size in $sizes; do
  n=${size%:*} f=${size#*:}
  for d in $derives; do
    gen "$work/$d-$n-$f" "$n" "$f" "$d"
    (cd "$work/$d-$n-$f" && CARGO_TARGET_DIR=$work/target-$d cargo rustc --quiet --lib --profile=check >/dev/null)
  done
done

declare -A time mem
for ((r = 1; r <= rounds; r++)); do
  for size in $sizes; do
    n=${size%:*} f=${size#*:}
    for d in $derives; do
      read -r t m < <(measure "$work/$d-$n-$f" "$d")
      key=$d-$n-$f
      echo "round $r: $key expand_crate ${t}s max rss ${m}MB" >&2
      if [ -z "${time[$key]:-}" ] || awk "BEGIN { exit !($t < ${time[$key]}) }"; then time[$key]=$t; fi
      if [ -z "${mem[$key]:-}" ] || [ "$m" -lt "${mem[$key]}" ]; then mem[$key]=$m; fi
    done
  done
done

printf '\n%-9s  %-8s  %-13s %-7s  %-12s %-7s\n' size derive expand_crate "/ syn" "max rss" "/ syn"
for size in $sizes; do
  n=${size%:*} f=${size#*:}
  for d in $derives; do
    awk -v size="${n}x$f" -v d="$d" -v t="${time[$d-$n-$f]}" -v ts="${time[syn-$n-$f]}" \
      -v m="${mem[$d-$n-$f]}" -v ms="${mem[syn-$n-$f]}" 'BEGIN {
      printf "%-9s  %-8s  %-13s %-7s  %-12s %-7s\n", size, d, t " s", sprintf("%.2fx", t / ts),
        m " MB", sprintf("%.2fx", m / ms) }'
  done
done
