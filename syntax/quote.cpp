// Templates are lowered once into a flat list of steps; filling is a walk over that list.
//
// A step is a template leaf (an identifier, punct or literal, kept as a tree), a group (its
// body is the steps up to `end`), a hole (an index into the template's hole names) or a
// repetition (its body is the steps up to `end`, its separator and the holes it names kept
// aside). Nothing is lexed while filling. Every fault in a template or in its bindings is a
// programming error of the code that writes the template, so all of them are fatal, each
// naming the template by its first words.
#include "syntax/quote.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/fatal.hpp"
#include "syntax/lexer.hpp"

namespace morvane::syntax {

// --- Tokens ----------------------------------------------------------------------------------

void Tokens::append_to(TokenStream& out) const {
  switch (kind_) {
    case Kind::Empty:
      break;
    case Kind::Tree:
      out.push_back(tree_);
      break;
    case Kind::Stream:
      out.extend(stream_);
      break;
    case Kind::Node:
      node_.write(node_.node, out);
      break;
  }
}

TokenStream Tokens::to_stream() const {
  if (kind_ == Kind::Stream) return stream_;
  TokenStream out;
  append_to(out);
  return out;
}

Tokens Tokens::owned() const {
  if (kind_ == Kind::Node) return Tokens(to_stream());
  return *this;
}

// --- Compiling a template --------------------------------------------------------------------

struct Template::Compiled {
  enum class Kind : std::uint8_t { Leaf, Group, Hole, Repeat };
  struct Step {
    Kind kind;
    Delimiter delimiter = Delimiter::None;  // Group
    // Leaf: into `leaves`; Hole: into `holes`; Repeat: into `repeats`; Group: the trees its
    // body writes, a hole counted as one (the room its stream is made with).
    std::uint32_t index = 0;
    std::uint32_t end = 0;  // Group, Repeat: the step after the body
  };
  struct Repeat {
    std::vector<TokenTree> separator;
    std::vector<std::uint32_t> holes;  // the holes its body names, each once
  };

  std::vector<Step> steps;
  std::vector<TokenTree> leaves;  // at the call site; a fill gives each its span
  std::vector<Repeat> repeats;
  std::vector<std::string> holes;
  std::uint32_t top_size = 0;  // the trees the top level writes, counted as a group's
  std::string excerpt;         // the template's first words, for messages
};

namespace {

using Compiled = Template::Compiled;
using Kind = Compiled::Kind;

std::string excerpt_of(std::string_view text) {
  std::string out;
  for (char c : text) {
    bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (space) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
    if (out.size() >= 48) {
      out += "...";
      break;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

[[noreturn]] void fail(const Compiled& c, const std::string& what) {
  fatal("template `" + c.excerpt + "`: " + what);
}

// A template leaf as the template keeps it: at the call site.
TokenTree leaf_of(const TokenTree& tree) {
  TokenTree leaf = tree;
  leaf.set_span(Span::call_site());
  return leaf;
}

class Compiler {
 public:
  explicit Compiler(Compiled& out) : out_(out) {}

  // Lowers `stream` into steps, with `repeat` the repetition it is the body of, if any; returns
  // the trees it writes, a hole counted as one and a repetition as none.
  std::uint32_t lower(const TokenStream& stream, Compiled::Repeat* repeat) {
    std::uint32_t trees = 0;
    // The leaf of this level just written, if it is a joint punct: a hole after it makes it
    // alone, since its joint spacing only joined it to the hole's `#`.
    std::optional<std::uint32_t> joint_before;
    for (std::size_t i = 0; i < stream.size(); ++i) {
      const TokenTree& tree = stream[i];
      const TokenTree* next = i + 1 < stream.size() ? &stream[i + 1] : nullptr;
      if (tree.is_punct('#') && next) {
        if (next->is_punct('#')) {  // `##`: one literal `#`
          joint_before = leaf(*next);
          ++trees;
          ++i;
          continue;
        }
        if (const Ident* ident = next->ident()) {
          if (ident->is_raw() || !is_hole_name(ident->text())) {
            fail(out_,
                 "`#" + ident->to_string() +
                     "` is not a hole: hole names are UPPER_CASE, and `##` writes a literal `#`");
          }
          make_alone(joint_before);
          const std::uint32_t hole = hole_index(ident->text());
          if (repeat) repeat->holes.push_back(hole);
          step({.kind = Kind::Hole, .index = hole});
          joint_before.reset();
          ++trees;
          ++i;
          continue;
        }
        if (next->group() && next->group()->delimiter() == Delimiter::Parenthesis) {
          if (repeat) fail(out_, "repetitions `#(...)` do not nest");
          make_alone(joint_before);
          i = repetition(stream, i + 1);
          joint_before.reset();
          continue;
        }
      }
      if (const Group* group = tree.group()) {
        const std::uint32_t at = step({.kind = Kind::Group, .delimiter = group->delimiter()});
        out_.steps[at].index = lower(group->stream(), repeat);
        out_.steps[at].end = size(out_.steps);
        joint_before.reset();
        ++trees;
        continue;
      }
      joint_before = leaf(tree);
      ++trees;
    }
    return trees;
  }

 private:
  static std::uint32_t size(const auto& v) { return static_cast<std::uint32_t>(v.size()); }

  std::uint32_t step(Compiled::Step s) {
    out_.steps.push_back(s);
    return size(out_.steps) - 1;
  }

  // Appends a leaf step; returns its leaf's index when it is a joint punct.
  std::optional<std::uint32_t> leaf(const TokenTree& tree) {
    step({.kind = Kind::Leaf, .index = size(out_.leaves)});
    out_.leaves.push_back(leaf_of(tree));
    if (tree.punct() && tree.punct()->is_joint()) return size(out_.leaves) - 1;
    return std::nullopt;
  }

  void make_alone(std::optional<std::uint32_t> leaf) {
    if (!leaf) return;
    TokenTree& tree = out_.leaves[*leaf];
    tree = Punct(tree.punct()->as_char(), Spacing::Alone, Span::call_site());
  }

  // The repetition whose body is the group at `stream[at]`; returns the index of its `*`.
  std::size_t repetition(const TokenStream& stream, std::size_t at) {
    const Group& body = *stream[at].group();
    // The separator: the trees between `)` and the next `*`.
    std::size_t star = at + 1;
    while (star < stream.size() && !stream[star].is_punct('*')) ++star;
    if (star == stream.size())
      fail(out_, "a repetition `#(...)` must be followed by `*` or `SEP *`");
    const std::size_t count = star - (at + 1);
    const bool one_token = count == 1 && (stream[at + 1].is_ident() || stream[at + 1].is_literal());
    bool one_operator = count >= 1 && count <= 3;
    for (std::size_t k = at + 1; k < star && one_operator; ++k) {
      one_operator = stream[k].is_punct() && (k + 1 == star || stream[k].punct()->is_joint());
    }
    if (count > 0 && !one_token && !one_operator) {
      fail(out_,
           "the separator of a repetition `#(...)` must be one token or one operator before `*`");
    }

    Compiled::Repeat repeat;
    for (std::size_t k = at + 1; k < star; ++k) {
      const TokenTree& tree = stream[k];
      // A separator ends alone.
      repeat.separator.push_back(k + 1 == star && tree.punct()
                                     ? Punct(tree.punct()->as_char(), Span::call_site())
                                     : leaf_of(tree));
    }
    const std::uint32_t at_step = step({.kind = Kind::Repeat, .index = size(out_.repeats)});
    lower(body.stream(), &repeat);
    if (repeat.holes.empty()) fail(out_, "a repetition `#(...)` must hold at least one hole");
    std::sort(repeat.holes.begin(), repeat.holes.end());
    repeat.holes.erase(std::unique(repeat.holes.begin(), repeat.holes.end()), repeat.holes.end());
    out_.repeats.push_back(std::move(repeat));
    out_.steps[at_step].end = size(out_.steps);
    return star;
  }

  std::uint32_t hole_index(std::string_view name) {
    const auto found = std::find(out_.holes.begin(), out_.holes.end(), name);
    if (found != out_.holes.end()) return static_cast<std::uint32_t>(found - out_.holes.begin());
    out_.holes.emplace_back(name);
    return size(out_.holes) - 1;
  }

  Compiled& out_;
};

// --- Filling ---------------------------------------------------------------------------------

// The element of no repetition: a hole written outside any.
constexpr std::size_t kNoElement = SIZE_MAX;

class Filler {
 public:
  // Matches each hole of `tmpl` to its binding.
  Filler(const Compiled& tmpl, Span at, BindingRefs bindings)
      : t_(tmpl), at_(at), slots_(tmpl.holes.size(), nullptr) {
    for (const Binding* b : bindings) {
      const auto hole = std::find(t_.holes.begin(), t_.holes.end(), b->name());
      if (hole == t_.holes.end())
        fail(t_, "there is no hole `#" + std::string(b->name()) + "` to fill");
      const Binding*& slot = slots_[static_cast<std::size_t>(hole - t_.holes.begin())];
      if (slot) fail(t_, "hole `#" + std::string(b->name()) + "` is filled twice");
      slot = b;
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i]) fail(t_, "hole `#" + t_.holes[i] + "` is not filled");
    }
  }

  // Writes the steps [begin, end), one level, to `out`.
  void run(std::uint32_t begin, std::uint32_t end, TokenStream& out) {
    for (std::uint32_t i = begin; i < end;) {
      const Compiled::Step& s = t_.steps[i];
      switch (s.kind) {
        case Kind::Leaf:
          write_leaf(t_.leaves[s.index], out);
          ++i;
          break;
        case Kind::Group: {
          TokenStream inner;
          inner.reserve(s.index);
          run(i + 1, s.end, inner);
          out.push_back(Group(s.delimiter, std::move(inner), at_));
          i = s.end;
          break;
        }
        case Kind::Hole:
          value(s.index).append_to(out);
          ++i;
          break;
        case Kind::Repeat: {
          const Compiled::Repeat& repeat = t_.repeats[s.index];
          const std::size_t n = length(repeat);
          for (std::size_t k = 0; k < n; ++k) {
            if (k > 0) {
              for (const TokenTree& leaf : repeat.separator) write_leaf(leaf, out);
            }
            element_ = k;
            run(i + 1, s.end, out);
          }
          element_ = kNoElement;
          i = s.end;
          break;
        }
      }
    }
  }

 private:
  void write_leaf(const TokenTree& leaf, TokenStream& out) const {
    TokenTree tree = leaf;
    tree.set_span(at_);
    out.push_back(std::move(tree));
  }

  // A hole's value, for the current element inside a repetition.
  const Tokens& value(std::uint32_t hole) const {
    const Binding& b = *slots_[hole];
    if (!b.is_sequence()) return b.one();
    if (element_ == kNoElement) {
      fail(t_, "`#" + t_.holes[hole] +
                   "` is filled with a sequence but stands outside any repetition `#(...)`");
    }
    return b.many()[element_];
  }

  // The common length of the sequences among the holes a repetition names.
  std::size_t length(const Compiled::Repeat& repeat) const {
    std::optional<std::uint32_t> first;
    std::size_t length = 0;
    for (std::uint32_t h : repeat.holes) {
      const Binding& b = *slots_[h];
      if (!b.is_sequence()) continue;
      const std::size_t n = b.many().size();
      if (!first) {
        first = h;
        length = n;
      } else if (n != length) {
        fail(t_, "the sequences of one repetition differ in length: `#" + t_.holes[*first] +
                     "` has " + std::to_string(length) + " elements, `#" + t_.holes[h] + "` has " +
                     std::to_string(n));
      }
    }
    if (!first) {
      std::string names;
      for (std::uint32_t h : repeat.holes)
        names += (names.empty() ? "`#" : ", `#") + t_.holes[h] + "`";
      fail(t_, "a repetition `#(...)` needs a sequence to repeat over, but " + names +
                   (repeat.holes.size() == 1 ? " holds a single value" : " hold single values"));
    }
    return length;
  }

  const Compiled& t_;
  Span at_;
  std::vector<const Binding*> slots_;  // per hole, its binding
  // The current element of the repetition being written (repetitions do not nest), or none.
  std::size_t element_ = kNoElement;
};

std::atomic<std::uint64_t> templates_lexed{0};

}  // namespace

// --- Template --------------------------------------------------------------------------------

std::uint64_t Template::lex_count() { return templates_lexed.load(std::memory_order_relaxed); }

Template::Template(std::string_view text) : text_(text) {}
namespace {

std::atomic_ref<const Compiled*> compiled_slot(const Compiled*& slot) {
  return std::atomic_ref<const Compiled*>(slot);
}

}  // namespace

Template::~Template() { delete compiled_slot(compiled_).load(std::memory_order_acquire); }

const Template::Compiled& Template::compiled() const {
  if (const Compiled* ready = compiled_slot(compiled_).load(std::memory_order_acquire))
    return *ready;
  static std::mutex lexing;
  const std::lock_guard<std::mutex> lock(lexing);
  if (const Compiled* ready = compiled_slot(compiled_).load(std::memory_order_acquire))
    return *ready;
  // A template's texts go to the fixed table, whatever derive first fills it: it is the
  // library's own text, and most templates live as long as the process.
  Symbol::Fixed fixed;
  auto out = std::make_unique<Compiled>();
  out->excerpt = excerpt_of(text_);
  LexResult tokens = lex_str(text_);
  templates_lexed.fetch_add(1, std::memory_order_relaxed);
  if (!tokens) {
    fail(*out, "does not lex: " + tokens.error().message + " at line " +
                   std::to_string(tokens.error().line) + ", column " +
                   std::to_string(tokens.error().column));
  }
  out->top_size = Compiler(*out).lower(*tokens, nullptr);
  compiled_slot(compiled_).store(out.get(), std::memory_order_release);
  return *out.release();
}

std::vector<std::string_view> Template::holes() const {
  const Compiled& c = compiled();
  return {c.holes.begin(), c.holes.end()};
}

TokenStream Template::fill(Span at, BindingRefs bindings) const {
  TokenStream out;
  out.reserve(compiled().top_size);
  fill_into(out, at, bindings);
  return out;
}

void Template::fill_into(TokenStream& out, Span at, BindingRefs bindings) const {
  const Compiled& c = compiled();
  Filler(c, at, bindings).run(0, static_cast<std::uint32_t>(c.steps.size()), out);
}

void too_many_bindings(std::size_t count) {
  fatal("a fill of " + std::to_string(count) + " bindings: more than a fill may have");
}

}  // namespace morvane::syntax
