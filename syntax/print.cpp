// The compact token printer. Nesting is walked with an explicit stack of groups.
#include "syntax/print.hpp"

#include <string_view>
#include <vector>

namespace morvane::syntax {

namespace {

// Prints a token stream in one forward pass, choosing each space from what was last written and
// the token about to follow. The walk in `to_rust_text` writes group delimiters itself and passes
// every other token to `Writer`, which holds the output and the memory of the last token. Both
// update that memory after writing, because the next spacing decision reads it.
enum class Prev : std::uint8_t { Start, Glue, Ident, Punct, Literal, Group };

struct Writer {
  std::string out;
  Prev prev = Prev::Start;
  char prev_punct = 0;
  bool prev_joint = false;
  bool prev_colon2 = false;  // the previous token completed `::`

  bool glue_after() const {
    if (prev == Prev::Start || prev == Prev::Glue) return true;
    if (prev == Prev::Punct) {
      // Keeps multi-character operators whole: in `+=` the `+` is joint, so `=` follows directly.
      if (prev_joint || prev_colon2) return true;
      return std::string_view(".<#&*!?$-").find(prev_punct) != std::string_view::npos;
    }
    return false;
  }

  void space_before(const TokenTree& t) {
    if (glue_after()) return;
    if (const Punct* p = t.punct()) {
      if (std::string_view(",;:.?>").find(p->as_char()) != std::string_view::npos) return;
      if ((p->as_char() == '<' || p->as_char() == '!') && prev == Prev::Ident) return;
    }
    if (const Group* g = t.group()) {
      if (g->delimiter() == Delimiter::Parenthesis || g->delimiter() == Delimiter::Bracket) {
        // Lets calls and indexing chain, as in `f(x)[0]`; a brace group still gets its space, as
        // in `f(x) { y }`.
        if (prev == Prev::Ident || prev == Prev::Group) return;
      }
    }
    out += ' ';
  }

  void token(const TokenTree& t) {
    space_before(t);
    bool colon2 = false;
    if (const Ident* i = t.ident()) {
      out += i->to_string();
      prev = Prev::Ident;
    } else if (const Punct* p = t.punct()) {
      out += p->as_char();
      // Must be computed before the fields below are overwritten. In `a::b` the second colon is
      // not joint, so without this flag the result would be `a:: b`; the single colon in `T:
      // Clone` leaves it false and keeps its space.
      colon2 = p->as_char() == ':' && prev == Prev::Punct && prev_punct == ':' && prev_joint;
      prev = Prev::Punct;
      prev_punct = p->as_char();
      prev_joint = p->is_joint();
    } else if (const Literal* l = t.literal()) {
      out += l->text();
      prev = Prev::Literal;
    }
    prev_colon2 = colon2;
  }
};

const char* open_text(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return "(";
    case Delimiter::Brace:
      return "{ ";
    case Delimiter::Bracket:
      return "[";
    case Delimiter::None:
      return "";
  }
  return "";
}

const char* close_text(Delimiter d, bool empty) {
  switch (d) {
    case Delimiter::Parenthesis:
      return ")";
    case Delimiter::Brace:
      return empty ? "}" : " }";
    case Delimiter::Bracket:
      return "]";
    case Delimiter::None:
      return "";
  }
  return "";
}

}  // namespace

std::string to_rust_text(const TokenStream& tokens) {
  Writer w;
  struct Frame {
    const TokenStream* stream;
    std::size_t next;
    // Null for the outermost stream, which has no delimiter to close.
    const Group* group;
  };
  std::vector<Frame> stack{{&tokens, 0, nullptr}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.stream->size()) {
      if (f.group) {
        Delimiter d = f.group->delimiter();
        w.out += close_text(d, f.group->stream().empty());
        w.prev = d == Delimiter::None ? w.prev : Prev::Group;
        w.prev_colon2 = false;
      }
      stack.pop_back();
      continue;
    }
    // Advances before descending: the `push_back` below may reallocate the stack and leave `f`
    // dangling, while `t` points into the token stream and stays valid.
    const TokenTree& t = (*f.stream)[f.next++];
    if (const Group* g = t.group()) {
      w.space_before(t);
      Delimiter d = g->delimiter();
      // Written whole, since the opening text's inner space would give `{ }`.
      if (d == Delimiter::Brace && g->stream().empty()) {
        w.out += "{}";
        w.prev = Prev::Group;
        w.prev_colon2 = false;
        continue;
      }
      w.out += open_text(d);
      if (d != Delimiter::None) w.prev = Prev::Glue;
      stack.push_back({&g->stream(), 0, g});
    } else {
      w.token(t);
    }
  }
  return w.out;
}

}  // namespace morvane::syntax
