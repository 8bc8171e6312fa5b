// Both printers walk a flattened form of the stream (one entry per token and per delimiter,
// built with an explicit stack), so deep nesting costs no native stack, and each decision can
// look at the entries around it.
#include "tools/readable/printer.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace morvane::syntax {
namespace {

struct FlatEntry {
  enum class Kind : std::uint8_t { Leaf, Open, Close };
  Kind kind;
  Delimiter delimiter;    // of a group's Open and Close
  const TokenTree* tree;  // the leaf, or the group
};

// How many entries `flatten` makes of `tokens`, so that it allocates them once.
std::size_t entry_count(const TokenStream& tokens) {
  std::size_t n = 0;
  std::vector<const TokenStream*> work{&tokens};
  while (!work.empty()) {
    const TokenStream* s = work.back();
    work.pop_back();
    n += s->size();
    for (const TokenTree& t : *s) {
      if (const Group* g = t.group()) {
        // Counted above as its open; a close follows, and a none-delimited group has neither.
        if (g->delimiter() == Delimiter::None) {
          --n;
        } else {
          ++n;
        }
        work.push_back(&g->stream());
      }
    }
  }
  return n;
}

// Leaves and delimiters in text order; none-delimited groups are transparent.
std::vector<FlatEntry> flatten(const TokenStream& tokens) {
  std::vector<FlatEntry> out;
  out.reserve(entry_count(tokens));
  struct Level {
    const TokenTree* at;
    const TokenTree* end;
    const TokenTree* group;
  };
  std::vector<Level> stack{{tokens.begin(), tokens.end(), nullptr}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.at == level.end) {
      const TokenTree* group = level.group;
      stack.pop_back();
      if (group && group->group()->delimiter() != Delimiter::None)
        out.push_back({FlatEntry::Kind::Close, group->group()->delimiter(), group});
      continue;
    }
    const TokenTree* tree = level.at++;
    if (const Group* g = tree->group()) {
      if (g->delimiter() != Delimiter::None)
        out.push_back({FlatEntry::Kind::Open, g->delimiter(), tree});
      stack.push_back({g->stream().begin(), g->stream().end(), tree});
      continue;
    }
    out.push_back({FlatEntry::Kind::Leaf, Delimiter::None, tree});
  }
  return out;
}

// The entries of `flatten` one at a time, with the next one in view: for a walk that needs no
// more look-ahead than that, and should not hold every entry at once.
class Entries {
 public:
  explicit Entries(const TokenStream& tokens) {
    stack_.push_back({tokens.begin(), tokens.end(), nullptr});
    advance();
  }
  bool done() const { return !has_next_; }
  // The next entry (not `done()`).
  const FlatEntry& peek() const { return next_; }
  FlatEntry take() {
    FlatEntry e = next_;
    advance();
    return e;
  }

 private:
  void advance() {
    has_next_ = false;
    while (!stack_.empty()) {
      Level& level = stack_.back();
      if (level.at == level.end) {
        const TokenTree* group = level.group;
        stack_.pop_back();
        if (group && group->group()->delimiter() != Delimiter::None) {
          next_ = {FlatEntry::Kind::Close, group->group()->delimiter(), group};
          has_next_ = true;
          return;
        }
        continue;
      }
      const TokenTree* tree = level.at++;
      if (const Group* g = tree->group()) {
        stack_.push_back({g->stream().begin(), g->stream().end(), tree});
        if (g->delimiter() != Delimiter::None) {
          next_ = {FlatEntry::Kind::Open, g->delimiter(), tree};
          has_next_ = true;
          return;
        }
        continue;
      }
      next_ = {FlatEntry::Kind::Leaf, Delimiter::None, tree};
      has_next_ = true;
      return;
    }
  }

  struct Level {
    const TokenTree* at;
    const TokenTree* end;
    const TokenTree* group;
  };
  std::vector<Level> stack_;
  FlatEntry next_{};
  bool has_next_ = false;
};

char open_char(Delimiter d) {
  return d == Delimiter::Parenthesis ? '(' : d == Delimiter::Bracket ? '[' : '{';
}
char close_char(Delimiter d) {
  return d == Delimiter::Parenthesis ? ')' : d == Delimiter::Bracket ? ']' : '}';
}

void append_leaf(std::string& out, const TokenTree& tree) {
  switch (tree.kind()) {
    case TokenTree::Kind::Ident:
      if (tree.ident()->is_raw()) out += "r#";
      out += tree.ident()->text();
      break;
    case TokenTree::Kind::Punct:
      out += tree.punct()->as_char();
      break;
    case TokenTree::Kind::Literal:
      out += tree.literal()->text();
      break;
    case TokenTree::Kind::Group:
      break;
  }
}

const Punct* punct_of(const FlatEntry& e) {
  return e.kind == FlatEntry::Kind::Leaf ? e.tree->punct() : nullptr;
}

}  // namespace

std::string print(const TokenStream& tokens) {
  std::vector<FlatEntry> entries = flatten(tokens);
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const FlatEntry& e = entries[i];
    if (i > 0) {
      const FlatEntry& prev = entries[i - 1];
      bool space = true;
      if (prev.kind == FlatEntry::Kind::Open || e.kind == FlatEntry::Kind::Close) {
        space = false;
      } else if (const Punct* p = punct_of(prev); p && p->is_joint()) {
        const Punct* next = punct_of(e);
        if (next) {
          // `//` and `/*` would start a comment: the joint `/` has to come back alone.
          space = p->as_char() == '/' && (next->as_char() == '/' || next->as_char() == '*');
        } else {
          space = !(p->as_char() == '\'' && e.kind == FlatEntry::Kind::Leaf && e.tree->is_ident());
        }
      }
      if (space) out += ' ';
    }
    switch (e.kind) {
      case FlatEntry::Kind::Leaf:
        append_leaf(out, *e.tree);
        break;
      case FlatEntry::Kind::Open:
        out += open_char(e.delimiter);
        break;
      case FlatEntry::Kind::Close:
        out += close_char(e.delimiter);
        break;
    }
  }
  return out;
}

// --- the readable form ---------------------------------------------------------------------

namespace {

// A unit of the readable form: a leaf, a delimiter, a lifetime, or an operator (joint puncts
// that form one of Rust's operators, such as `::`, `->` or `>>=`, printed as one).
//
// A unit's text is a view: of the token's own interned text, of the tables below, or, for the
// few texts that are neither (a lifetime, a raw identifier), of a string kept in `Texts`. So a
// unit is a view and a few small fields whatever its text, and a long expansion's units stay close
// to the size of its tokens.
struct Unit {
  enum class Kind : std::uint8_t { Ident, Literal, Op, Lifetime, Open, Close };
  Kind kind;
  Delimiter delimiter = Delimiter::None;
  std::uint32_t match = 0;  // for Open and Close: the index of the other delimiter
  std::string_view text;
};

// The texts of units that no token or table holds; a deque never moves what it holds.
using Texts = std::deque<std::string>;

constexpr std::array<std::string_view, 26> kOperators = {
    "<<=", ">>=", "...", "..=", "::", "->", "=>", "==", "!=", "<=", ">=", "&&", "||",
    "+=",  "-=",  "*=",  "/=",  "%=", "^=", "&=", "|=", "<<", ">>", "..", "<-", "##"};

// Every punctuation character, and every delimiter, as a one-character text.
constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";
constexpr std::string_view kDelimiters = "([{)]}";

std::string_view char_text(char c, Texts& texts) {
  std::size_t at = kPunctChars.find(c);
  if (at != std::string_view::npos) return kPunctChars.substr(at, 1);
  return texts.emplace_back(1, c);
}

std::string_view open_text(Delimiter d) {
  return kDelimiters.substr(kDelimiters.find(open_char(d)), 1);
}
std::string_view close_text(Delimiter d) {
  return kDelimiters.substr(kDelimiters.find(close_char(d)), 1);
}

// The units of `tokens`, made as its entries are walked: at no time are both held whole.
std::vector<Unit> units_of(const TokenStream& tokens, Texts& texts) {
  std::vector<Unit> out;
  out.reserve(entry_count(tokens));  // never more units than entries
  std::vector<std::uint32_t> opens;
  Entries entries(tokens);
  const auto next_is_leaf = [&] {
    return !entries.done() && entries.peek().kind == FlatEntry::Kind::Leaf;
  };
  while (!entries.done()) {
    const FlatEntry e = entries.take();
    if (e.kind == FlatEntry::Kind::Open) {
      opens.push_back(static_cast<std::uint32_t>(out.size()));
      out.push_back({Unit::Kind::Open, e.delimiter, 0, open_text(e.delimiter)});
      continue;
    }
    if (e.kind == FlatEntry::Kind::Close) {
      std::uint32_t open = opens.back();
      opens.pop_back();
      out[open].match = static_cast<std::uint32_t>(out.size());
      out.push_back({Unit::Kind::Close, e.delimiter, open, close_text(e.delimiter)});
      continue;
    }
    const TokenTree& t = *e.tree;
    if (const Ident* ident = t.ident()) {
      out.push_back({Unit::Kind::Ident, Delimiter::None, 0,
                     ident->is_raw() ? std::string_view(texts.emplace_back(ident->to_string()))
                                     : ident->text()});
      continue;
    }
    if (t.is_literal()) {
      out.push_back({Unit::Kind::Literal, Delimiter::None, 0, t.literal()->text()});
      continue;
    }
    const Punct* p = t.punct();
    if (p->as_char() == '\'' && next_is_leaf() && entries.peek().tree->is_ident()) {
      out.push_back({Unit::Kind::Lifetime, Delimiter::None, 0,
                     texts.emplace_back("'" + entries.take().tree->ident()->to_string())});
      continue;
    }
    // The run of joint puncts, split greedily into operators.
    std::string run(1, p->as_char());
    while (p->is_joint() && next_is_leaf() && punct_of(entries.peek()) &&
           punct_of(entries.peek())->as_char() != '\'') {
      p = punct_of(entries.take());
      run += p->as_char();
    }
    for (std::size_t k = 0; k < run.size();) {
      std::string_view text = char_text(run[k], texts);
      for (std::string_view op : kOperators) {
        if (op.size() > text.size() && std::string_view(run).substr(k, op.size()) == op) text = op;
      }
      out.push_back({Unit::Kind::Op, Delimiter::None, 0, text});
      k += text.size();
    }
  }
  return out;
}

bool is_one_of(std::string_view s, std::initializer_list<std::string_view> options) {
  for (std::string_view o : options)
    if (s == o) return true;
  return false;
}

// The words spaced as keywords: the keywords (2021's, as the tool reads) but the values among
// them (`true`, `false`, `self`, `Self`), which print as names do, and the reserved words that
// no code uses; then `union` and `yield`, which start an item and an expression.
bool is_keyword(std::string_view s) {
  std::optional<Symbol> word = Symbol::find_keyword(s);
  if (!word || !word->is_keyword()) return s == "union";
  if (s == "yield") return true;
  return word->as_keyword()->kind != KeywordClass::Reserved &&
         !is_one_of(s, {"true", "false", "self", "Self"});
}

class Pretty {
 public:
  // With `sink`, the text is handed over there a block of whole lines at a time, so that a
  // long one is never held whole; `run` then returns the rest, less than a block.
  explicit Pretty(std::vector<Unit> units, std::ostream* sink = nullptr)
      : u_(std::move(units)), sink_(sink) {}
  std::string run();

 private:
  struct Level {
    Delimiter delimiter;
    bool inline_braces;  // a short brace group kept on one line
    bool attribute;      // the brackets of `#[...]` at the start of a line
    int generics = 0;    // open generic `<` at this level
  };

  bool is_op(std::size_t i, std::string_view text) const {
    return i < u_.size() && u_[i].kind == Unit::Kind::Op && u_[i].text == text;
  }
  bool is_ident(std::size_t i, std::string_view text) const {
    return i < u_.size() && u_[i].kind == Unit::Kind::Ident && u_[i].text == text;
  }
  // Lines break at `;` and `,` at the top and directly inside block braces.
  bool in_block() const {
    if (stack_.empty()) return top_generics_ == 0;
    return (stack_.back().delimiter == Delimiter::Brace && !stack_.back().inline_braces &&
            stack_.back().generics == 0);
  }
  int& generics() { return stack_.empty() ? top_generics_ : stack_.back().generics; }
  bool generic_open(std::size_t i) const;
  bool unary(std::size_t i) const;
  bool space_before(std::size_t i);
  bool keep_braces_inline(std::size_t open) const;

  void newline() {
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    line_start_ = true;
    // Only whole lines go: a newline looks back no further than its own line.
    if (sink_ && out_.size() >= kBlock) {
      sink_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
      out_.clear();
    }
  }
  void write(std::string_view text) {
    // Indentation stops growing past a depth no one reads, so the text stays linear in the
    // tokens however deep the groups nest.
    constexpr std::size_t kMaxIndent = 32;
    if (line_start_) out_.append(4 * std::min(stack_.size(), kMaxIndent), ' ');
    line_start_ = false;
    out_ += text;
  }

  std::vector<Unit> u_;
  std::vector<Level> stack_;
  int top_generics_ = 0;
  std::vector<bool> generic_close_;      // which `>` and `>>` closed generics
  std::vector<bool> declaration_close_;  // ... opened by `impl<`, `fn f<`, `struct S<` and the like
  std::vector<bool> open_declarations_;  // for each open generic `<`: whether it declares
  std::vector<bool> prefix_;             // which operators were prefix (unary) ones
  std::string out_;
  std::ostream* sink_;
  static constexpr std::size_t kBlock = 64 * 1024;
  bool line_start_ = true;
  bool hash_at_line_start_ = false;
  static constexpr std::size_t kNoClosure = ~std::size_t{0};
  std::size_t closure_level_ = kNoClosure;  // the depth of open closure parameters
};

// `<` opens generics after `::`, after `impl` or `for`, after a capitalised name (a type) and
// after the name of an item being declared; otherwise it compares.
bool Pretty::generic_open(std::size_t i) const {
  if (i == 0) return false;
  const Unit& p = u_[i - 1];
  if (p.kind == Unit::Kind::Op) return p.text == "::";
  if (p.kind != Unit::Kind::Ident) return false;
  if (p.text == "impl" || p.text == "for") return true;
  std::string_view name = p.text;
  if (name.starts_with("r#")) name.remove_prefix(2);
  if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z') return true;
  return i >= 2 && u_[i - 2].kind == Unit::Kind::Ident &&
         is_one_of(u_[i - 2].text, {"fn", "struct", "enum", "trait", "type", "union"});
}

// Whether the operator at `i` stands where an operand is expected (`&x`, `*p`, `-1`, `!b`).
bool Pretty::unary(std::size_t i) const {
  if (i == 0) return true;
  const Unit& p = u_[i - 1];
  switch (p.kind) {
    case Unit::Kind::Open:
      return true;
    case Unit::Kind::Op:
      return !generic_close_[i - 1] && p.text != "?";
    case Unit::Kind::Ident:
      return is_keyword(p.text) && p.text != "self" && p.text != "crate";
    default:
      return false;
  }
}

// A brace group stays on one line when it is short and simple and follows a path (a struct
// literal or pattern, a `use` list), not an item header or a signature.
bool Pretty::keep_braces_inline(std::size_t open) const {
  std::size_t close = u_[open].match;
  if (close == open + 1) return true;
  std::size_t length = 0;
  for (std::size_t k = open + 1; k < close; ++k) {
    if (u_[k].kind == Unit::Kind::Open && u_[k].delimiter == Delimiter::Brace) return false;
    if (is_op(k, ";")) return false;
    length += u_[k].text.size() + 1;
  }
  if (length > 60 || open == 0) return false;
  const Unit& p = u_[open - 1];
  if (p.kind == Unit::Kind::Op) return p.text == "::";  // a `use` list
  if (p.kind != Unit::Kind::Ident || is_keyword(p.text)) return false;
  std::string_view name = p.text;
  if (name.empty() || !((name[0] >= 'A' && name[0] <= 'Z') || name == "Self")) return false;
  // What stands before the path decides: an operator or an opening delimiter makes the braces
  // a struct literal or pattern; an item keyword, `->`, `:` or `+` makes them a body.
  std::size_t start = open - 1;
  while (start >= 2 && is_op(start - 1, "::") && u_[start - 2].kind == Unit::Kind::Ident)
    start -= 2;
  if (start == 0) return false;
  const Unit& before = u_[start - 1];
  if (before.kind == Unit::Kind::Open) return true;
  if (before.kind == Unit::Kind::Ident)
    return is_one_of(before.text, {"return", "break", "in", "match", "if"});
  return before.kind == Unit::Kind::Op && !is_one_of(before.text, {"->", ":", "+", ">", "::"});
}

bool Pretty::space_before(std::size_t i) {
  if (i == 0 || line_start_) return false;
  const Unit& c = u_[i];
  const Unit& p = u_[i - 1];
  auto c_op = [&](std::initializer_list<std::string_view> o) {
    return c.kind == Unit::Kind::Op && is_one_of(c.text, o);
  };
  auto p_op = [&](std::initializer_list<std::string_view> o) {
    return p.kind == Unit::Kind::Op && is_one_of(p.text, o);
  };

  if (p.kind == Unit::Kind::Open) return p.delimiter == Delimiter::Brace;  // `{ a }` when inline
  if (c.kind == Unit::Kind::Close) return c.delimiter == Delimiter::Brace;
  // `1 .0` and `1 .;` must not become the float `1.0` or `1.`, nor `1. .` the range `1..`, nor
  // `0xF .9` a hexadecimal float: a number keeps its space before `.` unless a name follows.
  if (c_op({"."}) && p.kind == Unit::Kind::Literal && !p.text.empty() && p.text.front() >= '0' &&
      p.text.front() <= '9')
    return p.text.back() == '.' || !(i + 1 < u_.size() && u_[i + 1].kind == Unit::Kind::Ident);
  if (c_op({",", ";", ":", "."})) return false;
  if (p_op({".", "#", "$"})) return false;
  if (p_op({"!"}) && i >= 2 && is_op(i - 2, "#")) return false;
  if (p_op({"..", "..=", "..."})) return false;
  if (c_op({"..", "..=", "..."}) && p.kind == Unit::Kind::Literal && p.text.ends_with('.'))
    return true;
  if (c_op({"..", "..=", "..."}))
    return !(p.kind == Unit::Kind::Literal || p.kind == Unit::Kind::Close ||
             (p.kind == Unit::Kind::Ident && !is_keyword(p.text)));
  if (p_op({"::"})) return false;
  if (p.kind == Unit::Kind::Op && prefix_[i - 1]) return false;
  if (c_op({"::"})) {
    bool path_start = p.kind == Unit::Kind::Ident &&
                      (!is_keyword(p.text) || is_one_of(p.text, {"crate", "super"}));
    return !path_start && !(p.kind == Unit::Kind::Close) &&
           !(generic_close_[i - 1] && !declaration_close_[i - 1]) &&
           !(p.kind == Unit::Kind::Op && p.text == "<");
  }
  if (c_op({"<"}) && generic_open(i)) return false;
  if ((c_op({">"}) && generics() > 0) || (c_op({">>"}) && generics() > 1)) return false;
  if (p_op({"<"}) && generic_open(i - 1)) return false;
  if (c_op({"|"}) && closure_level_ == stack_.size()) return false;  // `|x|`
  if (c_op({"?"}))
    return p.kind == Unit::Kind::Op && !generic_close_[i - 1];  // `T: ?Sized`, not `x?`
  if (c.kind == Unit::Kind::Open && c.delimiter != Delimiter::Brace) {
    if (p.kind == Unit::Kind::Ident)
      return is_keyword(p.text) && !is_one_of(p.text, {"pub", "crate", "super"});
    if (p.kind == Unit::Kind::Close || p.kind == Unit::Kind::Literal)
      return p.kind == Unit::Kind::Literal;
    if (p_op({"!"})) return false;
    if (p_op({">", ">>"})) return !generic_close_[i - 1];
    return true;
  }
  if (c_op({"!"}) && p.kind == Unit::Kind::Ident && !is_keyword(p.text))
    return false;  // a macro's bang
  return true;
}

std::string Pretty::run() {
  generic_close_.assign(u_.size(), false);
  declaration_close_.assign(u_.size(), false);
  prefix_.assign(u_.size(), false);
  for (std::size_t i = 0; i < u_.size(); ++i) {
    const Unit& c = u_[i];
    if (c.kind == Unit::Kind::Close) {
      Level level = stack_.empty() ? Level{Delimiter::None, false, false} : stack_.back();
      bool block = level.delimiter == Delimiter::Brace && !level.inline_braces;
      if (block && c.match + 1 != i) newline();
      if (!stack_.empty()) stack_.pop_back();
      if (closure_level_ != kNoClosure && closure_level_ > stack_.size())
        closure_level_ = kNoClosure;
      if (level.delimiter == Delimiter::Brace && level.inline_braces && c.match + 1 != i)
        write(" ");
      write(c.text);
      if ((block && in_block()) || level.attribute) {
        bool continues =
            i + 1 < u_.size() && ((u_[i + 1].kind == Unit::Kind::Op &&
                                   is_one_of(u_[i + 1].text, {",", ";", ".", "?"})) ||
                                  u_[i + 1].kind == Unit::Kind::Close || is_ident(i + 1, "else"));
        if (!continues || level.attribute) newline();
      }
      continue;
    }
    if (space_before(i)) write(" ");
    if (c.kind == Unit::Kind::Op) {
      if (c.text == "<" && generic_open(i)) {
        ++generics();
        open_declarations_.push_back(
            is_ident(i - 1, "impl") || is_ident(i - 1, "for") ||
            (i >= 2 && u_[i - 1].kind == Unit::Kind::Ident && u_[i - 2].kind == Unit::Kind::Ident &&
             is_one_of(u_[i - 2].text, {"fn", "struct", "enum", "trait", "type", "union"})));
      }
      int closes = c.text == ">" && generics() > 0 ? 1 : c.text == ">>" && generics() > 1 ? 2 : 0;
      if (closes) {
        generics() -= closes;
        generic_close_[i] = true;
        for (int k = 0; k < closes && !open_declarations_.empty(); ++k) {
          declaration_close_[i] = open_declarations_.back();
          open_declarations_.pop_back();
        }
      }
      if (is_one_of(c.text, {"&", "&&", "*", "-", "!", "~", "?"}) && unary(i)) prefix_[i] = true;
      if (c.text == "#") hash_at_line_start_ = line_start_;
      // A `|` where an operand belongs opens a closure's parameters; the next `|` at the same
      // depth closes them.
      if (c.text == "|") {
        if (closure_level_ == stack_.size()) {
          closure_level_ = kNoClosure;
        } else if (unary(i)) {
          prefix_[i] = true;
          closure_level_ = stack_.size();
        }
      }
    }
    write(c.text);
    if (c.kind == Unit::Kind::Open) {
      bool attribute =
          c.delimiter == Delimiter::Bracket && hash_at_line_start_ &&
          ((i >= 1 && is_op(i - 1, "#")) || (i >= 2 && is_op(i - 1, "!") && is_op(i - 2, "#")));
      bool inline_braces =
          c.delimiter == Delimiter::Brace && (!in_block() || keep_braces_inline(i));
      stack_.push_back({c.delimiter, inline_braces, attribute});
      if (c.delimiter == Delimiter::Brace && !inline_braces) newline();
      continue;
    }
    if (c.kind == Unit::Kind::Op && in_block() && (c.text == ";" || c.text == ",")) {
      if (!(i + 1 < u_.size() && u_[i + 1].kind == Unit::Kind::Close)) newline();
    }
  }
  newline();
  return std::move(out_);
}

}  // namespace

std::string print_pretty(const TokenStream& tokens) {
  Texts texts;
  return Pretty(units_of(tokens, texts)).run();
}

void print_pretty(std::ostream& out, const TokenStream& tokens) {
  Texts texts;
  std::string rest = Pretty(units_of(tokens, texts), &out).run();
  out.write(rest.data(), static_cast<std::streamsize>(rest.size()));
}

}  // namespace morvane::syntax
