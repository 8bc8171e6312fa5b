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
  switch (kind_) {
    case Kind::Path:
      break;
    case Kind::List:
      return list_.path;
    case Kind::NameValue:
      return name_value_.path;
  }
  return path_;
}

Path& Meta::path_mut() { return const_cast<Path&>(static_cast<const Meta*>(this)->path()); }

Path& Meta::emplace_path() {
  *this = Meta();
  return path_;
}

MetaList& Meta::emplace_list() {
  *this = Meta();
  kind_ = Kind::List;
  return list_;
}

MetaNameValue& Meta::emplace_name_value() {
  *this = Meta();
  kind_ = Kind::NameValue;
  return name_value_;
}

void Meta::to_tokens(TokenStream& out) const {
  switch (kind_) {
    case Kind::Path:
      return path_.to_tokens(out);
    case Kind::List:
      return list_.to_tokens(out);
    case Kind::NameValue:
      return name_value_.to_tokens(out);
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
