// The meta item: one parsed attribute argument, as a tree.
//
// `#[attr(a, b = 2, "x")]` reads as a `List` named `attr` holding a `Path`, a `KeyValue` and a
// `Tokens` item; any one of those is a `MetaItem` too. Every `FromMeta` conversion starts from
// one, and the code the `FromMeta` derive writes walks one at the user's run time.
//
// Invariants: an item owns everything it holds, nested items included. A list keeps each
// item's separating `,` (a trailing one too), so printing a parsed item gives back exactly the
// tokens it was read from, spans included. The value of a `KeyValue` and the stream of a
// `Tokens` item never hold a `,` at their own level; either may be empty. Lists read from
// tokens are parenthesized; a list converted from an attribute keeps the attribute's delimiter.
//
// Spans are never joined (the host cannot), so an item's span is that of its first token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "syntax/ast.hpp"
#include "syntax/cursor.hpp"
#include "syntax/error.hpp"
#include "syntax/parse.hpp"
#include "syntax/token.hpp"

namespace morvane::core::from_meta {

class MetaItem {
 public:
  enum class Kind : std::uint8_t { Path, Tokens, KeyValue, List };
  // What an item is, in words: see `description()`.
  enum class Description : std::uint8_t {
#define MORVANE_DESCRIPTION(name, text) name,
#include "core/from_meta/descriptions.def"
#undef MORVANE_DESCRIPTION
  };

  struct Nested;
  // A list's items.
  using NestedList = std::vector<Nested>;

  struct KeyValue {
    syntax::Path path;
    syntax::Punct eq{'=', syntax::Span()};
    syntax::TokenStream value;
  };

  struct List {
    syntax::Path path;
    syntax::Delimiter delimiter = syntax::Delimiter::Parenthesis;
    // The group's spans: the whole group, its opening and its closing delimiter.
    syntax::DelimSpan span;
    NestedList items;
  };

  // A list's items, by reference, in source order.
  class Items;

  explicit MetaItem(syntax::Path path);
  explicit MetaItem(syntax::TokenStream tokens);
  explicit MetaItem(KeyValue key_value);
  explicit MetaItem(List list);
  // Out of line: an item holds whole trees of paths, streams and nested items. Moved, never
  // copied or assigned.
  MetaItem(const MetaItem& other) = delete;
  MetaItem(MetaItem&& other) noexcept;
  MetaItem& operator=(const MetaItem& other) = delete;
  MetaItem& operator=(MetaItem&& other) = delete;
  ~MetaItem();

  // Reads one item as an element of a comma-separated sequence, leaving `input` before the
  // `,` that ends it (or at the end).
  static syntax::ParseResult<MetaItem> parse(syntax::ParseStream& input);
  // Reads items separated by `,` (a trailing one allowed) up to the end of `input`.
  static syntax::ParseResult<NestedList> parse_sequence(syntax::ParseStream& input);
  // Converts an attribute's argument: `#[a]`, `#[a(...)]` (any delimiter), `#[a = expr]`.
  static syntax::ParseResult<MetaItem> try_from(const syntax::Meta& meta);
  // One outer attribute `#[...]` given as tokens, parsed and converted.
  static syntax::ParseResult<MetaItem> from_attribute_tokens(const syntax::TokenStream& tokens);
  // A stream that holds exactly one item, such as `attr(a, b = 2)`.
  static syntax::ParseResult<MetaItem> from_tokens(const syntax::TokenStream& tokens);

  Kind kind() const { return kind_; }
  const syntax::Path* as_path() const { return kind_ == Kind::Path ? &path_ : nullptr; }
  const syntax::TokenStream* as_tokens() const {
    return kind_ == Kind::Tokens ? &tokens_ : nullptr;
  }
  const KeyValue* as_key_value() const { return kind_ == Kind::KeyValue ? &key_value_ : nullptr; }
  const List* as_list() const { return kind_ == Kind::List ? &list_ : nullptr; }

  // The path of a `Path`, `KeyValue` or `List`; null for `Tokens`.
  const syntax::Path* attr_path() const;
  // The identifier of the last segment of `attr_path()`: `b` for `a::b`.
  const syntax::Ident* name() const;
  // The stream of a `Tokens` item or the value of a `KeyValue`; null otherwise.
  const syntax::TokenStream* tokens() const;
  // `tokens()` as a value: without the none-delimited groups that wrap all of it, in which a
  // `macro_rules!` macro passes on a fragment such as `$value:literal`. Null as `tokens()`.
  const syntax::TokenStream* value() const;
  // `Path` and `Tokens`: the items with neither a key nor arguments.
  bool is_bare() const;

  // A copy of the path of a `Path`; the value read as a path otherwise.
  diagnostics::Result<syntax::Path> path() const;
  // The items of a `List`; an error naming the list that was expected otherwise.
  diagnostics::Result<Items> list() const;
  // `value()` read entirely as a path of identifier segments, as a `Path` item holds one (so
  // `Vec<u8>` and `f()` are refused at the `<` and the `(`, never cut short); `expected` names
  // what was wanted in the messages.
  diagnostics::Result<syntax::Path> parse_value(std::string_view expected) const;
  // The error for an item that is not what the caller wanted (`what`).
  diagnostics::Diagnostic expected(std::string_view what) const;
  // The error for a key where only a value belongs, an element of a list of values that is
  // written `key = value` (`guards(auth, admin = root)`): at the item, naming the key.
  diagnostics::Diagnostic unexpected_key() const;
  // What this item is, in words ("string literal", "path", ...): the text of
  // `description_id()`.
  std::string_view description() const;
  Description description_id() const;
  static std::string_view description_text(Description description);

  void to_tokens(syntax::TokenStream& out) const;
  syntax::TokenStream to_token_stream() const;
  // The span of the first printed token; the call site when the item prints none.
  syntax::Span span() const;

 private:
  // The kind and a member for each kind, only `kind_`'s own set: a `std::variant` would have
  // every file that copies or destroys an item compile its special members and visits.
  Kind kind_;
  syntax::Path path_;
  syntax::TokenStream tokens_;
  KeyValue key_value_;
  List list_;
};

struct MetaItem::Nested {
  MetaItem item;
  // The `,` that follows the item, if any.
  std::optional<syntax::Punct> comma;
};

class MetaItem::Items {
 public:
  class iterator {
   public:
    using value_type = MetaItem;
    using difference_type = std::ptrdiff_t;
    using reference = const MetaItem&;
    using pointer = const MetaItem*;

    iterator() = default;
    explicit iterator(const Nested* at) : at_(at) {}
    const MetaItem& operator*() const { return at_->item; }
    const MetaItem* operator->() const { return &at_->item; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++at_;
      return old;
    }
    friend bool operator==(iterator, iterator) = default;

   private:
    const Nested* at_ = nullptr;
  };

  explicit Items(const NestedList& items) : items_(&items) {}
  iterator begin() const { return iterator(items_->data()); }
  iterator end() const { return iterator(items_->data() + items_->size()); }
  std::size_t size() const { return items_->size(); }
  bool empty() const { return items_->empty(); }
  const MetaItem& operator[](std::size_t i) const { return (*items_)[i].item; }

 private:
  const NestedList* items_;
};

}  // namespace morvane::core::from_meta
