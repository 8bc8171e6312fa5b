#!/usr/bin/env bash
# Runs every test, saying what it builds and runs as it goes:
#   0. the C++ sources formatted as .clang-format says (clang-format --dry-run);
#   1. the engine's tests built with g++ at -Og, as the engine crate compiles the engine, with
#      warnings as errors (benchmarks and the tool built too), and the engine's sources checked
#      to compile as one translation unit of standard C++20 (g++ and clang++ -pedantic-errors);
#   2. the same tests built with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer,
#      warnings as errors, and the fuzz targets of that build on their seeds;
#   3. the tests through rustc (scripts/host-test.sh);
#   4. the engine crate packaged as published, built and tested from its .crate file alone.
# `MORVANE_JOBS` caps the parallel jobs (default: every core). The last line adds up what the
# runners counted: `N passed, N failed`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${MORVANE_JOBS:-$(nproc)}
export CARGO_BUILD_JOBS=$jobs
passed=0
failed=0
mkdir -p build

step() { echo; echo "== $* [$(date +%T)]"; }

# Configures and builds build/NAME: ninja shows its progress (one updating line on a terminal,
# a line per file in a log), and its errors.
build_config() {  # NAME CXX CMAKE-ARGS...
  local name=$1 cxx=$2
  shift 2
  CXX=$cxx cmake -S . -B "build/$name" -G Ninja -DMORVANE_WERROR=ON "$@" >"build/$name.cmake.log" ||
    { cat "build/$name.cmake.log"; exit 1; }
  ninja -C "build/$name" -j "$jobs"
}

# Runs build/NAME's tests; failures show their output, passes only count.
run_ctest() {  # NAME
  local log="build/$1/ctest.log"
  ctest --test-dir "build/$1" -j "$jobs" --output-on-failure >"$log" || true
  grep -vE '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' "$log" | sed '/^$/d'
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log") ||
    { echo "ctest gave no summary" >&2; exit 1; }
  local bad=${line#*passed, }
  bad=${bad%% tests failed*}
  local all=${line##*out of }
  passed=$((passed + all - bad))
  failed=$((failed + bad))
}

# The C++ sources are formatted as .clang-format says, as `cargo fmt --check` holds the Rust.
step "formatting of the C++ sources: clang-format --dry-run"
if git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror; then
  echo "$(git ls-files '*.cpp' '*.hpp' | wc -l) C++ files formatted"
  passed=$((passed + 1))
else
  echo "C++ files not formatted (run clang-format -i on them): FAILED"
  failed=$((failed + 1))
fi

step "engine with g++ -Og: build (build/gcc)"
build_config gcc g++ -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-Og -DNDEBUG"
step "engine with g++ -Og: tests"
run_ctest gcc

# The engine crate compiles the engine's sources in as many units as Cargo runs jobs (see
# host/morvane-engine-cpp/build.rs); if they compile as one, they compile in any such grouping.
step "the engine as one translation unit (build/engine-unit.cpp)"
{ for folder in $(grep -vE '^(#|$)' engine-folders.txt); do find "$folder" -name '*.cpp'; done | sort
  find host/morvane-engine/cpp -name '*.cpp' | sort; } | sed 's/.*/#include "&"/' >build/engine-unit.cpp
# It is standard C++20: both compilers take it with -pedantic-errors (no GNU extensions), so
# that any conforming compiler builds it.
if g++ -std=c++20 -pedantic-errors -fsyntax-only -Wall -Wextra -Werror -I. -Ihost/morvane-engine/cpp build/engine-unit.cpp &&
  clang++ -std=c++20 -pedantic-errors -fsyntax-only -Wall -Wextra -Werror -I. -Ihost/morvane-engine/cpp build/engine-unit.cpp; then
  echo "$(wc -l <build/engine-unit.cpp) sources compile together, as standard C++20 (g++ and clang++ -pedantic-errors)"
  passed=$((passed + 1))
else
  echo "the engine's sources do not compile as one unit: FAILED"
  failed=$((failed + 1))
fi

# A separate plain clang++ build would add nothing this one lacks: the same warnings, and the
# tests under both sanitizers.
step "engine with clang++, AddressSanitizer and UndefinedBehaviorSanitizer: build (build/sanitize)"
build_config sanitize clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF
step "engine with clang++ and sanitizers: tests"
run_ctest sanitize

# The fuzz targets pass on their seeds (fuzzing itself is `scripts/fuzz.sh`).
step "fuzz targets on their seeds"
for target in lex parse meta_item derive; do
  log="build/sanitize/fuzz_$target.seeds.log"
  if "build/sanitize/fuzz_$target" -runs=0 "fuzz/corpus/$target" >"$log" 2>&1; then
    echo "fuzz_$target: $(ls "fuzz/corpus/$target" | wc -l) seeds ok"
    passed=$((passed + 1))
  else
    cat "$log"
    echo "fuzz_$target: FAILED"
    failed=$((failed + 1))
  fi
done

if [[ -f host/Cargo.toml ]]; then
  step "tests through rustc (scripts/host-test.sh)"
  set +e
  bash scripts/host-test.sh 2>&1 | tee build/host-test.log
  status=${PIPESTATUS[0]}
  set -e
  while read -r ok bad; do
    passed=$((passed + ok))
    failed=$((failed + bad))
  done < <(sed -nE -e 's/^test result: [a-zA-Z]+\. ([0-9]+) passed; ([0-9]+) failed.*/\1 \2/p' \
                   -e 's/^compile-fail: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/p' build/host-test.log)
  if ((status != 0)); then
    echo "scripts/host-test.sh failed (status $status)"
    failed=$((failed + 1))
  fi
fi

if [[ -f host/Cargo.toml ]]; then
  step "the engine crate as published (scripts/host-package.sh)"
  if bash scripts/host-package.sh >build/host-package.log 2>&1; then
    grep -E '^(packaged|building)' build/host-package.log
    echo "the packaged crate builds and passes its tests"
    passed=$((passed + 1))
  else
    cat build/host-package.log
    echo "scripts/host-package.sh: FAILED"
    failed=$((failed + 1))
  fi
fi

echo
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
