// The building blocks' printers.
#include "syntax/ast/node.hpp"

namespace morvane::syntax {

void append(TokenStream& out, const Punct& p) { out.push_back(p); }
void append(TokenStream& out, const Ident& i) { out.push_back(i); }
void append(TokenStream& out, const Punct2& p) { p.to_tokens(out); }

void Punct2::to_tokens(TokenStream& out) const {
  out.push_back(first);
  out.push_back(second);
}

Lifetime Lifetime::make(std::string_view name, Span span) {
  return {Punct('\'', Spacing::Joint, span), Ident(name, span)};
}

void Lifetime::to_tokens(TokenStream& out) const {
  out.push_back(apostrophe);
  out.push_back(ident);
}

}  // namespace morvane::syntax
