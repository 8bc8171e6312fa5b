#!/usr/bin/env bash
# Packages the engine's crates as they would be published (`cargo package` of morvane-engine
# and morvane-engine-cpp, the engine's sources vendored by scripts/host-vendor.sh) and builds
# and tests them from their `.crate` files alone, in a scratch directory, offline: a directory
# registry there holds the two packages beside Debian's crate packages. The vendored copies are
# removed afterwards, so that the repository's builds keep reading the engine where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
if [[ -d $HOME/.cargo/bin ]]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
work=$(mktemp -d /tmp/morvane-package.XXXXXX)
trap 'rm -rf "$work" "$root/host/morvane-engine/engine" "$root/host/morvane-engine-cpp/engine"' EXIT

bash scripts/host-vendor.sh
# Each package on its own and without a lock file: the two name each other, and neither is in
# a registry that a resolution at packaging time could find.
for package in morvane-engine morvane-engine-cpp; do
  (cd host && cargo package -p "$package" --exclude-lockfile --offline --no-verify --allow-dirty \
     --quiet --target-dir "$work/package-target")
done
registry=$work/registry
mkdir -p "$registry" "$work/unpacked"
for crate_dir in /usr/share/cargo/registry/*/; do ln -s "${crate_dir%/}" "$registry/"; done
for crate in "$work"/package-target/package/morvane-engine-*.crate; do
  name=$(basename "$crate" .crate)
  echo "packaged $name.crate: $(tar -tzf "$crate" | wc -l) files"
  tar -xzf "$crate" -C "$registry"
  printf '{"files":{},"package":"%s"}\n' "$(sha256sum "$crate" | cut -d' ' -f1)" \
    >"$registry/$name/.cargo-checksum.json"
  tar -xzf "$crate" -C "$work/unpacked"
done
# A workspace of its own, so that nothing of the repository's is found above it; the engine
# crate's tests link the C++ crate, which comes from the registry's package.
unpacked=$(ls -d "$work"/unpacked/morvane-engine-[0-9]*/)
mkdir -p "$unpacked/.cargo"
printf '[source.crates-io]\nreplace-with = "packages"\n\n[source.packages]\ndirectory = "%s"\n\n[net]\noffline = true\n' \
  "$registry" >"$unpacked/.cargo/config.toml"
cd "$unpacked"
echo "building and testing it in $unpacked"
cargo test --offline --quiet
