#!/usr/bin/env bash
# Runs every test: the engine's tests built with g++ and with clang++ (warnings as errors), the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets on their
# seeds, and the tests through rustc; the last line adds up what the runners counted.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
# Every runner's counts are added up, and the last line says them all: `N passed, N failed`.
passed=0
failed=0
mkdir -p build

run_suite() {  # NAME CXX EXTRA-CMAKE-ARGS...
  local name=$1 cxx=$2
  shift 2
  echo "== engine tests: $name"
  CXX=$cxx cmake -S . -B "build/$name" -G Ninja -DMORVANE_WERROR=ON "$@" >/dev/null
  ninja -C "build/$name" -j "$jobs" >/dev/null
  local log="build/$name/ctest.log"
  ctest --test-dir "build/$name" -j "$jobs" --output-on-failure | tee "$log"
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log")
  local bad=${line#*passed, }
  bad=${bad%% tests failed*}
  local all=${line##*out of }
  passed=$((passed + all - bad))
  failed=$((failed + bad))
}

run_suite gcc g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite clang clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite sanitize clang++ -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF

# The fuzz targets build and pass on their seeds (fuzzing itself is `scripts/fuzz.sh`).
echo "== fuzz targets on their seeds"
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DMORVANE_WERROR=ON -DMORVANE_FUZZ=ON \
  -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/fuzz -j "$jobs" >/dev/null
for target in lex parse meta_item derive; do
  log="build/fuzz/$target.seeds.log"
  if ! "build/fuzz/fuzz_$target" -runs=0 "fuzz/corpus/$target" >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
done

if [[ -f host/Cargo.toml ]]; then
  echo "== tests through rustc"
  bash scripts/host-test.sh 2>&1 | tee build/host-test.log
  while read -r ok bad; do
    passed=$((passed + ok))
    failed=$((failed + bad))
  done < <(sed -nE 's/^test result: [a-zA-Z]+\. ([0-9]+) passed; ([0-9]+) failed.*/\1 \2/p' build/host-test.log)
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
