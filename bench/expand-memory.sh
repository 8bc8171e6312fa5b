#!/usr/bin/env bash
# The memory `morvane expand` needs: peak resident memory (`/usr/bin/time -v`) for a file of
# many small structs and for one struct of many fields, with and without --tokens.
#
#   bash bench/expand-memory.sh [MORVANE] [STRUCTS] [FIELDS]
#
# MORVANE is the tool (default build/gcc/morvane); STRUCTS structs of 5 fields each (default
# 10,000) go to one file, and one struct of FIELDS fields (default 100,000) to another; fields
# are u32, String, Option<String>, bool and Vec<u8> in turn, the first of every struct
# `#[meta(naked)]`. The files are written to a temporary folder that is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/gcc/morvane}
structs=${2:-10000}
fields=${3:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fields_of() {  # COUNT: the fields of one struct
  awk -v n="$1" 'BEGIN {
    split("u32 String Option<String> bool Vec<u8>", types, " ")
    for (i = 0; i < n; i++) {
      if (i == 0) printf "    #[meta(naked)]\n"
      printf "    field_%d: %s,\n", i, types[i % 5 + 1]
    }
  }'
}

{
  for ((s = 0; s < structs; s++)); do
    printf '#[derive(FromMeta)]\nstruct Many%d {\n' "$s"
    fields_of 5
    printf '}\n\n'
  done
} > "$work/many.rs"
{
  printf '#[derive(FromMeta)]\nstruct Wide {\n'
  fields_of "$fields"
  printf '}\n'
} > "$work/wide.rs"

peak() {  # FILE ARGS...: the peak resident memory of `morvane expand ARGS FILE`, in MB
  local file=$1
  shift
  /usr/bin/time -v "$tool" expand "$@" "$file" 2>&1 >/dev/null |
    awk '/Maximum resident set size/ { printf "%.0f", $6 / 1024 }'
}

printf '%-28s %10s %14s %14s\n' "input" "size" "expand" "expand --tokens"
for name in many wide; do
  file="$work/$name.rs"
  case $name in
    many) what="$structs structs of 5 fields" ;;
    wide) what="1 struct of $fields fields" ;;
  esac
  size=$(($(stat -c %s "$file") / 1024))
  printf '%-28s %8s KB %11s MB %11s MB\n' "$what" "$size" "$(peak "$file")" "$(peak "$file" --tokens)"
done
