// The compact token printer. Nesting is walked with an explicit stack of groups.
#include "tools/readable/print.hpp"

#include <string_view>
#include <vector>

#include "syntax/parse.hpp"

namespace morvane::syntax {

namespace {

enum class Prev : std::uint8_t { Start, Glue, Ident, Punct, Literal, Group };

struct Writer {
  std::string out;
  Prev prev = Prev::Start;
  char prev_punct = 0;
  bool prev_joint = false;
  std::string_view prev_text;  // the text of the previous token when it is a literal
  std::string_view prev_op2;   // the two-character operator the previous token completed
  bool prev_operand = false;   // the previous token ends an operand (`x`, `1`, `)`)
  bool prev_prefix = false;    // the previous token is a prefix operator (`&x`, `-1`, `*const`)
  bool prev_lifetime = false;  // the previous token is the name of a lifetime
  // Where a `.` was glued to a number: `1.` would lex as a float, so unless an identifier or
  // another `.` follows (`t.0.x`, `1..2`, which lex apart again) the `.` gets its space back.
  std::size_t glued_dot = std::string::npos;

  void settle_dot(bool keeps_glue) {
    if (glued_dot != std::string::npos && !keeps_glue) out.insert(glued_dot, " ");
    glued_dot = std::string::npos;
  }

  bool glue_after() const {
    if (prev == Prev::Start || prev == Prev::Glue) return true;
    if (prev == Prev::Punct) {
      if (prev_joint || prev_op2 == "::") return true;
      if (prev_prefix) return true;
      return std::string_view(".<#?$").find(prev_punct) != std::string_view::npos;
    }
    return false;
  }

  void space_before(const TokenTree& t) {
    settle_dot(t.is_ident() || t.is_punct('.'));
    if (glue_after()) return;
    if (const Punct* p = t.punct()) {
      char ch = p->as_char();
      // `0.` and `.` glued would lex as `0` and `..`.
      if (ch == '.' && prev == Prev::Literal && prev_text.ends_with('.')) {
        out += ' ';
        return;
      }
      if (std::string_view(",;:.>").find(ch) != std::string_view::npos) return;
      if (ch == '?' && prev_operand) return;
      if ((ch == '<' || ch == '!') && prev == Prev::Ident && !prev_lifetime) return;
    }
    if (const Group* g = t.group()) {
      if (g->delimiter() == Delimiter::Parenthesis || g->delimiter() == Delimiter::Bracket) {
        if ((prev == Prev::Ident && !prev_lifetime) || prev == Prev::Group) return;
        if (prev == Prev::Punct && prev_punct == '>' && prev_op2.empty()) return;
      }
    }
    out += ' ';
  }

  void token(const TokenTree& t) {
    space_before(t);
    std::string_view op2;
    bool operand = false, prefix = false, lifetime = false;
    if (const Ident* i = t.ident()) {
      out += i->to_string();
      // A keyword ends no operand, but a path keyword (`self`) does.
      operand = i->is_raw() || !i->symbol().is_keyword() || i->symbol().is_path_keyword();
      lifetime = prev == Prev::Punct && prev_punct == '\'' && prev_joint;
      prev = Prev::Ident;
    } else if (const Punct* p = t.punct()) {
      char ch = p->as_char();
      if (ch == '.' && prev == Prev::Literal && !prev_text.empty() && prev_text[0] >= '0' &&
          prev_text[0] <= '9') {
        glued_dot = out.size();
      }
      out += ch;
      if (prev == Prev::Punct && prev_joint && prev_op2.empty()) {
        static const std::string_view ops[] = {
            "::", "->", "=>", "==", "!=", "<=", ">=", "&&", "||", ".."};
        for (std::string_view op : ops)
          if (op[0] == prev_punct && op[1] == ch) op2 = op;
      }
      prefix = std::string_view("&*-!").find(ch) != std::string_view::npos && !prev_operand &&
               !(prev == Prev::Punct && prev_joint);
      operand = ch == '?' && prev_operand;
      prev = Prev::Punct;
      prev_punct = ch;
      prev_joint = p->is_joint();
    } else if (const Literal* l = t.literal()) {
      out += l->text();
      operand = true;
      prev = Prev::Literal;
      prev_text = l->text();
    }
    prev_op2 = op2;
    prev_operand = operand;
    prev_prefix = prefix;
    prev_lifetime = lifetime;
  }

  void after_group() {
    prev = Prev::Group;
    prev_op2 = {};
    prev_operand = true;
    prev_prefix = false;
    prev_lifetime = false;
  }
};

const char* shown_open(Delimiter d) {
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

const char* shown_close(Delimiter d, bool empty) {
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
    const Group* group;
  };
  std::vector<Frame> stack{{&tokens, 0, nullptr}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.stream->size()) {
      w.settle_dot(false);
      if (f.group) {
        Delimiter d = f.group->delimiter();
        w.out += shown_close(d, f.group->stream().empty());
        if (d != Delimiter::None) w.after_group();
      }
      stack.pop_back();
      continue;
    }
    const TokenTree& t = (*f.stream)[f.next++];
    if (const Group* g = t.group()) {
      w.space_before(t);
      Delimiter d = g->delimiter();
      if (d == Delimiter::Brace && g->stream().empty()) {
        w.out += "{}";
        w.after_group();
        continue;
      }
      w.out += shown_open(d);
      if (d != Delimiter::None) w.prev = Prev::Glue;
      stack.push_back({&g->stream(), 0, g});
    } else {
      w.token(t);
    }
  }
  return w.out;
}

}  // namespace morvane::syntax
