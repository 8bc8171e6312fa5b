// Lookups in the generated tables, UTF-8 validation, NFC and `escape_debug`.
//
// NFC follows the standard's algorithm: full canonical decomposition (tables plus Hangul
// arithmetic), canonical ordering of combining marks by class, then canonical composition
// of each character with the last starter it is not blocked from.
#include "syntax/unicode/unicode.hpp"

#include <algorithm>
#include <vector>

#include "syntax/unicode/tables.hpp"

namespace morvane::syntax::unicode {
namespace {

// The upper bound is the first range that starts past `c`, so only the range just before it can
// hold `c`; this works only while the ranges stay sorted and disjoint. An empty table, or a `c`
// below the first range, yields `ranges` itself and is rejected before `std::prev` could step out
// of the array.
bool in_ranges(const tables::Range* ranges, std::size_t size, char32_t c) {
  const tables::Range* end = ranges + size;
  const tables::Range* it =
      std::upper_bound(ranges, end, c, [](char32_t v, const tables::Range& r) { return v < r.lo; });
  return it != ranges && c <= std::prev(it)->hi;
}

// `kTBase` lies one below the first trailing consonant, so a trailing index of 0 can mean that the
// syllable has none.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount,
                   kSCount = kLCount * kNCount;

// A character missing from the table has class 0, which `nfc` treats as a starter.
std::uint8_t combining_class(char32_t c) {
  if (c < 0x300) return 0;
  const auto* begin = tables::combining_class;
  const auto* end = begin + tables::combining_class_size;
  const auto* it =
      std::lower_bound(begin, end, c, [](const auto& e, char32_t v) { return e.c < v; });
  return it != end && it->c == c ? it->cls : 0;
}

void decompose(char32_t c, std::u32string& out) {
  if (c >= kSBase && c < kSBase + kSCount) {
    // U+D55C gives s = 10588: 10588 / 588 = 18 (U+1112), remainder 4, 4 / 28 = 0 (U+1161), and 4 %
    // 28 = 4 (U+11AB).
    char32_t s = c - kSBase;
    out += kLBase + s / kNCount;
    out += kVBase + (s % kNCount) / kTCount;
    if (s % kTCount) out += kTBase + s % kTCount;
    return;
  }
  const auto* begin = tables::decomposition;
  const auto* end = begin + tables::decomposition_size;
  const auto* it =
      std::lower_bound(begin, end, c, [](const auto& e, char32_t v) { return e.c < v; });
  if (it != end && it->c == c) {
    // The mapping is appended without decomposing it again, so each table entry must already be
    // fully decomposed.
    out.append(tables::decomposition_chars + it->start, it->size);
  } else {
    out += c;
  }
}

// The primary composite of a pair, or 0.
char32_t compose(char32_t a, char32_t b) {
  // Hangul composes in two steps: U+1112 and U+1161 give U+D558 here, then U+D558 and U+11AB give
  // U+D55C below. The second step needs a syllable with no trailing consonant yet, hence the test
  // for a multiple of `kTCount`.
  if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount)
    return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
  if (a >= kSBase && a < kSBase + kSCount && (a - kSBase) % kTCount == 0 && b > kTBase &&
      b < kTBase + kTCount)
    return a + (b - kTBase);
  const auto* begin = tables::composition;
  const auto* end = begin + tables::composition_size;
  // The search compares `first`, then `second`, so the table must be sorted by that pair.
  const auto* it = std::lower_bound(begin, end, std::pair{a, b}, [](const auto& e, const auto& v) {
    return e.first < v.first || (e.first == v.first && e.second < v.second);
  });
  return it != end && it->first == a && it->second == b ? it->composed : 0;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size(), i = 0;
  while (i < n) {
    // Runs of ASCII are the common case: check eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word = 0;
      for (int k = 0; k < 8; ++k) word |= static_cast<std::uint64_t>(s[i + k]) << (8 * k);
      // A set high bit marks a non-ASCII byte somewhere in the block. `i` stays at the block's
      // start, and the code below steps over the ASCII bytes ahead of it.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    // Bounds for the second byte alone. E0 and F0 raise the lower one to shut out overlong forms,
    // and F4 lowers the upper one to stop at U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      // Stray continuation bytes, C0, C1 and anything from F5 up cannot begin a character.
      return i;
    }
    // A sequence cut off by the end of the text must be caught before its later bytes are read.
    if (i + len > n) return i;
    if (s[i + 1] < lo || s[i + 1] > hi) return i;
    for (std::size_t k = 2; k < len; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return i;
    i += len;
  }
  return n;
}

// The value is not checked, so the caller must pass a Unicode scalar value. U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_xid_start(char32_t c) {
  // `_` is not a start character here, although `is_xid_continue` accepts it.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return in_ranges(tables::xid_start, tables::xid_start_size, c);
}

bool is_xid_continue(char32_t c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return in_ranges(tables::xid_continue, tables::xid_continue_size, c);
}

bool is_grapheme_extend(char32_t c) {
  if (c < 0x300) return false;
  return in_ranges(tables::grapheme_extend, tables::grapheme_extend_size, c);
}

bool is_printable(char32_t c) {
  if (c < 0x7F) return c >= 0x20;
  return in_ranges(tables::printable, tables::printable_size, c);
}

std::string nfc(std::string_view text) {
  std::u32string chars;
  // `decode` reads continuation bytes without a bounds check, so `text` must have been validated
  // beforehand.
  for (std::size_t i = 0; i < text.size();) decompose(decode(text, i), chars);

  // Canonical ordering: a stable sort of each run of non-starters by combining class.
  for (std::size_t i = 0; i < chars.size();) {
    if (combining_class(chars[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < chars.size() && combining_class(chars[j]) != 0) ++j;
    // Stability matters: marks of equal class must keep their order, since swapping them would
    // change the text.
    std::stable_sort(chars.begin() + i, chars.begin() + j, [](char32_t a, char32_t b) {
      return combining_class(a) < combining_class(b);
    });
    i = j;
  }

  std::u32string out;
  // `starter` is an index into `out`, which stays good when appending reallocates the string.
  // `last_class` is the class of the last character appended, and 0 means that `c` directly
  // follows the starter.
  std::size_t starter = std::u32string::npos;
  int last_class = -1;
  for (char32_t c : chars) {
    int cls = combining_class(c);
    if (starter != std::u32string::npos && (last_class < cls || last_class == 0)) {
      if (char32_t composed = compose(out[starter], c)) {
        out[starter] = composed;
        // `last_class` is left alone because an absorbed mark blocks nothing after it: `a`,
        // U+0323, U+0302 becomes U+1EA1, then U+1EAD.
        continue;
      }
    }
    if (cls == 0) {
      starter = out.size();
    } else if (starter == std::u32string::npos) {
      last_class = 256;  // a leading non-starter composes with nothing
      out += c;
      continue;
    }
    last_class = cls;
    out += c;
  }

  std::string result;
  result.reserve(text.size());
  for (char32_t c : out) append_utf8(result, c);
  return result;
}

void append_unicode_escape(std::string& out, char32_t c) {
  out += "\\u{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    unsigned digit = (static_cast<std::uint32_t>(c) >> shift) & 0xF;
    if (digit == 0 && !started && shift > 0) continue;
    started = true;
    out += "0123456789abcdef"[digit];
  }
  out += '}';
}

void append_escape_debug(std::string& out, char32_t c, EscapeOptions options) {
  switch (c) {
    case '\0':
      out += "\\0";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '"':
      out += options.double_quote ? "\\\"" : "\"";
      return;
    case '\'':
      out += options.single_quote ? "\\'" : "'";
      return;
    default:
      break;
  }
  // Tested before printability, since a combining mark may count as printable and would then be
  // written raw, attaching itself to whatever precedes it, such as a literal's opening quote.
  if (options.grapheme_extended && is_grapheme_extend(c)) {
    append_unicode_escape(out, c);
  } else if (is_printable(c)) {
    append_utf8(out, c);
  } else {
    append_unicode_escape(out, c);
  }
}

}  // namespace morvane::syntax::unicode
