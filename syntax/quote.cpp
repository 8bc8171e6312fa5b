// Templates are lowered once into a flat list of steps; filling is a walk over that list.
//
// A step is a template leaf (identifier, punct or literal, kept as lexed in the step itself and
// as a ready-made tree to copy), a group (its body is the steps up to `end`), a hole (an index
// into the template's hole names) or a repetition (its body is the steps up to `end`, its
// separator a range of kept leaves).
// Nothing is lexed or looked up by text while filling, apart from checking each binding's name
// against its hole once per fill. Every fault in a template or in its bindings is a programming
// error of the code that writes the template, so all of them are fatal, each naming the
// template by its first words.
//
// Filling writes every level straight into the stream it ends up in: a group's stream is
// reserved for what its level holds (template trees plus what its holes splice in), a node is
// written by the node itself into that stream, and a group whose only content is one hole
// filled by a stream takes that stream as it is (streams are immutable and shared, so this is
// the same value without copying a tree). A run of leaves is copied from its ready-made trees,
// each given the fill's span.
#include "syntax/quote.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "syntax/fatal.hpp"
#include "syntax/lexer.hpp"

namespace morvane::syntax {

// --- Tokens ----------------------------------------------------------------------------------

void Tokens::append_to(TokenStream& out) const {
  switch (value_.index()) {
    case 0:
      return;
    case 1:
      return out.push_back(*std::get_if<Ident>(&value_));
    case 2:
      return out.push_back(*std::get_if<Literal>(&value_));
    case 3:
      return out.push_back(*std::get_if<TokenTree>(&value_));
    case 4: {
      // Not `extend`, which makes an empty stream share the other one and so drops a reserve
      // made for more trees to come.
      const TokenStream& stream = *std::get_if<TokenStream>(&value_);
      for (const TokenTree& tree : stream) out.push_back(tree);
      return;
    }
    default: {
      const Node& node = *std::get_if<Node>(&value_);
      node.write(node.node, out);
    }
  }
}

TokenStream Tokens::to_stream() const {
  if (const TokenStream* stream = as_stream()) return *stream;
  TokenStream out;
  out.reserve(size_hint());
  append_to(out);
  return out;
}

Tokens Tokens::owned() const {
  if (std::holds_alternative<Node>(value_)) return Tokens(to_stream());
  return *this;
}

// --- Compiling a template --------------------------------------------------------------------

struct Template::Compiled {
  enum class Kind : std::uint8_t { Ident, Punct, Literal, Group, Hole, Repeat };
  struct Step {
    Kind kind;
    Delimiter delimiter = Delimiter::None;  // Group
    char ch = 0;                            // Punct
    Spacing spacing = Spacing::Alone;       // Punct
    bool raw = false;                       // Ident
    // Group: its body is exactly one hole, so a stream filling it can become the group's own.
    bool sole_hole = false;
    Symbol text{};  // Ident, Literal
    // Hole: into `holes`; Group: template trees to reserve; the first leaf of a run of leaves
    // at one level: the length of the run, written in one go.
    std::uint32_t index = 0;
    // A leaf: its ready-made tree, into `images`; the leaves of a run have consecutive images.
    std::uint32_t image = 0;
    std::uint32_t end = 0;                                 // Group, Repeat: the step after the body
    std::uint32_t separator_begin = 0, separator_end = 0;  // Repeat: into `separator_images`
    // Repeat: into `repeat_holes`; Group: into `level_holes`.
    std::uint32_t holes_begin = 0, holes_end = 0;

    // The leaf step of a template identifier, punct or literal.
    static Step leaf(const TokenTree& tree) {
      if (const Ident* i = tree.ident())
        return {.kind = Kind::Ident, .raw = i->is_raw(), .text = i->symbol()};
      if (const Punct* p = tree.punct())
        return {.kind = Kind::Punct, .ch = p->as_char(), .spacing = p->spacing()};
      return {.kind = Kind::Literal, .text = tree.literal()->symbol()};
    }
  };

  std::vector<Step> steps;
  // Every leaf as a tree at the call site, in the order of the steps: a fill copies a run of
  // them and gives each its span, which is cheaper than building each tree from its step.
  std::vector<TokenTree> images;
  // The leaves of every repetition's separator, the same way.
  std::vector<TokenTree> separator_images;
  std::vector<std::string> holes;
  std::vector<std::uint64_t> hole_keys;  // per hole, `HoleName::key_of` its name
  // Per hole, whether the template writes it exactly once (once, and not in a repetition): only
  // such a hole may take a stream handed over.
  std::vector<bool> written_once;
  std::vector<std::uint32_t> repeat_holes;  // per repetition, the holes its body names
  std::vector<std::uint32_t> level_holes;   // per group, the holes written directly in it
  std::uint32_t top_reserve = 0;            // template trees at the top level
  std::uint32_t top_holes_begin = 0, top_holes_end = 0;  // into `level_holes`
  std::string excerpt;                                   // the template's first words, for messages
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

class Compiler {
 public:
  explicit Compiler(Compiled& out) : out_(out) {}

  // Lowers `stream` into steps; returns the number of template trees it writes directly (the
  // reserve for its vector) and adds the holes it writes directly to `holes_here`.
  std::uint32_t lower(const TokenStream& stream, bool in_repeat,
                      std::vector<std::uint32_t>& holes_here) {
    std::uint32_t direct = 0;
    // The previous step of this level, if it was a joint punct leaf: a hole after it makes it
    // alone.
    std::optional<std::uint32_t> joint_before = std::nullopt;
    // The first leaf of the run of leaves that the last step of this level ended, if it did.
    std::uint32_t run_start = kNoRun;
    for (std::size_t i = 0; i < stream.size(); ++i) {
      const TokenTree& tree = stream[i];
      const TokenTree* next = i + 1 < stream.size() ? &stream[i + 1] : nullptr;
      if (tree.is_punct('#') && next) {
        if (next->is_punct('#')) {  // `##`: one literal `#`
          std::uint32_t at = leaf(*next, run_start);
          joint_before = next->punct()->is_joint() ? std::optional(at) : std::nullopt;
          ++direct;
          ++i;
          continue;
        }
        if (const Ident* ident = next->ident()) {
          if (ident->is_raw() || !is_hole_name(ident->text())) {
            fail("`#" + ident->to_string() +
                 "` is not a hole: hole names are UPPER_CASE, and `##` writes a literal `#`");
          }
          make_alone(joint_before);
          std::uint32_t slot = hole(ident->text());
          out_.written_once[slot] = !in_repeat && uses_[slot]++ == 0;
          if (in_repeat) repeat_holes_.push_back(slot);
          holes_here.push_back(slot);
          step({.kind = Kind::Hole, .index = slot});
          joint_before.reset();
          ++i;
          continue;
        }
        if (next->group() && next->group()->delimiter() == Delimiter::Parenthesis) {
          if (in_repeat) fail("repetitions `#(...)` do not nest");
          make_alone(joint_before);
          i = repetition(stream, i + 1);
          joint_before.reset();
          continue;
        }
      }
      ++direct;
      if (const Group* group = tree.group()) {
        std::uint32_t at = step({.kind = Kind::Group, .delimiter = group->delimiter()});
        std::vector<std::uint32_t> inner_holes;
        std::uint32_t reserve = lower(group->stream(), in_repeat, inner_holes);
        out_.steps[at].index = reserve;
        out_.steps[at].sole_hole =
            out_.steps.size() == at + 2 && out_.steps[at + 1].kind == Kind::Hole;
        std::tie(out_.steps[at].holes_begin, out_.steps[at].holes_end) = level_holes(inner_holes);
        out_.steps[at].end = static_cast<std::uint32_t>(out_.steps.size());
        joint_before.reset();
        continue;
      }
      std::uint32_t at = leaf(tree, run_start);
      joint_before = tree.is_punct() && tree.punct()->is_joint() ? std::optional(at) : std::nullopt;
    }
    return direct;
  }

  [[noreturn]] void fail(const std::string& what) {
    fatal("template `" + out_.excerpt + "`: " + what);
  }

  // Keeps the holes of one level; returns their range in `level_holes`.
  std::pair<std::uint32_t, std::uint32_t> level_holes(const std::vector<std::uint32_t>& holes) {
    auto begin = static_cast<std::uint32_t>(out_.level_holes.size());
    out_.level_holes.insert(out_.level_holes.end(), holes.begin(), holes.end());
    return {begin, static_cast<std::uint32_t>(out_.level_holes.size())};
  }

 private:
  // The repetition whose body is the group at `stream[at]`; returns the index of its `*`.
  std::size_t repetition(const TokenStream& stream, std::size_t at) {
    const Group& body = *stream[at].group();
    // The separator: the trees between `)` and the next `*`.
    std::size_t star = at + 1;
    while (star < stream.size() && !stream[star].is_punct('*')) ++star;
    if (star == stream.size()) fail("a repetition `#(...)` must be followed by `*` or `SEP *`");
    std::size_t count = star - (at + 1);
    bool one_token = count == 1 && (stream[at + 1].is_ident() || stream[at + 1].is_literal());
    bool one_operator = count >= 1 && count <= 3;
    for (std::size_t k = at + 1; k < star && one_operator; ++k) {
      one_operator = stream[k].is_punct() && (k + 1 == star || stream[k].punct()->is_joint());
    }
    if (count > 0 && !one_token && !one_operator) {
      fail("the separator of a repetition `#(...)` must be one token or one operator before `*`");
    }

    std::uint32_t repeat = step({.kind = Kind::Repeat});
    out_.steps[repeat].separator_begin = static_cast<std::uint32_t>(out_.separator_images.size());
    for (std::size_t k = at + 1; k < star; ++k) {
      Compiled::Step separator = Compiled::Step::leaf(stream[k]);
      if (k + 1 == star) separator.spacing = Spacing::Alone;
      out_.separator_images.push_back(image_of(separator));
    }
    out_.steps[repeat].separator_end = static_cast<std::uint32_t>(out_.separator_images.size());

    repeat_holes_.clear();
    // What a repetition writes is not counted in its level's reserve (the vector grows for it).
    std::vector<std::uint32_t> uncounted;
    lower(body.stream(), true, uncounted);
    if (repeat_holes_.empty()) fail("a repetition `#(...)` must hold at least one hole");
    std::sort(repeat_holes_.begin(), repeat_holes_.end());
    repeat_holes_.erase(std::unique(repeat_holes_.begin(), repeat_holes_.end()),
                        repeat_holes_.end());
    out_.steps[repeat].holes_begin = static_cast<std::uint32_t>(out_.repeat_holes.size());
    out_.repeat_holes.insert(out_.repeat_holes.end(), repeat_holes_.begin(), repeat_holes_.end());
    out_.steps[repeat].holes_end = static_cast<std::uint32_t>(out_.repeat_holes.size());
    out_.steps[repeat].end = static_cast<std::uint32_t>(out_.steps.size());
    return star;
  }

  std::uint32_t step(Compiled::Step s) {
    out_.steps.push_back(s);
    return static_cast<std::uint32_t>(out_.steps.size() - 1);
  }

  static constexpr std::uint32_t kNoRun = UINT32_MAX;

  // Appends a leaf step to the level whose current run starts at `run_start`; returns its index
  // in `steps`. A leaf right after another leaf of its level lengthens that leaf's run.
  std::uint32_t leaf(const TokenTree& tree, std::uint32_t& run_start) {
    std::uint32_t at = step(Compiled::Step::leaf(tree));
    out_.steps[at].image = static_cast<std::uint32_t>(out_.images.size());
    out_.images.push_back(image_of(out_.steps[at]));
    if (run_start != kNoRun && run_start + out_.steps[run_start].index == at) {
      ++out_.steps[run_start].index;
    } else {
      run_start = at;
      out_.steps[at].index = 1;
    }
    return at;
  }

  void make_alone(std::optional<std::uint32_t> step_index) {
    if (!step_index) return;
    Compiled::Step& s = out_.steps[*step_index];
    s.spacing = Spacing::Alone;
    out_.images[s.image] = image_of(s);
  }

  static TokenTree image_of(const Compiled::Step& s) {
    switch (s.kind) {
      case Kind::Ident:
        return Ident(s.text, Span::call_site(), s.raw);
      case Kind::Punct:
        return Punct(s.ch, s.spacing, Span::call_site());
      default:
        return Literal::from_source(s.text, Span::call_site());
    }
  }

  std::uint32_t hole(std::string_view name) {
    for (std::size_t i = 0; i < out_.holes.size(); ++i) {
      if (out_.holes[i] == name) return static_cast<std::uint32_t>(i);
    }
    out_.holes.emplace_back(name);
    out_.hole_keys.push_back(HoleName::key_of(name));
    out_.written_once.push_back(false);
    uses_.push_back(0);
    return static_cast<std::uint32_t>(out_.holes.size() - 1);
  }

  Compiled& out_;
  std::vector<std::uint32_t> repeat_holes_;
  std::vector<std::uint32_t> uses_;  // per hole, how many times the template writes it
};

// --- Filling ---------------------------------------------------------------------------------

// Appends the `n` ready-made leaves from `images`, each at `at`.
void copy_leaves(TokenStream& out, const TokenTree* images, std::size_t n, Span at) {
  for (std::size_t k = 0; k < n; ++k) out.push_back(images[k], at);
}

// Each hole's binding into `slots`. Call sites list their bindings in the order of the holes,
// so the first pass only checks that each binding names the hole of its own position; only a
// fill whose bindings are out of that order, or missing, or too many, looks holes up by name.
void bind(const Compiled& c, BindingRefs bindings, const Binding** slots) {
  auto fail = [&](const std::string& what) { fatal("template `" + c.excerpt + "`: " + what); };
  const std::size_t holes = c.holes.size();
  bool in_order = bindings.size() == holes;
  for (std::size_t k = 0; k < holes && in_order; ++k) {
    in_order = bindings[k]->hole_name().names(c.holes[k], c.hole_keys[k]);
    slots[k] = bindings[k];
  }
  if (in_order) return;
  std::fill_n(slots, holes, nullptr);
  for (const Binding* bound : bindings) {
    const Binding& b = *bound;
    const std::size_t hole = static_cast<std::size_t>(
        std::find(c.holes.begin(), c.holes.end(), b.name()) - c.holes.begin());
    if (hole == holes) fail("there is no hole `#" + std::string(b.name()) + "` to fill");
    if (slots[hole]) fail("hole `#" + std::string(b.name()) + "` is filled twice");
    slots[hole] = &b;
  }
  for (std::size_t i = 0; i < holes; ++i) {
    if (!slots[i]) fail("hole `#" + c.holes[i] + "` is not filled");
  }
}

// The common length of the sequences among the holes `holes` of a repetition, of which
// `length_of(h)` tells hole `h`'s length, or nothing for a single value.
template <class LengthOf>
std::size_t repeat_length(const Compiled& c, std::span<const std::uint32_t> holes,
                          LengthOf length_of) {
  auto fail = [&](const std::string& what) { fatal("template `" + c.excerpt + "`: " + what); };
  std::optional<std::uint32_t> first;
  std::size_t length = 0;
  for (std::uint32_t h : holes) {
    const std::optional<std::size_t> n = length_of(h);
    if (!n) continue;
    if (!first) {
      first = h;
      length = *n;
    } else if (*n != length) {
      fail("the sequences of one repetition differ in length: `#" + c.holes[*first] + "` has " +
           std::to_string(length) + " elements, `#" + c.holes[h] + "` has " + std::to_string(*n));
    }
  }
  if (!first) {
    std::string names;
    for (std::uint32_t h : holes) names += (names.empty() ? "`#" : ", `#") + c.holes[h] + "`";
    fail("a repetition `#(...)` needs a sequence to repeat over, but " + names +
         (holes.size() == 1 ? " holds a single value" : " hold single values"));
  }
  return length;
}

// The same for holes filled by bindings.
std::size_t repeat_length(const Compiled& c, const Binding* const* slots,
                          std::span<const std::uint32_t> holes) {
  return repeat_length(c, holes, [slots](std::uint32_t h) -> std::optional<std::size_t> {
    if (!slots[h]->is_sequence()) return std::nullopt;
    return slots[h]->many().size();
  });
}

[[noreturn]] void outside_repetition(const Compiled& c, std::uint32_t hole) {
  fatal("template `" + c.excerpt + "`: `#" + c.holes[hole] +
        "` is filled with a sequence but stands outside any repetition `#(...)`");
}

// The element of no repetition: a hole written outside any.
constexpr std::size_t kNoElement = SIZE_MAX;

// A hole's value for the element `element` of the repetition being written.
const Tokens& element_of(const Compiled& c, std::uint32_t hole, const Binding& b,
                         std::size_t element) {
  if (element == kNoElement) outside_repetition(c, hole);
  return b.many()[element];
}

class Filler {
 public:
  Filler(const Compiled& tmpl, Span at, const Binding* const* slots)
      : t_(tmpl), at_(at), slots_(slots) {}

  // Writes the steps [begin, end), one level, to `out`.
  void run(std::uint32_t begin, std::uint32_t end, TokenStream& out) {
    const Compiled::Step* const steps = t_.steps.data();
    for (const Compiled::Step* step = steps + begin; step < steps + end;) {
      const Compiled::Step& s = *step;
      switch (s.kind) {
        case Kind::Ident:
        case Kind::Punct:
        case Kind::Literal:
          copy_leaves(out, t_.images.data() + s.image, s.index, at_);
          step += s.index;
          break;
        case Kind::Group: {
          step = steps + s.end;
          if (s.sole_hole) {
            const std::uint32_t hole = (&s)[1].index;
            if (TokenStream* handed = handed_over(hole)) {
              out.push_back(Group(s.delimiter, std::move(*handed), at_));
              break;
            }
            if (const TokenStream* whole = value(hole).as_stream()) {
              out.push_back(Group(s.delimiter, *whole, at_));
              break;
            }
          }
          TokenStream inner;
          inner.reserve(level_size(s.index, s.holes_begin, s.holes_end));
          run(static_cast<std::uint32_t>(&s - steps) + 1, s.end, inner);
          out.push_back(Group(s.delimiter, std::move(inner), at_));
          break;
        }
        case Kind::Hole:
          if (TokenStream* handed = handed_over(s.index)) {
            out.splice(std::move(*handed));
          } else {
            value(s.index).append_to(out);
          }
          ++step;
          break;
        case Kind::Repeat: {
          const std::size_t n = length(s);
          const TokenTree* separator = t_.separator_images.data() + s.separator_begin;
          for (std::size_t k = 0; k < n; ++k) {
            if (k > 0) copy_leaves(out, separator, s.separator_end - s.separator_begin, at_);
            element_ = k;
            run(static_cast<std::uint32_t>(step - steps) + 1, s.end, out);
          }
          element_ = kNoElement;
          step = steps + s.end;
          break;
        }
      }
    }
  }

  // The trees one level holds: its template trees and what its holes splice in (a node
  // counted by a guess), so that its stream is allocated once.
  std::size_t level_size(std::uint32_t trees, std::uint32_t holes_begin,
                         std::uint32_t holes_end) const {
    std::size_t n = trees;
    for (std::uint32_t h = holes_begin; h < holes_end; ++h) {
      const Binding& b = *slots_[t_.level_holes[h]];
      if (!b.is_sequence()) {
        n += b.one().size_hint();
      } else if (element_ != kNoElement) {
        n += b.many()[element_].size_hint();
      }
    }
    return n;
  }


 private:
  // The stream handed over to a hole the template writes once, or null.
  TokenStream* handed_over(std::uint32_t hole) const {
    return t_.written_once[hole] ? slots_[hole]->handed_over() : nullptr;
  }

  // A hole's value, for the current element inside a repetition.
  const Tokens& value(std::uint32_t hole) const {
    const Binding& b = *slots_[hole];
    if (!b.is_sequence()) return b.one();
    return element_of(t_, hole, b, element_);
  }

  // The common length of the sequences a repetition names.
  std::size_t length(const Compiled::Step& s) const {
    return repeat_length(t_, slots_,
                         std::span<const std::uint32_t>(t_.repeat_holes.data() + s.holes_begin,
                                                        s.holes_end - s.holes_begin));
  }

  [[noreturn]] void fail(const std::string& what) const {
    fatal("template `" + t_.excerpt + "`: " + what);
  }

  const Compiled& t_;
  Span at_;
  const Binding* const* slots_;
  // The current element of the repetition being written (repetitions do not nest), or none.
  std::size_t element_ = kNoElement;
};

}  // namespace

// --- Template --------------------------------------------------------------------------------

namespace {
std::atomic<std::uint64_t> templates_lexed{0};
}  // namespace

std::uint64_t Template::lex_count() { return templates_lexed.load(std::memory_order_relaxed); }

Template::Template(std::string_view text) : text_(text) {}
Template::~Template() { delete compiled_.load(std::memory_order_acquire); }

const Template::Compiled& Template::compiled() const {
  if (const Compiled* ready = compiled_.load(std::memory_order_acquire)) return *ready;
  static std::mutex lexing;
  const std::lock_guard<std::mutex> lock(lexing);
  if (const Compiled* ready = compiled_.load(std::memory_order_acquire)) return *ready;
  {
    // A template's texts go to the fixed table, whatever derive first fills it: it is the
    // library's own text, and most templates live as long as the process.
    Symbol::Fixed fixed;
    auto out = std::make_unique<Compiled>();
    out->excerpt = excerpt_of(text_);
    Compiler compiler(*out);
    LexResult tokens = lex_str(text_);
    templates_lexed.fetch_add(1, std::memory_order_relaxed);
    if (!tokens) {
      compiler.fail("does not lex: " + tokens.error().message + " at line " +
                    std::to_string(tokens.error().line) + ", column " +
                    std::to_string(tokens.error().column));
    }
    std::vector<std::uint32_t> top_holes;
    out->top_reserve = compiler.lower(*tokens, false, top_holes);
    std::tie(out->top_holes_begin, out->top_holes_end) = compiler.level_holes(top_holes);
    compiled_.store(out.get(), std::memory_order_release);
    return *out.release();
  }
}

std::vector<std::string_view> Template::holes() const {
  const Compiled& c = compiled();
  return {c.holes.begin(), c.holes.end()};
}

void Template::append(TokenStream& out, std::size_t& room, Span at,
                      std::span<const Binding> bindings) const {
  constexpr std::size_t kInline = 16;
  const Binding* inline_refs[kInline];
  std::vector<const Binding*> heap_refs;
  const Binding** refs = inline_refs;
  if (bindings.size() > kInline) {
    heap_refs.resize(bindings.size());
    refs = heap_refs.data();
  }
  for (std::size_t k = 0; k < bindings.size(); ++k) refs[k] = &bindings[k];
  append(out, room, at, BindingRefs(refs, bindings.size()));
}

void Template::append(TokenStream& out, std::size_t& room, Span at, BindingRefs bindings) const {
  const Compiled& c = compiled();
  constexpr std::size_t kInline = 16;
  const Binding* inline_slots[kInline];
  std::vector<const Binding*> heap_slots;
  const Binding** slots = inline_slots;
  if (c.holes.size() > kInline) {
    heap_slots.resize(c.holes.size());
    slots = heap_slots.data();
  }
  bind(c, bindings, slots);

  Filler filler(c, at, slots);
  const std::size_t need =
      out.size() + filler.level_size(c.top_reserve, c.top_holes_begin, c.top_holes_end);
  // Never less than doubling: a builder fills many templates into one stream, and reserving the
  // exact size each time would copy the whole stream on every fill.
  if (need > room) {
    room = std::max(need, 2 * room);
    out.reserve(room);
  }
  filler.run(0, static_cast<std::uint32_t>(c.steps.size()), out);
}

void Template::fill_into(TokenStream& out, Span at, std::span<const Binding> bindings) const {
  // The stream's spare room is not known here: count it as full.
  std::size_t room = out.size();
  append(out, room, at, bindings);
}

TokenStream Template::fill(Span at, std::span<const Binding> bindings) const {
  TokenStream out;
  std::size_t room = 0;
  append(out, room, at, bindings);
  return out;
}

TokenStream Template::fill(Span at, BindingRefs bindings) const {
  TokenStream out;
  std::size_t room = 0;
  append(out, room, at, bindings);
  return out;
}

void too_many_bindings(std::size_t count) {
  fatal("a checked template's fill of " + std::to_string(count) +
        " bindings: more than a fill may have");
}

// --- TokenBuilder ----------------------------------------------------------------------------

namespace {

// The lexer's punctuation, and `'`, which the builder writes before a lifetime's name.
bool is_builder_punct(char c) { return c == '\'' || is_punct_char(static_cast<unsigned char>(c)); }

bool is_ident_text(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    bool ok = c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80 ||
              (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

}  // namespace

TokenBuilder& TokenBuilder::ident(std::string_view text) {
  bool raw = text.starts_with("r#");
  std::string_view name = raw ? text.substr(2) : text;
  if (!is_ident_text(name)) fatal("token builder: `" + std::string(text) + "` is no identifier");
  trees_.push_back(raw ? Ident::new_raw(name, at_) : Ident(name, at_));
  return *this;
}

TokenBuilder& TokenBuilder::punct(std::string_view op) {
  if (op.empty()) fatal("token builder: empty operator");
  for (std::size_t i = 0; i < op.size(); ++i) {
    if (!is_builder_punct(op[i])) {
      fatal("token builder: `" + std::string(op) + "` is no operator");
    }
    trees_.push_back(Punct(op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, at_));
  }
  return *this;
}

TokenBuilder& TokenBuilder::path(std::string_view path) {
  std::string_view rest = path;
  if (rest.starts_with("::")) {
    punct("::");
    rest.remove_prefix(2);
  }
  while (true) {
    std::size_t sep = rest.find("::");
    std::string_view segment = rest.substr(0, sep);
    if (!is_ident_text(segment.starts_with("r#") ? segment.substr(2) : segment)) {
      fatal("token builder: `" + std::string(path) + "` is no path");
    }
    ident(segment);
    if (sep == std::string_view::npos) break;
    punct("::");
    rest.remove_prefix(sep + 2);
  }
  return *this;
}

TokenBuilder& TokenBuilder::string(std::string_view value) {
  trees_.push_back(Literal::string(value, at_));
  return *this;
}

TokenBuilder& TokenBuilder::group(Delimiter delimiter, const Tokens& inner) {
  trees_.push_back(Group(delimiter, inner.to_stream(), at_));
  return *this;
}

TokenBuilder& TokenBuilder::append(const Tokens& tokens) {
  tokens.append_to(trees_);
  return *this;
}

TokenBuilder& TokenBuilder::fill(const Template& tmpl, std::initializer_list<Binding> bindings) {
  tmpl.append(trees_, room_, at_, std::span<const Binding>(bindings.begin(), bindings.size()));
  return *this;
}

TokenStream TokenBuilder::finish() {
  TokenStream out = std::move(trees_);
  trees_ = TokenStream();
  room_ = 0;
  return out;
}

}  // namespace morvane::syntax

