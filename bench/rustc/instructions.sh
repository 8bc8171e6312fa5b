#!/usr/bin/env bash
# The instructions rustc executes expanding the FromMeta derive, which are steady to the last
# digit where wall times are not: callgrind around `expand_crate` only, for a crate of N
# structs of F fields (gen.sh) derived by each TREE's morvane (any checkout of this repository).
#
#   bash bench/rustc/instructions.sh [TREE...]      (default this repository; N=200, F=10)
#
# MORVANE_BENCH_SIZE="N:F" picks another size. Only the bench crate's rustc runs under
# valgrind; its dependencies are built first, untimed, as a user's dev build has them.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
trees=()
for t in "${@:-$here}"; do trees+=("$(cd "$t" && pwd)"); done
size=${MORVANE_BENCH_SIZE:-200:10}
n=${size%:*} f=${size#*:}
work=${MORVANE_BENCH_DIR:-$here/build/bench-instructions}
export PATH=$HOME/.cargo/bin:$PATH RUSTC_BOOTSTRAP=1
unset RUSTFLAGS CARGO_BUILD_RUSTFLAGS CARGO_PROFILE_DEV_OPT_LEVEL || true
command -v valgrind >/dev/null || { echo "valgrind is missing (apt-get install valgrind)" >&2; exit 2; }

mkdir -p "$work"
wrapper=$work/rustc-wrapper.sh
cat > "$wrapper" <<'WRAP'
#!/bin/sh
rustc=$1
shift
case " $* " in
  *" --crate-name bench_"*)
    exec valgrind --tool=callgrind --callgrind-out-file="$MORVANE_CALLGRIND_OUT" \
      --toggle-collect='*MacroExpander*expand_crate*' "$rustc" "$@" ;;
  *) exec "$rustc" "$@" ;;
esac
WRAP
chmod +x "$wrapper"

for i in "${!trees[@]}"; do
  tree=${trees[$i]}
  dir=$work/tree$i
  bash "$here/bench/rustc/gen.sh" "$dir" "$n" "$f" morvane "$tree/host/morvane" >/dev/null
  mkdir -p "$dir/.cargo"
  cp "$here/host/.cargo/config.toml" "$dir/.cargo/config.toml"
  export CARGO_TARGET_DIR=$work/target$i
  (cd "$dir" && cargo rustc --quiet --lib --profile=check >/dev/null)
  touch "$dir/src/lib.rs"
  (cd "$dir" && MORVANE_CALLGRIND_OUT=$work/tree$i.out RUSTC_WRAPPER=$wrapper \
    cargo rustc --quiet --lib --profile=check >/dev/null 2>&1)
  total=$(callgrind_annotate "$work/tree$i.out" 2>/dev/null | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p')
  printf '%s: %sx%s, expand_crate %s instructions\n' "$tree" "$n" "$f" "$total"
done
