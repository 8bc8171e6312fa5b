// The fields of a struct or variant, and one field with its position: views into the
// `ItemInput` (see `core/derived.hpp`), copied freely and passed by value.
//
// Some of these produce tokens of generated code, so their exact form is part of the output:
// `Field::match_ident` is the binding `__x` (a named field) or `__0` (an unnamed one) at the
// field's span, and `Fields::match_tokens` the pattern that binds every field,
// `{ x: __x, y: __y }`, `(__0, __1)`, or nothing for unit fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/derived.hpp"
#include "syntax/ast.hpp"
#include "syntax/token.hpp"

namespace morvane::core {

// What a set of fields belongs to.
class FieldParent {
 public:
  enum class Kind : std::uint8_t { Variant, Struct, Union };

  FieldParent(VariantDerived variant) : kind_(Kind::Variant), variant_(variant) {}
  FieldParent(StructDerived data) : kind_(Kind::Struct), struct_(data) {}
  FieldParent(UnionDerived data) : kind_(Kind::Union), union_(data) {}

  Kind kind() const { return kind_; }
  // Null when the parent is of another kind.
  const VariantDerived* as_variant() const { return kind_ == Kind::Variant ? &variant_ : nullptr; }
  const StructDerived* as_struct() const { return kind_ == Kind::Struct ? &struct_ : nullptr; }
  const UnionDerived* as_union() const { return kind_ == Kind::Union ? &union_ : nullptr; }

  // The span of the variant's or item's first token.
  syntax::Span span() const;
  // The variant, the struct item or the union item as written.
  void to_tokens(syntax::TokenStream& out) const;

 private:
  Kind kind_;
  // The view of `kind_`; the other two are empty.
  VariantDerived variant_{};
  StructDerived struct_{};
  UnionDerived union_{};
};

// The form of a field list, with the list itself.
class FieldsKind {
 public:
  enum class Kind : std::uint8_t { Named, Unnamed, Unit };

  static FieldsKind from(const syntax::Fields& fields);
  static FieldsKind from(const syntax::FieldsNamed& fields) { return FieldsKind(&fields); }
  static FieldsKind unit() { return FieldsKind(); }

  Kind kind() const {
    if (named_) return Kind::Named;
    return unnamed_ ? Kind::Unnamed : Kind::Unit;
  }
  // Null when the form is another one.
  const syntax::FieldsNamed* named() const { return named_; }
  const syntax::FieldsUnnamed* unnamed() const { return unnamed_; }

 private:
  FieldsKind() = default;
  explicit FieldsKind(const syntax::FieldsNamed* named) : named_(named) {}
  explicit FieldsKind(const syntax::FieldsUnnamed* unnamed) : unnamed_(unnamed) {}

  // At most one is set; neither for unit fields.
  const syntax::FieldsNamed* named_ = nullptr;
  const syntax::FieldsUnnamed* unnamed_ = nullptr;
};

using FieldDerived = Derived<syntax::Field, FieldParent>;

class Field;

// The fields of one struct or variant.
class Fields {
 public:
  FieldParent parent;
  FieldsKind form;

  Fields(FieldParent parent, FieldsKind form) : parent(parent), form(form) {}

  // The field list, or null for unit fields.
  const syntax::Punctuated<syntax::Field>* fields() const;
  // Every field in declaration order, `index` from 0; empty for unit fields.
  std::vector<Field> iter() const;
  // The field at `index`, which is below `size()`.
  Field at(std::size_t index) const;
  std::size_t size() const;
  // True exactly for fields in braces, an empty brace list included.
  bool are_named() const { return form.kind() == FieldsKind::Kind::Named; }

  // The brace or parenthesis group as written; for unit fields an empty `()` at the span of
  // the parent.
  void to_tokens(syntax::TokenStream& out) const;
  // `tokens` in a group of the list's delimiter with the written list's spans; for unit fields
  // nothing (`tokens` is dropped).
  syntax::TokenStream surround(syntax::TokenStream tokens) const;
  // The pattern that binds every field to its `match_ident`: `{ x: __x, y: __y }` or
  // `(__0, __1)`; `:` and `,` at the call site; nothing for unit fields.
  syntax::TokenStream match_tokens() const;
};

// One field with its position in its list.
class Field {
 public:
  FieldDerived field;
  std::size_t index;

  Field(FieldDerived field, std::size_t index) : field(field), index(index) {}

  // `*field` is the field's `Derived`; `field->ty` reaches the syntax node directly.
  const FieldDerived& operator*() const { return field; }
  const syntax::Field* operator->() const { return field.node; }
  void to_tokens(syntax::TokenStream& out) const { field.to_tokens(out); }

  // The span of the field's first token (its first attribute, visibility, name or type).
  syntax::Span span() const { return field->span(); }
  // `__` and the field's name, or `__` and the index for an unnamed field, at the field's
  // span. A raw name binds without its `r#` (`r#type` gives `__type`), which keeps the binding
  // a valid identifier.
  syntax::Ident match_ident() const;
};

namespace detail {
template <class T>
inline constexpr bool kViewHasNo = false;
}  // namespace detail

// The other instances have no `fields()` or `variants()`: using one is a compile error here
// rather than a missing symbol at link time.
template <class T, class P>
Fields Derived<T, P>::fields() const {
  static_assert(detail::kViewHasNo<T>, "fields() is an operation of struct and variant views");
  return Fields(FieldParent(StructDerived{}), FieldsKind::unit());
}
template <class T, class P>
std::vector<Derived<syntax::Variant, Derived<T, P>>> Derived<T, P>::variants() const {
  static_assert(detail::kViewHasNo<T>, "variants() is an operation of enum views");
  return {};
}

}  // namespace morvane::core
