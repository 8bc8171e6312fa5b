// Source positions as 32-bit handles.
//
// A `Span` is one position, never a range: the host compiler cannot join two spans, so the span
// of anything longer than one token is the span of its first token. Index 0 is the call site,
// the place of the derive invocation. Every other index is a position in the global source
// space: each file of source text owns the range [base, base + size] of it, and a span is base
// plus the byte offset of its token. The tool and the tests keep such files in a source map
// (tools/readable/source_map.hpp), which resolves a span to its line and column.
//
// Inside the host bridge, spans are opaque handles handed out by the Rust side; they never
// resolve to a line, and the engine only copies and compares them.
//
// The top bit of the index says how the names of a token at the span resolve: clear, at the
// call site, as everything the user wrote; set, at the mixed site (as `macro_rules!` names
// resolve): local variables and labels are the macro's own, and cannot meet the user's, while
// every other name resolves at the call site. The position is that of the other 31 bits.
#pragma once

#include <cstdint>

namespace morvane::syntax {

class Span {
 public:
  // The flag of mixed-site resolution in an index; positions and handles stay below it.
  static constexpr std::uint32_t kMixedSite = 1u << 31;

  constexpr Span() = default;
  static constexpr Span call_site() { return Span(); }
  // At the call site, resolving local variables and labels at the macro's own site.
  static constexpr Span mixed_site() { return Span(kMixedSite); }
  static constexpr Span from_index(std::uint32_t index) { return Span(index); }

  constexpr std::uint32_t index() const { return index_; }
  // Whether the span is at the call site, however its names resolve.
  constexpr bool is_call_site() const { return position().index_ == 0; }
  constexpr bool is_mixed_site() const { return (index_ & kMixedSite) != 0; }
  // The same position, its names resolved at the mixed site.
  constexpr Span resolved_at_mixed_site() const { return Span(index_ | kMixedSite); }
  // The same position, its names resolved at the call site.
  constexpr Span position() const { return Span(index_ & ~kMixedSite); }

  friend constexpr bool operator==(Span, Span) = default;

 private:
  explicit constexpr Span(std::uint32_t index) : index_(index) {}
  std::uint32_t index_ = 0;
};

static_assert(sizeof(Span) == 4);

}  // namespace morvane::syntax
