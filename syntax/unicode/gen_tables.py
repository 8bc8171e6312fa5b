#!/usr/bin/env python3
"""Writes tables.cpp: the Unicode tables the lexer and the literal escaper need.

The engine is standard C++ only, so the tables are generated here from Python's own Unicode
database and committed. Run `python3 syntax/unicode/gen_tables.py > syntax/unicode/tables.cpp`
and then `clang-format -i` on the output. The Unicode version is Python's; the compiler's may be
newer, which only matters for characters assigned since then.

Tables:
- XID_Start and XID_Continue (identifiers). Python's `str.isidentifier` is defined by them
  (plus `_` as a start), which is how they are read here. Python's Unicode may be older than
  the compiler's; with `rustc` on PATH, the characters Python does not know that the
  compiler's library calls letters, digits or marks are put to the compiler's own lexer (as
  `x<c>` and `<c>` in a macro call), and those it accepts are added. Both properties are
  stable: a newer Unicode only adds to them.
- Printable and Grapheme_Extend, the two classes Rust's `escape_debug` consults. When `rustc`
  is on PATH they are read off the compiler's own standard library (a small program asks
  `escape_debug` about every character), so escaping matches the compiler for its Unicode
  version exactly. Otherwise they are derived from Python's data: printable is everything
  except separators (Zs, Zl, Zp; the space itself stays printable), control, format,
  surrogate, private-use and unassigned characters, as Rust's table generator decides;
  Grapheme_Extend is Mn and Me plus Other_Grapheme_Extend, listed below because Python does
  not expose it. Only the escaping matters, so "grapheme extend" here means: printable, yet
  escaped when it stands first.
- NFC data: canonical combining classes, full canonical decompositions, and the primary
  composites (pairs that NFC composes). Hangul syllables are algorithmic and not listed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unicodedata

MAX = 0x110000

OTHER_GRAPHEME_EXTEND = [
    (0x09BE, 0x09BE), (0x09D7, 0x09D7), (0x0B3E, 0x0B3E), (0x0B57, 0x0B57), (0x0BBE, 0x0BBE),
    (0x0BD7, 0x0BD7), (0x0CC2, 0x0CC2), (0x0CD5, 0x0CD6), (0x0D3E, 0x0D3E), (0x0D57, 0x0D57),
    (0x0DCF, 0x0DCF), (0x0DDF, 0x0DDF), (0x1B35, 0x1B35), (0x200C, 0x200C), (0x302E, 0x302F),
    (0xFF9E, 0xFF9F), (0x1133E, 0x1133E), (0x11357, 0x11357), (0x114B0, 0x114B0),
    (0x114BD, 0x114BD), (0x115AF, 0x115AF), (0x11930, 0x11930), (0x1D165, 0x1D165),
    (0x1D16E, 0x1D172), (0xE0020, 0xE007F),
]


def ranges(pred):
    out = []
    start = None
    for c in range(MAX):
        if pred(c):
            if start is None:
                start = c
        elif start is not None:
            out.append((start, c - 1))
            start = None
    if start is not None:
        out.append((start, MAX - 1))
    return out


def is_surrogate(c):
    return 0xD800 <= c <= 0xDFFF


def xid_start(c):
    return not is_surrogate(c) and c != ord('_') and chr(c).isidentifier()


def xid_continue(c):
    return not is_surrogate(c) and ('a' + chr(c)).isidentifier()


def grapheme_extend(c):
    if is_surrogate(c):
        return False
    if unicodedata.category(chr(c)) in ('Mn', 'Me'):
        return True
    return any(lo <= c <= hi for lo, hi in OTHER_GRAPHEME_EXTEND)


NOT_PRINTABLE = {'Zs', 'Zl', 'Zp', 'Cc', 'Cf', 'Cs', 'Co', 'Cn'}


def printable(c):
    if c == ord(' '):
        return True
    return unicodedata.category(chr(c)) not in NOT_PRINTABLE


RUST_PROBE = r"""
fn main() {
    // `c.escape_debug()` escapes grapheme extenders; `str::escape_debug` does not past the
    // first character. Printable: not escaped in second place.
    let mut out = String::new();
    for u in 0x80..0x110000u32 {
        let Some(c) = char::from_u32(u) else { continue };
        let s = format!("a{c}");
        let printable = s.escape_debug().to_string() == s;
        let alone_escaped = c.escape_debug().to_string() != c.to_string();
        let letter_or_mark = c.is_alphanumeric() || (printable && alone_escaped);
        out.push_str(&format!("{u:x} {} {} {}\n", printable as u8, (printable && alone_escaped) as u8,
                              letter_or_mark as u8));
    }
    print!("{out}");
}
"""


def escape_classes_from_rustc():
    """(printable, grapheme_extend, version) read off rustc's std, or None without rustc."""
    rustc = shutil.which('rustc')
    if not rustc:
        return None
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, 'probe.rs')
        exe = os.path.join(d, 'probe')
        with open(src, 'w') as f:
            f.write(RUST_PROBE)
        subprocess.run([rustc, '-O', '-o', exe, src], check=True)
        lines = subprocess.run([exe], check=True, capture_output=True, text=True).stdout.split()
        version = subprocess.run([rustc, '--version'], check=True, capture_output=True,
                                 text=True).stdout.split()[1]
    printable = set(range(0x20, 0x7F))
    extend = set()
    letters = set()
    for i in range(0, len(lines), 4):
        c = int(lines[i], 16)
        if lines[i + 1] == '1':
            printable.add(c)
        if lines[i + 2] == '1':
            extend.add(c)
        if lines[i + 3] == '1':
            letters.add(c)
    return printable, extend, version, letters


def accepted_by_rustc(candidates, prefix):
    """The candidates that rustc's lexer takes as (part of) an identifier written `prefix + c`."""
    import json
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, 'idents.rs')
        with open(src, 'w', encoding='utf-8') as f:
            f.write('macro_rules! m { ($($t:tt)*) => {} }\nm! {\n')
            for c in candidates:
                f.write(prefix + chr(c) + '\n')
            f.write('}\nfn main() {}\n')
        run = subprocess.run(['rustc', '--edition', '2021', '--cap-lints', 'allow', '--error-format=json',
                              '--emit=metadata', '-o', os.path.join(d, 'out'), src],
                             capture_output=True, text=True)
    rejected = set()
    for line in run.stderr.splitlines():
        try:
            diagnostic = json.loads(line)
        except ValueError:
            continue
        if diagnostic.get('level') != 'error':
            continue
        for span in diagnostic.get('spans', []):
            rejected.add(span['line_start'] - 3)
    return {c for k, c in enumerate(candidates) if k not in rejected}


def accepted_by_rustc_checked(candidates, prefix):
    """As accepted_by_rustc, with a known good and a known bad character as controls: should
    the compiler's answer for them be wrong, nothing is added."""
    good, bad = ord('a'), 0x20AC  # a letter and the euro sign
    accepted = accepted_by_rustc([good, bad] + list(candidates), prefix)
    if good not in accepted or bad in accepted:
        print('gen_tables.py: the identifier probe failed; using Python\'s classes alone',
              file=sys.stderr)
        return set()
    return accepted - {good}


def emit_ranges(name, rs):
    print(f'extern const Range {name}[] = {{')
    for lo, hi in rs:
        print(f'    {{0x{lo:X}, 0x{hi:X}}},')
    print('};')
    print(f'extern const std::size_t {name}_size = {len(rs)};')
    print()


def main():
    from_rustc = escape_classes_from_rustc()
    source = f'Python\'s Unicode {unicodedata.unidata_version}'
    if from_rustc:
        source += f' and the escaping and identifier classes of rustc {from_rustc[2]}'
    print(f'// Generated by syntax/unicode/gen_tables.py from {source}; do not edit.')
    print('#include "syntax/unicode/tables.hpp"')
    print()
    print('namespace morvane::syntax::unicode::tables {')
    print()
    start_extra, continue_extra = set(), set()
    if from_rustc:
        unknown = [c for c in sorted(from_rustc[3])
                   if unicodedata.category(chr(c)) == 'Cn' and not xid_continue(c)]
        continue_extra = accepted_by_rustc_checked(unknown, 'x')
        start_extra = accepted_by_rustc_checked(sorted(continue_extra), '')
    emit_ranges('xid_start', ranges(lambda c: xid_start(c) or c in start_extra))
    emit_ranges('xid_continue', ranges(lambda c: xid_continue(c) or c in continue_extra))
    if from_rustc:
        emit_ranges('grapheme_extend', ranges(lambda c: c in from_rustc[1]))
        emit_ranges('printable', ranges(lambda c: c in from_rustc[0]))
    else:
        emit_ranges('grapheme_extend', ranges(grapheme_extend))
        emit_ranges('printable', ranges(printable))

    ccc = []
    decomp = []
    comp = []
    for c in range(MAX):
        if is_surrogate(c) or 0xAC00 <= c <= 0xD7A3:
            continue
        ch = chr(c)
        cls = unicodedata.combining(ch)
        if cls:
            ccc.append((c, cls))
        d = unicodedata.normalize('NFD', ch)
        if d != ch:
            decomp.append((c, [ord(x) for x in d]))
        raw = unicodedata.decomposition(ch)
        if raw and not raw.startswith('<'):
            parts = [int(p, 16) for p in raw.split()]
            if len(parts) == 2 and unicodedata.normalize('NFC', ch) == ch:
                comp.append((parts[0], parts[1], c))

    print('extern const CombiningClass combining_class[] = {')
    for c, cls in ccc:
        print(f'    {{0x{c:X}, {cls}}},')
    print('};')
    print(f'extern const std::size_t combining_class_size = {len(ccc)};')
    print()

    # Decompositions: an index table into one flat array of code points.
    flat = []
    print('extern const Decomposition decomposition[] = {')
    for c, parts in decomp:
        print(f'    {{0x{c:X}, {len(flat)}, {len(parts)}}},')
        flat.extend(parts)
    print('};')
    print(f'extern const std::size_t decomposition_size = {len(decomp)};')
    print('extern const char32_t decomposition_chars[] = {')
    for i in range(0, len(flat), 8):
        print('    ' + ', '.join(f'0x{x:X}' for x in flat[i:i + 8]) + ',')
    print('};')
    print()

    comp.sort()
    print('extern const Composition composition[] = {')
    for a, b, c in comp:
        print(f'    {{0x{a:X}, 0x{b:X}, 0x{c:X}}},')
    print('};')
    print(f'extern const std::size_t composition_size = {len(comp)};')
    print()
    print('}  // namespace morvane::syntax::unicode::tables')


if __name__ == '__main__':
    sys.exit(main())
