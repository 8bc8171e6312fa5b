#!/usr/bin/env bash
# The native stack the derive takes inside rustc, on items nested as deep as rustc takes them:
#
#   bash bench/macro-stack.sh
#
# rustc runs a procedural macro on its compiler thread. A probe attribute macro, built as a
# user's dev build has it (the engine's C++ optimised, or as `CXXFLAGS` says), reads that
# thread's stack (size, and how much is taken when the macro is entered), paints the free part
# below it, runs the engine's `FromMeta` derive on the item it is put on, and reports as a
# compile error how far down the paint was overwritten, and whether the derive gave an
# implementation or compile errors. The item itself goes no further, so rustc spends nothing on
# its deep types. The build is offline, from the crate sources named in host/.cargo/config.toml.
# `CXXFLAGS="-O0 -g"` shows an unoptimised engine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
if [[ -d $HOME/.cargo/bin ]]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
unset CARGO_TARGET_DIR RUSTC_WRAPPER
work=$(mktemp -d /tmp/morvane-macro-stack.XXXXXX)
if [[ ${KEEP:-0} != 1 ]]; then trap 'rm -rf "$work"' EXIT; fi

mkdir -p "$work/probe/src" "$work/deep/src" "$work/deep/.cargo"
cat >"$work/probe/Cargo.toml" <<EOF
[package]
name = "probe"
version = "0.0.0"
edition = "2021"
publish = false

[lib]
proc-macro = true

[dependencies]
libc = "0.2"
morvane-engine = { path = "$here/host/morvane-engine" }
morvane-engine-cpp = { path = "$here/host/morvane-engine-cpp" }
EOF
cat >"$work/probe/src/lib.rs" <<'EOF'
use morvane_engine_cpp as _;
use proc_macro::TokenStream;

/// The compiler thread's stack: its lowest address and its size.
fn thread_stack() -> (usize, usize) {
    // SAFETY: the attribute is read for the calling thread and destroyed after use.
    unsafe {
        let mut attr: libc::pthread_attr_t = std::mem::zeroed();
        assert_eq!(libc::pthread_getattr_np(libc::pthread_self(), &mut attr), 0);
        let mut low: *mut libc::c_void = std::ptr::null_mut();
        let mut size: libc::size_t = 0;
        libc::pthread_attr_getstack(&attr, &mut low, &mut size);
        libc::pthread_attr_destroy(&mut attr);
        (low as usize, size)
    }
}

const PAINT: u8 = 0xA5;

#[proc_macro_attribute]
pub fn probe(name: TokenStream, item: TokenStream) -> TokenStream {
    let (low, size) = thread_stack();
    let marker = 0u8;
    let entry = std::hint::black_box(&marker) as *const u8 as usize;
    // Paint from 8 KiB below here down to 64 KiB above the guard page.
    let (bottom, top) = (low + (64 << 10), entry - (8 << 10));
    // SAFETY: the range is mapped stack of this thread below every live frame.
    unsafe { std::ptr::write_bytes(bottom as *mut u8, PAINT, top - bottom) };
    let out = std::hint::black_box(morvane_engine::wire::compiler::derive("FromMeta", item));
    // The lowest byte the derive wrote. SAFETY: as above; read volatile, so that the reads
    // are not taken to see the paint.
    let mut deepest = bottom;
    while deepest < top && unsafe { std::ptr::read_volatile(deepest as *const u8) } == PAINT {
        deepest += 1;
    }
    let outcome = match out {
        Ok(tokens) => {
            let text = tokens.to_string();
            match text.find("compile_error") {
                None => "derived".to_owned(),
                Some(at) => {
                    let rest = &text[at..];
                    let message = rest.split('"').nth(1).unwrap_or("?");
                    format!("compile error: {message}")
                }
            }
        }
        Err(message) => format!("fatal stop: {message}"),
    };
    let report = format!(
        "{:<34} derive took {:>5} KiB below the macro's entry ({} KiB into a {} KiB stack): {outcome}",
        name.to_string().trim_matches('"'),
        (entry - deepest) >> 10,
        (low + size - entry) >> 10,
        size >> 10
    );
    format!("compile_error!({report:?});").parse().unwrap()
}
EOF

cat >"$work/deep/Cargo.toml" <<'EOF'
[package]
name = "deep"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
probe = { path = "../probe" }

[workspace]
EOF
cp "$here/host/.cargo/config.toml" "$work/deep/.cargo/config.toml"

rep() { local out="" i; for ((i = 0; i < $2; i++)); do out+=$1; done; printf '%s' "$out"; }
sum=1$(rep " + 1" 999)
{
  echo '#![allow(unused_parens)]'
  printf '#[probe::probe("2,000 parentheses")] struct A { x: Deep<%su8%s> }\n' "$(rep '(' 2000)" "$(rep ')' 2000)"
  printf '#[probe::probe("a generic path 300 deep")] struct B { x: %su8%s }\n' "$(rep 'Vec<' 300)" "$(rep '>' 300)"
  printf '#[probe::probe("an array length of 1,000 terms")] struct C { x: [u8; %s] }\n' "$sum"
  printf '#[probe::probe("a discriminant of 1,000 terms")] enum D { A = %s }\n' "$sum"
  printf '#[probe::probe("6,000 parentheses")] struct E { x: Deep<%su8%s> }\n' "$(rep '(' 6000)" "$(rep ')' 6000)"
  printf '#[probe::probe("300 nested Box<dyn Fn(..)>")] struct F { x: %su8%s }\n' "$(rep 'Box<dyn Fn(' 300)" "$(rep ')>' 300)"
  printf '#[probe::probe("9,000 groups in an attribute")] struct G { #[other(%s)] x: u8 }\n' \
    "$(rep "(" 9000)$(rep ")" 9000)"
} >"$work/deep/src/lib.rs"

echo "$(rustc -V); CXXFLAGS=${CXXFLAGS:-(none)}"
# The build fails by design: every report is a compile error. One that reports nothing failed
# otherwise, and its log is shown.
(cd "$work/deep" && { cargo build --offline --quiet >"$work/build.log" 2>&1 || true; })
if ! grep -q ' derive took ' "$work/build.log"; then
  cat "$work/build.log" >&2
  exit 1
fi
sed -n 's/^error: \(.* derive took .*\)/\1/p' "$work/build.log"
