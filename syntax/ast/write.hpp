// What the printers of the syntax tree share: optional tokens and groups rebuilt from their
// stored spans.
#pragma once

#include <optional>
#include <utility>

#include "syntax/ast/node.hpp"

namespace morvane::syntax::detail {

template <class T>
void opt(TokenStream& out, const std::optional<T>& v) {
  if (v) append(out, *v);
}

// A group with the stored spans around what `fill` prints.
template <class F>
void group(TokenStream& out, Delimiter d, const DelimSpan& span, F&& fill) {
  TokenStream inner;
  fill(inner);
  out.push_back(span.make(d, std::move(inner)));
}

}  // namespace morvane::syntax::detail
