// Printing attributes and visibility.
#include "syntax/ast/attr.hpp"

#include "syntax/ast/expr.hpp"
#include "syntax/ast/write.hpp"

namespace morvane::syntax {

MORVANE_DEFAULT_NODE_MEMBERS(MetaList);
MORVANE_DEFAULT_NODE_MEMBERS(MetaNameValue);
MORVANE_DEFAULT_NODE_MEMBERS(Meta);
MORVANE_DEFAULT_NODE_MEMBERS(Attribute);

MORVANE_DEFAULT_ITEM_NODE_MEMBERS(Visibility);

using detail::group;
using detail::opt;

void MetaList::to_tokens(TokenStream& out) const {
  path.to_tokens(out);
  out.push_back(delim_span.make(delimiter, tokens));
}

void MetaNameValue::to_tokens(TokenStream& out) const {
  path.to_tokens(out);
  out.push_back(eq);
  if (value) value->to_tokens(out);
}

const Path& Meta::path() const {
  if (const MetaList* l = list()) return l->path;
  if (const MetaNameValue* nv = name_value()) return nv->path;
  return *std::get_if<Path>(&value);
}

Path& Meta::path_mut() { return const_cast<Path&>(static_cast<const Meta*>(this)->path()); }

void Meta::to_tokens(TokenStream& out) const {
  if (const MetaList* l = list()) {
    l->to_tokens(out);
  } else if (const MetaNameValue* nv = name_value()) {
    nv->to_tokens(out);
  } else {
    std::get_if<Path>(&value)->to_tokens(out);
  }
}

void Attribute::to_tokens(TokenStream& out) const {
  out.push_back(pound);
  opt(out, bang);
  group(out, Delimiter::Bracket, bracket, [&](TokenStream& in) { meta.to_tokens(in); });
}

void attrs_to_tokens(std::span<const Attribute> attrs, TokenStream& out) {
  for (const Attribute& a : attrs) a.to_tokens(out);
}

Span Visibility::span() const { return pub_token ? pub_token->span() : Span::call_site(); }

void Visibility::to_tokens(TokenStream& out) const {
  if (kind == Kind::Inherited) return;
  opt(out, pub_token);
  if (paren) {
    group(out, Delimiter::Parenthesis, *paren, [&](TokenStream& in) {
      opt(in, in_token);
      path.to_tokens(in);
    });
  }
}

}  // namespace morvane::syntax
