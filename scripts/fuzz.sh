#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs one of them: `bash scripts/fuzz.sh TARGET [SECONDS] [WORKERS]`, TARGET one of lex, parse,
# meta_item, derive. The build runs JOBS compile jobs at once (default 4; on a shared machine,
# ninja's own default takes every core). New inputs go to build/fuzz/corpus/TARGET (the seeds
# in fuzz/corpus/TARGET are read, never written); crashes land in build/fuzz/artifacts/,
# worker logs in build/fuzz/logs/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh lex|parse|meta_item|derive [SECONDS] [WORKERS]}
seconds=${2:-60}
workers=${3:-1}
jobs=${JOBS:-4}
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DMORVANE_FUZZ=ON -DMORVANE_TESTS=OFF \
  -DMORVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/fuzz -j "$jobs" "fuzz_$target" >/dev/null
root=$PWD
mkdir -p "build/fuzz/corpus/$target" build/fuzz/artifacts "build/fuzz/logs/$target"
# Workers write their logs (fuzz-N.log) to the current directory.
cd "build/fuzz/logs/$target"
exec "$root/build/fuzz/fuzz_$target" "$root/build/fuzz/corpus/$target" "$root/fuzz/corpus/$target" \
  -dict="$root/fuzz/rust.dict" -max_total_time="$seconds" -jobs="$workers" -workers="$workers" \
  -max_len=65536 -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$root/build/fuzz/artifacts/"
