// Printing paths and generic arguments, and their spans and comparison.
#include "syntax/ast/path.hpp"

#include "syntax/ast/expr.hpp"
#include "syntax/ast/type.hpp"
#include "syntax/ast/write.hpp"

namespace morvane::syntax {

// Writes paths and their generic arguments back out as tokens, gives each a span, and compares
// paths. Both `Path::to_tokens` and `AngleBracketedGenericArguments::to_tokens` go through
// `PathWriter`, whose `path` and `args` call each other for nested path types and hand the other
// arguments to the node's own `to_tokens`. Everything is appended to the caller's stream, so the
// order of the calls is the order of the written source.
MORVANE_DEFAULT_NODE_MEMBERS(PathArguments);
MORVANE_DEFAULT_NODE_MEMBERS(Path);
MORVANE_DEFAULT_NODE_MEMBERS(GenericArgument);

using detail::group;
using detail::opt;

void ReturnType::to_tokens(TokenStream& out) const {
  if (!arrow) return;
  arrow->to_tokens(out);
  if (ty) ty->to_tokens(out);
}

void ParenthesizedGenericArguments::to_tokens(TokenStream& out) const {
  group(out, Delimiter::Parenthesis, paren, [&](TokenStream& in) { inputs.to_tokens(in); });
  output.to_tokens(out);
}

void PathArguments::to_tokens(TokenStream& out) const {
  switch (kind) {
    case Kind::None:
      break;
    case Kind::AngleBracketed:
      if (angle_bracketed) angle_bracketed->to_tokens(out);
      break;
    case Kind::Parenthesized:
      if (parenthesized) parenthesized->to_tokens(out);
      break;
  }
}

void PathSegment::to_tokens(TokenStream& out) const {
  out.push_back(ident);
  arguments.to_tokens(out);
}

Path Path::make(std::initializer_list<std::string_view> segments, bool leading_colon, Span span) {
  Path p;
  // The one `span` goes on every identifier and `::`, so a message about any token of the path
  // points to the same place.
  if (leading_colon) p.leading_colon = Punct2::make(':', ':', span);
  for (std::string_view s : segments)
    p.segments.push(PathSegment{Ident(s, span), {}}, Punct2::make(':', ':', span));
  return p;
}

Path Path::from_ident(Ident ident) {
  Path p;
  // With one segment, no arguments and no leading `::`, the result is a path for which `get_ident`
  // is not null.
  p.segments.push_value(PathSegment{ident, {}});
  return p;
}

Span Path::span() const {
  // The span is that of the path's start, not of its whole extent; a path with neither `::` nor
  // segments falls back to the call site.
  if (leading_colon) return leading_colon->span();
  if (!segments.empty()) return segments.front().span();
  return Span::call_site();
}

namespace {

// Writes paths straight into a stream. A segment's parenthesized arguments, and a generic
// argument other than a path type, are written the general way. The tokens and their order
// are those of the nodes' own `to_tokens`.
class PathWriter {
 public:
  explicit PathWriter(TokenStream& out) : out_(out) {}

  void path(const Path& path) {
    if (path.leading_colon) put(*path.leading_colon);
    const std::size_t n = path.segments.size();
    for (std::size_t i = 0; i < n; ++i) {
      const PathSegment& segment = path.segments[i];
      put(segment.ident);
      switch (segment.arguments.kind) {
        case PathArguments::Kind::None:
          break;
        case PathArguments::Kind::AngleBracketed:
          // For `Vec<Option<u8>>`, `path` writes `Vec`, `args` writes `<` and calls `path` for
          // `Option`, which calls `args` again for `<u8>`; the outer `>` comes last.
          if (segment.arguments.angle_bracketed) args(*segment.arguments.angle_bracketed);
          break;
        case PathArguments::Kind::Parenthesized:
          general(segment.arguments);
          break;
      }
      if (const Punct2* sep = path.segments.punct_after(i)) put(*sep);
    }
  }

  void args(const AngleBracketedGenericArguments& args) {
    if (args.colon2) put(*args.colon2);
    put(args.lt);
    const std::size_t n = args.args.size();
    for (std::size_t i = 0; i < n; ++i) {
      const GenericArgument& arg = args.args[i];
      // The kind is tested before `ty` because an `AssocType` argument uses `ty` too: without the
      // test, `Item = u8` would be written as just `u8`.
      const TypePath* p = arg.kind == GenericArgument::Kind::Type ? arg.ty.as_path() : nullptr;
      // `path` knows nothing of a `qself`, so `<T as Trait>::Item` must go the general way or lose
      // its `<T as Trait>`.
      if (p && !p->qself) {
        path(p->path);
      } else {
        general(arg);
      }
      if (const Punct* sep = args.args.punct_after(i)) put(*sep);
    }
    put(args.gt);
  }

 private:
  template <class Leaf>
  void put(const Leaf& leaf) {
    out_.push_back(leaf);
  }
  // Overload resolution prefers this non-template form for a `Punct2`, so a `::` enters the stream
  // as two puncts.
  void put(const Punct2& op) {
    put(op.first);
    put(op.second);
  }
  template <class Node>
  void general(const Node& node) {
    node.to_tokens(out_);
  }

  // Not owned: the stream must outlive the writer, which is why writers are made as temporaries
  // for a single call.
  TokenStream& out_;
};

}  // namespace

void Path::to_tokens(TokenStream& out) const { PathWriter(out).path(*this); }

void AngleBracketedGenericArguments::to_tokens(TokenStream& out) const {
  PathWriter(out).args(*this);
}

// The call is qualified because the member of the same name would otherwise hide the free
// function.
TokenStream Path::to_token_stream() const { return syntax::to_token_stream(*this); }

// The pointer refers into this path's segments, so it must not be kept past a change to them or
// the path's end. `::a`, `a::b` and `a<T>` all give null.
const Ident* Path::get_ident() const {
  if (leading_colon || segments.size() != 1 || !segments.front().arguments.is_none())
    return nullptr;
  return &segments.front().ident;
}

bool Path::is_ident(std::string_view text) const {
  const Ident* i = get_ident();
  // A raw identifier never matches, whatever `text` is.
  return i && !i->is_raw() && i->text() == text;
}

bool operator==(const Path& a, const Path& b) {
  if (a.leading_colon.has_value() != b.leading_colon.has_value()) return false;
  // The loop indexes both lists by the size of `a`, so the sizes must be equal first. `a<T>::b`
  // and `a<U>::b` compare equal.
  if (a.segments.size() != b.segments.size()) return false;
  for (std::size_t i = 0; i < a.segments.size(); ++i)
    if (!(a.segments[i].ident == b.segments[i].ident)) return false;
  return true;
}

Span GenericArgument::span() const {
  switch (kind) {
    case Kind::Lifetime:
      return lifetime.span();
    case Kind::Type:
      return ty.span();
    case Kind::Const:
      return expr ? expr->span() : Span::call_site();
    case Kind::AssocType:
    case Kind::AssocConst:
    case Kind::Constraint:
      // The associated kinds start at their name: `Item = u8` has the span of `Item`, not of `u8`.
      return assoc ? assoc->ident.span() : Span::call_site();
  }
  return Span::call_site();
}

void GenericArgument::to_tokens(TokenStream& out) const {
  switch (kind) {
    case Kind::Lifetime:
      lifetime.to_tokens(out);
      break;
    case Kind::Type:
      ty.to_tokens(out);
      break;
    case Kind::Const:
      if (expr) expr->to_tokens(out);
      break;
    case Kind::AssocType:
    case Kind::AssocConst:
    case Kind::Constraint:
      // Without `assoc` nothing is written, even if `ty` or `expr` is set, since a value alone
      // would read as a plain argument.
      if (!assoc) break;
      out.push_back(assoc->ident);
      // The generics belong to the name and come before the `=` or `:`, as in `Item<'a> = T`.
      if (assoc->generics) assoc->generics->to_tokens(out);
      if (kind == Kind::Constraint) {
        opt(out, assoc->colon);
        assoc->bounds.to_tokens(out);
      } else {
        opt(out, assoc->eq);
        if (kind == Kind::AssocType) {
          ty.to_tokens(out);
        } else if (expr) {
          expr->to_tokens(out);
        }
      }
      break;
  }
}

}  // namespace morvane::syntax
