// The identifier walk: every identifier inside a node, reached mutably, for renaming.
//
// The walk follows the tree of `syntax/ast.hpp` and, where a node keeps tokens as written
// (attribute arguments, macro invocations, expressions, verbatim bounds), walks those tokens,
// groups included. Keyword tokens that the grammar stores (`where`, `for`, `dyn`, `const`, ...)
// are not visited: they are syntax, not names. Recursion follows the tree, whose depth the
// parser bounds; token streams are walked with an explicit stack.
#include "syntax/ast.hpp"

namespace morvane::syntax {

namespace {

using Visit = IdentVisitor;

// Declared ahead because the overloads call each other in cycles: a path's arguments hold types,
// an array type holds a length expression, and an expression may hold a path again.
void walk(Path& p, const Visit& f);
void walk(Type& t, const Visit& f);
void walk(Expr& e, const Visit& f);
void walk(Bounds& b, const Visit& f);
void walk(GenericParam& p, const Visit& f);

// The visitor receives the bare identifier, so `'a` arrives as `a` and nothing in the call tells
// it that the name belongs to a lifetime.
void walk(Lifetime& l, const Visit& f) { f(l.ident); }

// The path is visited in each form, then what follows it: `#[a(b = c)]` yields a, b and c, the
// last two from the raw tokens. An attribute that is just a path ends after its path.
void walk(std::span<Attribute> attrs, const Visit& f) {
  for (Attribute& a : attrs) {
    walk(a.meta.path_mut(), f);
    if (MetaList* list = a.meta.list()) {
      for_each_ident_mut(list->tokens, f);
    } else if (MetaNameValue* nv = a.meta.name_value(); nv && nv->value) {
      walk(*nv->value, f);
    }
  }
}

void walk(ReturnType& r, const Visit& f) {
  if (r.ty) walk(*r.ty, f);
}

void walk(AngleBracketedGenericArguments& a, const Visit& f);

void walk(GenericArgument& g, const Visit& f) {
  switch (g.kind) {
    case GenericArgument::Kind::Lifetime:
      walk(g.lifetime, f);
      break;
    case GenericArgument::Kind::Type:
      walk(g.ty, f);
      break;
    case GenericArgument::Kind::Const:
      if (g.expr) walk(*g.expr, f);
      break;
    // These three share `assoc`, and the parts are visited in written order: for `I<Item = u8>`
    // the path walk has already visited I, and here come Item and then u8. Without `assoc` the
    // argument is skipped whole, since the lines below dereference it.
    case GenericArgument::Kind::AssocType:
    case GenericArgument::Kind::AssocConst:
    case GenericArgument::Kind::Constraint:
      if (!g.assoc) break;
      f(g.assoc->ident);
      if (g.assoc->generics) walk(*g.assoc->generics, f);
      if (g.kind == GenericArgument::Kind::AssocType) walk(g.ty, f);
      if (g.kind == GenericArgument::Kind::AssocConst && g.expr) walk(*g.expr, f);
      if (g.kind == GenericArgument::Kind::Constraint) walk(g.assoc->bounds, f);
      break;
  }
}

void walk(AngleBracketedGenericArguments& a, const Visit& f) {
  for (GenericArgument& g : a.args) walk(g, f);
}

// Names come in source order, each segment before its arguments: `Fn(u8) -> T` gives Fn, u8, T.
void walk(Path& p, const Visit& f) {
  for (PathSegment& s : p.segments) {
    f(s.ident);
    if (s.arguments.angle_bracketed) walk(*s.arguments.angle_bracketed, f);
    if (s.arguments.parenthesized) {
      for (Type& t : s.arguments.parenthesized->inputs) walk(t, f);
      walk(s.arguments.parenthesized->output, f);
    }
  }
}

// The names introduced by `for<'a>` are visited like their uses, so a rename changes the binder
// and the uses together.
void walk(BoundLifetimes& b, const Visit& f) {
  for (GenericParam& p : b.lifetimes) walk(p, f);
}

void walk(Bounds& bounds, const Visit& f) {
  for (TypeParamBound& b : bounds) {
    switch (b.kind) {
      case TypeParamBound::Kind::Trait:
        if (b.trait.lifetimes) walk(*b.trait.lifetimes, f);
        walk(b.trait.path, f);
        break;
      case TypeParamBound::Kind::Lifetime:
        walk(b.lifetime, f);
        break;
      case TypeParamBound::Kind::Verbatim:
        for_each_ident_mut(b.verbatim, f);
        break;
    }
  }
}

// Boxed children may be null, and a null one contributes no names. The type walks below rely on
// this check and pass their boxes on unchecked.
void walk(Box<Type>& t, const Visit& f) {
  if (t) walk(*t, f);
}

// Each kind of type, chosen by its payload's type.
void walk_type(TypePath& t, const Visit& f) {
  // For `<u8 as A>::B` this visits u8, then A, then the names held in `t.path`. The trait part is
  // optional, as in `<u8>::B`.
  if (t.qself) {
    walk(t.qself->ty, f);
    if (t.qself->trait_path) walk(*t.qself->trait_path, f);
  }
  walk(t.path, f);
}
void walk_type(TypeReference& t, const Visit& f) {
  if (t.lifetime) walk(*t.lifetime, f);
  walk(t.elem, f);
}
void walk_type(TypePtr& t, const Visit& f) { walk(t.elem, f); }
void walk_type(TypeSlice& t, const Visit& f) { walk(t.elem, f); }
void walk_type(TypeArray& t, const Visit& f) {
  walk(t.elem, f);
  if (t.len) walk(*t.len, f);
}
void walk_type(TypeTuple& t, const Visit& f) {
  for (Type& e : t.elems) walk(e, f);
}
void walk_type(TypeBareFn& t, const Visit& f) {
  if (t.for_lifetimes) walk(*t.for_lifetimes, f);
  for (BareFnArg& a : t.inputs) {
    walk(a.attrs, f);
    // Argument names are optional. The name is stored as a pair, and only its first half, the
    // identifier, goes to the visitor.
    if (a.name) f(a.name->first);
    walk(a.ty, f);
  }
  if (t.variadic) {
    walk(t.variadic->attrs, f);
    if (t.variadic->name) f(t.variadic->name->first);
  }
  walk(t.output, f);
}
void walk_type(TypeImplTrait& t, const Visit& f) { walk(t.bounds, f); }
void walk_type(TypeTraitObject& t, const Visit& f) { walk(t.bounds, f); }
// Types without names still need an overload, because the switch in `walk(Type&)` expands to a
// `walk_type` call for each kind listed in type_kind.def.
void walk_type(TypeNever&, const Visit&) {}
void walk_type(TypeInfer&, const Visit&) {}
void walk_type(Macro& m, const Visit& f) {
  walk(m.path, f);
  for_each_ident_mut(m.tokens, f);
}
void walk_type(TypeParen& t, const Visit& f) { walk(t.elem, f); }
void walk_type(TypeGroup& t, const Visit& f) { walk(t.elem, f); }
void walk_type(TokenStream& t, const Visit& f) { for_each_ident_mut(t, f); }

// The included list expands to one case per kind. The result of `get_if` is dereferenced
// unchecked, so each row must pair a kind with the payload that kind really holds. A row whose
// payload has no matching `walk_type` does not compile.
void walk(Type& ty, const Visit& f) {
  switch (ty.kind()) {
#define MORVANE_TYPE_KIND(kind, payload) \
  case Type::Kind::kind:                 \
    walk_type(*ty.get_if<payload>(), f); \
    break;
#include "syntax/ast/type_kind.def"
  }
}

// An expression prints its tokens, so renaming them renames the expression. The structure
// is renamed too, so that it keeps agreeing with the tokens.
void walk(Expr& e, const Visit& f) {
  // One written name can reach the visitor several times, from these tokens and again from an
  // operand or the path, each time as a separate `Ident`. A visitor should therefore decide by the
  // name and not count its calls.
  for_each_ident_mut(e.tokens, f);
  for (Expr& o : e.operands) walk(o, f);
  if (e.path) walk(*e.path, f);
  if (e.ty) walk(*e.ty, f);
  if (e.member) f(*e.member);
}

// The declared name goes through the same visitor as the bounds, types and defaults, so a
// declaration and its uses cannot drift apart. `const N: usize = 3` visits N, then usize, then
// whatever the default holds.
void walk(GenericParam& p, const Visit& f) {
  if (LifetimeParam* l = p.as_lifetime()) {
    walk(l->attrs, f);
    walk(l->lifetime, f);
    for (Lifetime& b : l->bounds) walk(b, f);
  } else if (TypeParam* t = p.as_type()) {
    walk(t->attrs, f);
    f(t->ident);
    walk(t->bounds, f);
    if (t->default_type) walk(*t->default_type, f);
  } else if (ConstParam* c = p.as_const()) {
    walk(c->attrs, f);
    f(c->ident);
    walk(c->ty, f);
    if (c->default_value) walk(*c->default_value, f);
  }
}

}  // namespace

// A group is queued and read after the rest of its stream, last group first: `a (b) c (d) e` is
// visited as a, c, e, d, b. The stack holds pointers into the streams themselves, so the visitor
// may change an identifier in place but must not add or remove trees.
void for_each_ident_mut(TokenStream& tokens, IdentVisitor f) {
  if (tokens.empty()) return;
  std::vector<TokenStream*> stack{&tokens};
  while (!stack.empty()) {
    TokenStream* s = stack.back();
    stack.pop_back();
    for (TokenTree& t : s->make_mut()) {
      if (Ident* i = t.ident()) {
        f(*i);
      } else if (Group* g = t.group()) {
        if (!g->stream().empty()) stack.push_back(&g->stream_mut());
      }
    }
  }
}

void for_each_ident_mut(Type& ty, IdentVisitor f) { walk(ty, f); }

// Covers the parameter list and the where clause, which are stored apart; a rename that stopped
// after the parameters would leave predicates naming the old parameter.
void for_each_ident_mut(Generics& generics, IdentVisitor f) {
  for (GenericParam& p : generics.params) walk(p, f);
  if (!generics.where_clause) return;
  for (WherePredicate& w : generics.where_clause->predicates) {
    if (PredicateType* t = w.as_type()) {
      if (t->lifetimes) walk(*t->lifetimes, f);
      walk(t->bounded_ty, f);
      walk(t->bounds, f);
    } else if (PredicateLifetime* l = w.as_lifetime()) {
      walk(l->lifetime, f);
      for (Lifetime& b : l->bounds) walk(b, f);
    }
  }
}

}  // namespace morvane::syntax
