// Attributes and visibility, as `syntax/parse/attr.cpp` reads them: `#[path]`, `#[path(...)]`,
// `#[path = expr]`, `#![...]`, and `pub`, `pub(crate)`, `pub(in path)`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "syntax/ast/path.hpp"

namespace morvane::syntax {

// ---- attributes ------------------------------------------------------------------------

// `path(tokens)`, `path[tokens]` or `path{tokens}` inside an attribute.
struct MetaList {
  MORVANE_NODE_MEMBERS(MetaList);

  Path path;
  Delimiter delimiter = Delimiter::Parenthesis;
  DelimSpan delim_span;
  TokenStream tokens;  // the group's content as written

  void to_tokens(TokenStream& out) const;
};

// `path = expr` inside an attribute.
struct MetaNameValue {
  MORVANE_NODE_MEMBERS(MetaNameValue);

  Path path;
  Punct eq{'=', Span()};
  Box<Expr> value;

  void to_tokens(TokenStream& out) const;
};

// What an attribute holds between its brackets: a kind and the payload of that kind, in one
// place (an attribute, on nearly every field, stays the size of its largest payload). Not a
// `std::variant`, whose visits and special members every file that holds an attribute would
// compile: the special members switch on the kind, once, in `syntax/ast/attr.cpp`.
struct Meta {
  MORVANE_NODE_MEMBERS(Meta);

  enum class Kind : std::uint8_t { Path, List, NameValue };

  Kind kind() const { return kind_; }
  // The path of any kind: the whole meta, or the path before the group or the `=`.
  const Path& path() const;
  Path& path_mut();
  // Null when the meta is of another kind.
  const MetaList* list() const { return kind_ == Kind::List ? &list_ : nullptr; }
  const MetaNameValue* name_value() const {
    return kind_ == Kind::NameValue ? &name_value_ : nullptr;
  }
  MetaList* list() { return kind_ == Kind::List ? &list_ : nullptr; }
  MetaNameValue* name_value() { return kind_ == Kind::NameValue ? &name_value_ : nullptr; }
  // Makes this an empty meta of that kind, for a parser to fill; the meta it was is dropped.
  Path& emplace_path();
  MetaList& emplace_list();
  MetaNameValue& emplace_name_value();

  Span span() const { return path().span(); }
  void to_tokens(TokenStream& out) const;

 private:
  // Makes `other`'s payload, copied or moved, in this meta, which has none.
  void construct_from(const Meta& other);
  void construct_from(Meta&& other) noexcept;
  // Ends the payload's life; a payload must be made next.
  void destroy() noexcept;

  Kind kind_ = Kind::Path;
  union {
    Path path_;
    MetaList list_;
    MetaNameValue name_value_;
  };
};

// `#[meta]` (outer) or `#![meta]` (inner). A doc comment reaches us as `#[doc = "..."]`.
struct Attribute {
  MORVANE_NODE_MEMBERS(Attribute);

  enum class Style : std::uint8_t { Outer, Inner };
  Punct pound{'#', Span()};
  std::optional<Punct> bang;  // present for an inner attribute
  DelimSpan bracket;
  Meta meta;

  Style style() const { return bang ? Style::Inner : Style::Outer; }
  const Path& path() const { return meta.path(); }
  Span span() const { return pound.span(); }
  void to_tokens(TokenStream& out) const;
};

// The attributes a node carries.
using Attributes = std::vector<Attribute>;

void attrs_to_tokens(std::span<const Attribute> attrs, TokenStream& out);

struct Visibility {
  MORVANE_ITEM_NODE_MEMBERS(Visibility);

  enum class Kind : std::uint8_t { Inherited, Public, Restricted };
  Kind kind = Kind::Inherited;
  std::optional<Ident> pub_token;
  std::optional<DelimSpan> paren;  // `pub(...)`
  std::optional<Ident> in_token;   // `pub(in path)`
  Path path;                       // `crate`, `self`, `super`, or the path after `in`

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

}  // namespace morvane::syntax
