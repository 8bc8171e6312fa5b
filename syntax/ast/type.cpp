// Printing bounds and types, and their spans; a type's payload copied and destroyed by kind.
#include "syntax/ast/type.hpp"

#include "syntax/ast/expr.hpp"
#include "syntax/ast/generics.hpp"
#include "syntax/ast/write.hpp"

namespace morvane::syntax {

MORVANE_DEFAULT_NODE_MEMBERS(BoundLifetimes);
MORVANE_DEFAULT_NODE_MEMBERS(TraitBound);
MORVANE_DEFAULT_NODE_MEMBERS(TypeParamBound);

using detail::group;
using detail::opt;

// ---- bounds ----

void BoundLifetimes::to_tokens(TokenStream& out) const {
  out.push_back(for_token);
  out.push_back(lt);
  lifetimes.to_tokens(out);
  out.push_back(gt);
}

Span TraitBound::span() const {
  if (paren) return paren->open;
  if (tilde) return tilde->span();
  if (const_token) return const_token->span();
  if (question) return question->span();
  if (lifetimes) return lifetimes->span();
  return path.span();
}

void TraitBound::to_tokens(TokenStream& out) const {
  auto body = [&](TokenStream& o) {
    opt(o, tilde);
    opt(o, const_token);
    opt(o, question);
    if (lifetimes) lifetimes->to_tokens(o);
    path.to_tokens(o);
  };
  if (paren) {
    group(out, Delimiter::Parenthesis, *paren, body);
  } else {
    body(out);
  }
}

Span TypeParamBound::span() const {
  switch (kind) {
    case Kind::Trait:
      return trait.span();
    case Kind::Lifetime:
      return lifetime.span();
    case Kind::Verbatim:
      return verbatim.empty() ? Span::call_site() : verbatim.front().span();
  }
  return Span::call_site();
}

void TypeParamBound::to_tokens(TokenStream& out) const {
  switch (kind) {
    case Kind::Trait:
      trait.to_tokens(out);
      break;
    case Kind::Lifetime:
      lifetime.to_tokens(out);
      break;
    case Kind::Verbatim:
      out.extend(verbatim);
      break;
  }
}

// ---- types ----

void QSelf::to_tokens(TokenStream& out) const {
  out.push_back(lt);
  if (ty) ty->to_tokens(out);
  if (as_token) {
    out.push_back(*as_token);
    if (trait_path) trait_path->to_tokens(out);
  }
  out.push_back(gt);
}

void Abi::to_tokens(TokenStream& out) const {
  out.push_back(extern_token);
  if (name) out.push_back(*name);
}

Span BareFnArg::span() const {
  if (!attrs.empty()) return attrs.front().span();
  if (name) return name->first.span();
  return ty ? ty->span() : Span::call_site();
}

void BareFnArg::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  if (name) {
    out.push_back(name->first);
    out.push_back(name->second);
  }
  if (ty) ty->to_tokens(out);
}

void BareVariadic::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  if (name) {
    out.push_back(name->first);
    out.push_back(name->second);
  }
  for (const Punct& p : dots) out.push_back(p);
  opt(out, comma);
}

void Macro::to_tokens(TokenStream& out) const {
  path.to_tokens(out);
  out.push_back(bang);
  out.push_back(delim_span.make(delimiter, tokens));
}

Type::Type(TypeReference p) : kind_(Kind::Reference), payload_(new TypeReference(std::move(p))) {}
Type::Type(TypePtr p) : kind_(Kind::Ptr), payload_(new TypePtr(std::move(p))) {}
Type::Type(TypeSlice p) : kind_(Kind::Slice), payload_(new TypeSlice(std::move(p))) {}
Type::Type(TypeArray p) : kind_(Kind::Array), payload_(new TypeArray(std::move(p))) {}
Type::Type(TypeTuple p) : kind_(Kind::Tuple), payload_(new TypeTuple(std::move(p))) {}
Type::Type(TypeBareFn p) : kind_(Kind::BareFn), payload_(new TypeBareFn(std::move(p))) {}
Type::Type(TypeImplTrait p) : kind_(Kind::ImplTrait), payload_(new TypeImplTrait(std::move(p))) {}
Type::Type(TypeTraitObject p)
    : kind_(Kind::TraitObject), payload_(new TypeTraitObject(std::move(p))) {}
Type::Type(TypeNever p) : kind_(Kind::Never), payload_(new TypeNever(std::move(p))) {}
Type::Type(TypeInfer p) : kind_(Kind::Infer), payload_(new TypeInfer(std::move(p))) {}
Type::Type(Macro p) : kind_(Kind::Macro), payload_(new Macro(std::move(p))) {}
Type::Type(TypeParen p) : kind_(Kind::Paren), payload_(new TypeParen(std::move(p))) {}
Type::Type(TypeGroup p) : kind_(Kind::Group), payload_(new TypeGroup(std::move(p))) {}

Type::Type(const Type& other) : kind_(other.kind_) {
  if (!other.payload_) return;
  switch (kind_) {
    case Kind::Path:
      payload_ = new TypePath(*other.as<TypePath>());
      break;
    case Kind::Reference:
      payload_ = new TypeReference(*other.as<TypeReference>());
      break;
    case Kind::Ptr:
      payload_ = new TypePtr(*other.as<TypePtr>());
      break;
    case Kind::Slice:
      payload_ = new TypeSlice(*other.as<TypeSlice>());
      break;
    case Kind::Array:
      payload_ = new TypeArray(*other.as<TypeArray>());
      break;
    case Kind::Tuple:
      payload_ = new TypeTuple(*other.as<TypeTuple>());
      break;
    case Kind::BareFn:
      payload_ = new TypeBareFn(*other.as<TypeBareFn>());
      break;
    case Kind::ImplTrait:
      payload_ = new TypeImplTrait(*other.as<TypeImplTrait>());
      break;
    case Kind::TraitObject:
      payload_ = new TypeTraitObject(*other.as<TypeTraitObject>());
      break;
    case Kind::Never:
      payload_ = new TypeNever(*other.as<TypeNever>());
      break;
    case Kind::Infer:
      payload_ = new TypeInfer(*other.as<TypeInfer>());
      break;
    case Kind::Macro:
      payload_ = new Macro(*other.as<Macro>());
      break;
    case Kind::Paren:
      payload_ = new TypeParen(*other.as<TypeParen>());
      break;
    case Kind::Group:
      payload_ = new TypeGroup(*other.as<TypeGroup>());
      break;
    case Kind::Verbatim:
      payload_ = new TokenStream(*other.as<TokenStream>());
      break;
  }
}

void Type::destroy() noexcept {
  switch (kind_) {
    case Kind::Path:
      delete as<TypePath>();
      break;
    case Kind::Reference:
      delete as<TypeReference>();
      break;
    case Kind::Ptr:
      delete as<TypePtr>();
      break;
    case Kind::Slice:
      delete as<TypeSlice>();
      break;
    case Kind::Array:
      delete as<TypeArray>();
      break;
    case Kind::Tuple:
      delete as<TypeTuple>();
      break;
    case Kind::BareFn:
      delete as<TypeBareFn>();
      break;
    case Kind::ImplTrait:
      delete as<TypeImplTrait>();
      break;
    case Kind::TraitObject:
      delete as<TypeTraitObject>();
      break;
    case Kind::Never:
      delete as<TypeNever>();
      break;
    case Kind::Infer:
      delete as<TypeInfer>();
      break;
    case Kind::Macro:
      delete as<Macro>();
      break;
    case Kind::Paren:
      delete as<TypeParen>();
      break;
    case Kind::Group:
      delete as<TypeGroup>();
      break;
    case Kind::Verbatim:
      delete as<TokenStream>();
      break;
  }
  payload_ = nullptr;
  kind_ = Kind::Verbatim;
}

const TokenStream& Type::empty_tokens() {
  static const TokenStream empty;
  return empty;
}

Span Type::span() const {
  switch (kind()) {
    case Kind::Path: {
      const TypePath& t = *as<TypePath>();
      return t.qself ? t.qself->span() : t.path.span();
    }
    case Kind::Reference:
      return as<TypeReference>()->and_token.span();
    case Kind::Ptr:
      return as<TypePtr>()->star.span();
    case Kind::Slice:
      return as<TypeSlice>()->delim.open;
    case Kind::Array:
      return as<TypeArray>()->delim.open;
    case Kind::Tuple:
      return as<TypeTuple>()->delim.open;
    case Kind::Paren:
      return as<TypeParen>()->delim.open;
    case Kind::Group:
      return as<TypeGroup>()->delim.open;
    case Kind::BareFn: {
      const TypeBareFn& t = *as<TypeBareFn>();
      if (t.for_lifetimes) return t.for_lifetimes->span();
      if (t.unsafe_token) return t.unsafe_token->span();
      if (t.abi) return t.abi->extern_token.span();
      return t.fn_token.span();
    }
    case Kind::ImplTrait:
      return as<TypeImplTrait>()->impl_token.span();
    case Kind::Infer:
      return as<TypeInfer>()->underscore.span();
    case Kind::TraitObject: {
      const TypeTraitObject& t = *as<TypeTraitObject>();
      if (t.dyn_token) return t.dyn_token->span();
      return t.bounds.empty() ? Span::call_site() : t.bounds.front().span();
    }
    case Kind::Never:
      return as<TypeNever>()->bang.span();
    case Kind::Macro:
      return as<Macro>()->span();
    case Kind::Verbatim: {
      const TokenStream& t = *get_if<TokenStream>();
      return t.empty() ? Span::call_site() : t.front().span();
    }
  }
  return Span::call_site();
}

// A path type, what nearly every field's type is, is written here, in a small frame; the others
// through the switch over every kind.
void Type::to_tokens(TokenStream& out) const {
  if (kind_ != Kind::Path) return other_to_tokens(out);
  const TypePath& t = *as<TypePath>();
  if (t.qself) t.qself->to_tokens(out);
  t.path.to_tokens(out);
}

void Type::other_to_tokens(TokenStream& out) const {
  auto elem_tokens = [](const Box<Type>& elem) {
    return [&elem](TokenStream& o) {
      if (elem) elem->to_tokens(o);
    };
  };
  switch (kind()) {
    case Kind::Path:
      to_tokens(out);
      break;
    case Kind::Reference: {
      const TypeReference& t = *as<TypeReference>();
      out.push_back(t.and_token);
      if (t.lifetime) t.lifetime->to_tokens(out);
      opt(out, t.mut_token);
      elem_tokens(t.elem)(out);
      break;
    }
    case Kind::Ptr: {
      const TypePtr& t = *as<TypePtr>();
      out.push_back(t.star);
      out.push_back(t.const_or_mut);
      elem_tokens(t.elem)(out);
      break;
    }
    case Kind::Slice: {
      const TypeSlice& t = *as<TypeSlice>();
      group(out, Delimiter::Bracket, t.delim, elem_tokens(t.elem));
      break;
    }
    case Kind::Array: {
      const TypeArray& t = *as<TypeArray>();
      group(out, Delimiter::Bracket, t.delim, [&](TokenStream& o) {
        elem_tokens(t.elem)(o);
        o.push_back(t.semi);
        if (t.len) t.len->to_tokens(o);
      });
      break;
    }
    case Kind::Tuple: {
      const TypeTuple& t = *as<TypeTuple>();
      group(out, Delimiter::Parenthesis, t.delim, [&](TokenStream& o) { t.elems.to_tokens(o); });
      break;
    }
    case Kind::BareFn: {
      const TypeBareFn& t = *as<TypeBareFn>();
      if (t.for_lifetimes) t.for_lifetimes->to_tokens(out);
      opt(out, t.unsafe_token);
      if (t.abi) t.abi->to_tokens(out);
      out.push_back(t.fn_token);
      group(out, Delimiter::Parenthesis, t.delim, [&](TokenStream& o) {
        t.inputs.to_tokens(o);
        if (t.variadic) t.variadic->to_tokens(o);
      });
      t.output.to_tokens(out);
      break;
    }
    case Kind::ImplTrait: {
      const TypeImplTrait& t = *as<TypeImplTrait>();
      out.push_back(t.impl_token);
      t.bounds.to_tokens(out);
      break;
    }
    case Kind::TraitObject: {
      const TypeTraitObject& t = *as<TypeTraitObject>();
      opt(out, t.dyn_token);
      t.bounds.to_tokens(out);
      break;
    }
    case Kind::Never:
      out.push_back(as<TypeNever>()->bang);
      break;
    case Kind::Infer:
      out.push_back(as<TypeInfer>()->underscore);
      break;
    case Kind::Macro:
      as<Macro>()->to_tokens(out);
      break;
    case Kind::Paren: {
      const TypeParen& t = *as<TypeParen>();
      group(out, Delimiter::Parenthesis, t.delim, elem_tokens(t.elem));
      break;
    }
    case Kind::Group: {
      const TypeGroup& t = *as<TypeGroup>();
      group(out, Delimiter::None, t.delim, elem_tokens(t.elem));
      break;
    }
    case Kind::Verbatim:
      out.extend(*get_if<TokenStream>());
      break;
  }
}

TokenStream Type::to_token_stream() const { return syntax::to_token_stream(*this); }

}  // namespace morvane::syntax
