#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages, when it is missing.
# Safe to run any number of times.
set -euo pipefail
# librust-cc-dev: the engine crate's build script compiles the engine with the cc crate;
# librust-syn-dev and time: bench/clean-build.sh's reference and its timer; libc++-dev and
# libc++abi-dev: the host crates' build with `CXX=clang++ CXXFLAGS=-stdlib=libc++`;
# clang-format: the test command checks the C++ sources' formatting; libstb-dev:
# bench/engine-compile.sh's reference unit of plain C++; librust-serde-json-dev: the
# compile-fail runner reads cargo's JSON messages with serde_json.
packages=(cmake ninja-build g++ clang clang-format libgtest-dev libgmock-dev googletest libbenchmark-dev
          cargo rustc librust-proc-macro2-dev librust-quote-dev librust-cc-dev
          librust-syn-dev librust-serde-json-dev time libc++-dev libc++abi-dev libstb-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# cargo and rustc may come from a toolchain outside Debian's packages (rustup's, in
# ~/.cargo/bin); either serves.
if [[ -d $HOME/.cargo/bin ]]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
if command -v cargo >/dev/null && command -v rustc >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == cargo || $p == rustc ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  if [[ $(id -u) -eq 0 ]]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
