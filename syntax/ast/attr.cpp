// Printing attributes and visibility.
#include "syntax/ast/attr.hpp"

#include <new>
#include <utility>

#include "syntax/ast/expr.hpp"
#include "syntax/ast/write.hpp"

namespace morvane::syntax {

MORVANE_DEFAULT_NODE_MEMBERS(MetaList);
MORVANE_DEFAULT_NODE_MEMBERS(MetaNameValue);
MORVANE_DEFAULT_NODE_MEMBERS(Attribute);

MORVANE_DEFAULT_ITEM_NODE_MEMBERS(Visibility);

using detail::group;
using detail::opt;

void MetaList::to_tokens(TokenStream& out) const {
  path.to_tokens(out);
  // The group goes out as one token holding the stored content, so `derive(A, B)` adds the path's
  // tokens and then a single group.
  out.push_back(delim_span.make(delimiter, tokens));
}

void MetaNameValue::to_tokens(TokenStream& out) const {
  path.to_tokens(out);
  out.push_back(eq);
  // With a null value only the path and the `=` are printed.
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

// Casting const away is sound because this overload runs only on a non-const meta; it keeps the
// choice by kind in one place.
Path& Meta::path_mut() { return const_cast<Path&>(static_cast<const Meta*>(this)->path()); }

// Starts the `path_` member of the union, matching the default `kind_` of `Path`; no union member
// starts by itself.
Meta::Meta() : path_() {}
Meta::Meta(const Meta& other) { construct_from(other); }
Meta::Meta(Meta&& other) noexcept { construct_from(std::move(other)); }
Meta& Meta::operator=(const Meta& other) {
  // The copy is finished in a temporary before the move assignment destroys anything, so a copy
  // that throws leaves this meta as it was.
  if (this != &other) *this = Meta(other);
  return *this;
}
Meta& Meta::operator=(Meta&& other) noexcept {
  // Without this test a self-move would destroy the payload and then read it.
  if (this != &other) {
    destroy();
    construct_from(std::move(other));
  }
  return *this;
}
Meta::~Meta() { destroy(); }

void Meta::construct_from(const Meta& other) {
  switch (other.kind_) {
    case Kind::Path:
      new (&path_) Path(other.path_);
      break;
    case Kind::List:
      new (&list_) MetaList(other.list_);
      break;
    case Kind::NameValue:
      new (&name_value_) MetaNameValue(other.name_value_);
      break;
  }
  kind_ = other.kind_;
}

// `other` keeps its kind and a moved-from payload, which its own destructor still ends.
void Meta::construct_from(Meta&& other) noexcept {
  switch (other.kind_) {
    case Kind::Path:
      new (&path_) Path(std::move(other.path_));
      break;
    case Kind::List:
      new (&list_) MetaList(std::move(other.list_));
      break;
    case Kind::NameValue:
      new (&name_value_) MetaNameValue(std::move(other.name_value_));
      break;
  }
  kind_ = other.kind_;
}

// `kind_` goes on naming the dead payload, so a second call before a new payload is made would
// destroy it twice.
void Meta::destroy() noexcept {
  switch (kind_) {
    case Kind::Path:
      path_.~Path();
      break;
    case Kind::List:
      list_.~MetaList();
      break;
    case Kind::NameValue:
      name_value_.~MetaNameValue();
      break;
  }
}

Path& Meta::emplace_path() {
  // Runs even when the kind is already `Path`, so references taken earlier from `path()` or
  // `list()` dangle afterwards.
  destroy();
  new (&path_) Path();
  kind_ = Kind::Path;
  return path_;
}

MetaList& Meta::emplace_list() {
  destroy();
  new (&list_) MetaList();
  kind_ = Kind::List;
  return list_;
}

MetaNameValue& Meta::emplace_name_value() {
  destroy();
  new (&name_value_) MetaNameValue();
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
  // Beyond this test the tokens decide, not `kind`: `pub(in a::b)` prints `pub`, then a group of
  // `in` and the path, while an empty `paren` leaves `path` unprinted.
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
