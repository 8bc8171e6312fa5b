#!/usr/bin/env bash
# Packages the engine crate as it would be published (`cargo package`, its C++ sources vendored
# by scripts/host-vendor.sh) and builds and tests that package from its `.crate` file alone, in
# a scratch directory, offline from Debian's crate packages. The vendored copy is removed
# afterwards, so that the repository's builds keep reading the engine where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
if [[ -d $HOME/.cargo/bin ]]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
work=$(mktemp -d /tmp/morvane-package.XXXXXX)
trap 'rm -rf "$work" "$root/host/morvane-engine/engine"' EXIT

bash scripts/host-vendor.sh
(cd host && cargo package -p morvane-engine --offline --no-verify --allow-dirty --quiet \
   --target-dir "$work/package-target")
crate=$(ls "$work"/package-target/package/morvane-engine-*.crate)
echo "packaged $(basename "$crate"): $(tar -tzf "$crate" | wc -l) files"
tar -xzf "$crate" -C "$work"
unpacked=$(ls -d "$work"/morvane-engine-*/)
mkdir -p "$unpacked/.cargo"
cp host/.cargo/config.toml "$unpacked/.cargo/"
# A workspace of its own, so that nothing of the repository's is found above it.
cd "$unpacked"
echo "building and testing it in $unpacked"
cargo test --offline --quiet
