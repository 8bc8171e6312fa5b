// Generic parameters, where clauses and an item's generics, as `syntax/parse/generics.cpp` reads
// them, and the identifier walk over them (`syntax/visit.cpp`).
#pragma once

#include <optional>
#include <type_traits>

#include "syntax/ast/attr.hpp"
#include "syntax/ast/expr.hpp"
#include "syntax/ast/type.hpp"

namespace morvane::syntax {

// ---- generics --------------------------------------------------------------------------

struct LifetimeParam {
  MORVANE_NODE_MEMBERS(LifetimeParam);

  Attributes attrs;
  Lifetime lifetime;
  std::optional<Punct> colon;
  Punctuated<Lifetime> bounds;  // separated by `+`

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

struct TypeParam {
  MORVANE_NODE_MEMBERS(TypeParam);

  Attributes attrs;
  Ident ident{Symbol(), Span()};
  std::optional<Punct> colon;
  Bounds bounds;
  std::optional<Punct> eq;
  std::optional<Type> default_type;  // set exactly when `eq` is

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

struct ConstParam {
  MORVANE_NODE_MEMBERS(ConstParam);

  Attributes attrs;
  Ident const_token{Symbol(), Span()};
  Ident ident{Symbol(), Span()};
  Punct colon{':', Span()};
  Type ty;
  std::optional<Punct> eq;
  std::optional<Expr> default_value;  // set exactly when `eq` is

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

// A generic parameter: a kind and the payload of that kind (the other two stay empty), where
// a `std::variant` would compile its visits and special members for every file that holds one.
struct GenericParam {
  MORVANE_NODE_MEMBERS(GenericParam);
  GenericParam(LifetimeParam p);
  GenericParam(TypeParam p);
  GenericParam(ConstParam p);

  enum class Kind : std::uint8_t { Lifetime, Type, Const };

  Kind kind() const { return kind_; }
  // Null when the parameter is of another kind.
  const LifetimeParam* as_lifetime() const {
    return kind_ == Kind::Lifetime ? &lifetime_ : nullptr;
  }
  const TypeParam* as_type() const { return kind_ == Kind::Type ? &type_ : nullptr; }
  const ConstParam* as_const() const { return kind_ == Kind::Const ? &const_ : nullptr; }
  LifetimeParam* as_lifetime() { return kind_ == Kind::Lifetime ? &lifetime_ : nullptr; }
  TypeParam* as_type() { return kind_ == Kind::Type ? &type_ : nullptr; }
  ConstParam* as_const() { return kind_ == Kind::Const ? &const_ : nullptr; }

  // The parameter's name: a lifetime's identifier (without `'`), or the type or const
  // parameter's identifier.
  const Ident& ident() const;
  Ident& ident_mut();
  const Attributes& attrs() const;

  Span span() const;
  // As written: attributes, name, bounds and default.
  void to_tokens(TokenStream& out) const;
  // As an impl header needs it: the default dropped (`T: Copy`, `const N: usize`).
  void to_impl_tokens(TokenStream& out) const;

 private:
  Kind kind_ = Kind::Lifetime;
  LifetimeParam lifetime_;
  TypeParam type_;
  ConstParam const_;
};

// `T: Clone + 'a`, `for<'a> F: Fn(&'a u8)`, `[u8; N]: Sized`.
struct PredicateType {
  MORVANE_NODE_MEMBERS(PredicateType);

  std::optional<BoundLifetimes> lifetimes;
  Type bounded_ty;
  Punct colon{':', Span()};
  Bounds bounds;

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

// `'a: 'b + 'c`.
struct PredicateLifetime {
  MORVANE_NODE_MEMBERS(PredicateLifetime);

  Lifetime lifetime;
  Punct colon{':', Span()};
  Punctuated<Lifetime> bounds;

  Span span() const { return lifetime.span(); }
  void to_tokens(TokenStream& out) const;
};

// A where predicate: a kind and the payload of that kind, as `GenericParam` holds its own.
struct WherePredicate {
  MORVANE_NODE_MEMBERS(WherePredicate);
  WherePredicate(PredicateType p);
  WherePredicate(PredicateLifetime p);

  enum class Kind : std::uint8_t { Type, Lifetime };

  Kind kind() const { return kind_; }
  const PredicateType* as_type() const { return kind_ == Kind::Type ? &type_ : nullptr; }
  const PredicateLifetime* as_lifetime() const {
    return kind_ == Kind::Lifetime ? &lifetime_ : nullptr;
  }
  PredicateType* as_type() { return kind_ == Kind::Type ? &type_ : nullptr; }
  PredicateLifetime* as_lifetime() { return kind_ == Kind::Lifetime ? &lifetime_ : nullptr; }

  Span span() const;
  void to_tokens(TokenStream& out) const;

 private:
  Kind kind_ = Kind::Type;
  PredicateType type_;
  PredicateLifetime lifetime_;
};

struct WhereClause {
  Ident where_token{Symbol(), Span()};
  Punctuated<WherePredicate> predicates;

  Span span() const { return where_token.span(); }
  // `where` and the predicates as written (a where clause is printed even when empty).
  void to_tokens(TokenStream& out) const;
};

// The `<...>` after an item's name, and the item's where clause.
struct Generics {
  MORVANE_NODE_MEMBERS(Generics);

  std::optional<Punct> lt;
  Punctuated<GenericParam> params;
  std::optional<Punct> gt;
  std::optional<WhereClause> where_clause;

  bool empty() const { return params.empty(); }
  Span span() const;
  // `<params>` as written, or nothing without `<`; the where clause is not printed (it has
  // its own place after the item's fields or before its body).
  void to_tokens(TokenStream& out) const;

  // The parameters for an impl header: nothing without parameters; otherwise `<`, the
  // lifetime parameters, then the type and const parameters, each in its order, without
  // defaults, `,` between, `>`. Written `<`, `>` and `,` have the call-site span.
  void impl_generics_to_tokens(TokenStream& out) const;
  // The parameters as arguments of the item's type: `<'a, T, N>`, lifetimes first.
  void type_generics_to_tokens(TokenStream& out) const;
  // `where` and the predicates, or nothing when there is no predicate.
  void where_clause_to_tokens(TokenStream& out) const;
};

// Calls `f` on every identifier inside `generics`: parameter names, lifetimes' identifiers,
// attributes (paths and tokens), bounds, defaults, types, expressions and the where clause,
// including the identifiers inside token streams kept as written (macro and attribute
// arguments, expressions). Keywords of the syntax (`where`, `const`, `for`, `dyn`, `as`,
// `mut`, ...) are not visited.
//
// `f` is any callable that takes an `Ident&`; the walk refers to it (as a pointer to it and a
// function that calls it) for the length of the call and keeps nothing.
class IdentVisitor {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, IdentVisitor>) IdentVisitor(F&& f)
      : callable_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* callable, Ident& ident) {
          (*static_cast<std::remove_reference_t<F>*>(callable))(ident);
        }) {}
  void operator()(Ident& ident) const { call_(callable_, ident); }

 private:
  void* callable_;
  void (*call_)(void* callable, Ident& ident);
};
void for_each_ident_mut(Generics& generics, IdentVisitor f);
void for_each_ident_mut(Type& ty, IdentVisitor f);
void for_each_ident_mut(TokenStream& tokens, IdentVisitor f);

}  // namespace morvane::syntax
