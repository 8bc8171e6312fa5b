// Templates whose shape is known when the program is compiled.
//
// A `FixedTemplate<"...">` is a template whose text is a template argument. The compiler works
// out its shape (which trees are leaves, groups, holes and repetitions, where each level ends,
// which holes each level writes), so a fill is straight-line code for that one template: no
// walk over a list of steps with a dispatch per step, no call per group, and the size of every
// level without holes a constant. A `Template` of the same text still lexes the leaves at run
// time, once, and keeps them as ready-made trees; on that first fill the shape the compiler
// saw is checked against the one the lexer made, so the two cannot drift apart unseen. A fill
// writes exactly what `Template::fill` writes for the same text and bindings, and fails the
// same way.
//
// Holes take `Binding`s as a `Template`'s do, or typed values, `hole<"NAME">(value)`, which are
// matched to the holes by the compiler: a fill of typed values builds no binding, looks up no
// name and writes each value by what its type is.
//
// The compile-time lexer knows the tokens templates are written in: identifiers, punctuation,
// string, character and number literals, and groups. Anything else (comments, byte or raw
// strings, lifetimes, non-ASCII text) is a compile error; such a template is a `Template`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "syntax/lexer.hpp"
#include "syntax/quote.hpp"

namespace morvane::syntax {

namespace fixed_detail {

// A template's text as a template argument.
template <std::size_t N>
struct Text {
  char chars[N]{};
  consteval Text(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

// The lexed token the compile-time lowering reads.
struct Token {
  enum class Kind : std::uint8_t { Ident, Punct, Literal, Open, Close };
  Kind kind = Kind::Ident;
  char ch = 0;  // Punct
  bool joint = false;
  bool raw = false;
  Delimiter delimiter = Delimiter::None;  // Open, Close
  std::uint32_t begin = 0, size = 0;      // the text, for an identifier
  std::uint32_t after = 0;                // Open: the token after its close
};

template <std::size_t N>
struct Lexed {
  std::array<Token, N> tokens{};
  std::uint32_t size = 0;
};

// Throwing in a constant evaluation is how a fault in a template's text stops the compiler.
[[noreturn]] inline void fault(const char* what) { throw what; }

template <std::size_t N>
constexpr Lexed<N> lex(std::string_view text) {
  Lexed<N> out;
  std::array<std::uint32_t, N> open{};
  std::uint32_t depth = 0;
  auto push = [&](Token t) { out.tokens[out.size++] = t; };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
      fault("a fixed template holds no comments");
    } else if (is_ascii_ident_start(c)) {
      std::size_t j = i;
      bool raw = false;
      if (c == 'r' && i + 2 < text.size() && text[i + 1] == '#' &&
          is_ascii_ident_start(text[i + 2])) {
        raw = true;
        j = i + 2;
      }
      const std::size_t begin = j;
      while (j < text.size() && is_ascii_ident_continue(text[j])) ++j;
      const std::string_view word = text.substr(begin, j - begin);
      const char after = j < text.size() ? text[j] : ' ';
      if (!raw && (after == '"' || (after == '\'' && word == "b") ||
                   (after == '#' && (word == "r" || word == "br" || word == "cr")))) {
        fault("a fixed template holds no byte, raw or C strings");
      }
      push({.kind = Token::Kind::Ident,
            .raw = raw,
            .begin = static_cast<std::uint32_t>(begin),
            .size = static_cast<std::uint32_t>(j - begin)});
      i = j;
    } else if (c >= '0' && c <= '9') {
      std::size_t j = i + 1;
      while (j < text.size() &&
             (is_ascii_ident_continue(text[j]) || (text[j] == '.' && j + 1 < text.size() &&
                                                   text[j + 1] >= '0' && text[j + 1] <= '9'))) {
        ++j;
      }
      if ((text[j - 1] == 'e' || text[j - 1] == 'E') && j < text.size() &&
          (text[j] == '+' || text[j] == '-')) {
        fault("a fixed template holds no signed exponents");
      }
      push({.kind = Token::Kind::Literal});
      i = j;
    } else if (c == '"') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      if (j >= text.size()) fault("an unterminated string in a fixed template");
      push({.kind = Token::Kind::Literal});
      i = j + 1;
    } else if (c == '\'') {
      // Only character literals: a lifetime is two tokens that the run-time lexer spans apart.
      std::size_t j = i + 1;
      if (j < text.size() && text[j] == '\\') {
        j += 2;
        while (j < text.size() && text[j] != '\'') ++j;
      } else {
        j += 1;
      }
      if (j >= text.size() || text[j] != '\'') fault("a fixed template holds no lifetimes");
      push({.kind = Token::Kind::Literal});
      i = j + 1;
    } else if (c == '(' || c == '[' || c == '{') {
      open[depth++] = out.size;
      push({.kind = Token::Kind::Open,
            .delimiter = c == '('   ? Delimiter::Parenthesis
                         : c == '[' ? Delimiter::Bracket
                                    : Delimiter::Brace});
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      const Delimiter d = c == ')'   ? Delimiter::Parenthesis
                          : c == ']' ? Delimiter::Bracket
                                     : Delimiter::Brace;
      if (depth == 0 || out.tokens[open[depth - 1]].delimiter != d) {
        fault("unbalanced delimiters in a fixed template");
      }
      push({.kind = Token::Kind::Close, .delimiter = d});
      out.tokens[open[--depth]].after = out.size;
      ++i;
    } else if (is_punct_char(c)) {
      const bool joint = i + 1 < text.size() && is_punct_char(text[i + 1]);
      push({.kind = Token::Kind::Punct, .ch = c, .joint = joint});
      ++i;
    } else {
      fault("a fixed template holds a character its lexer does not know");
    }
  }
  if (depth != 0) fault("unbalanced delimiters in a fixed template");
  return out;
}

// One step of a template's shape: what `Template` lowers its text into, less the leaves'
// texts. A leaf that starts a run of leaves holds the run's length in `index`; the other leaves
// of the run hold 0.
struct ShapeStep {
  enum class Kind : std::uint8_t { Leaf, Group, Hole, Repeat };
  Kind kind = Kind::Leaf;
  Delimiter delimiter = Delimiter::None;
  bool sole_hole = false, leaves_only = false, repeats = false;
  std::uint32_t index = 0, image = 0, end = 0;
  std::uint32_t separator_begin = 0, separator_end = 0;
  std::uint32_t holes_begin = 0, holes_end = 0;
};

// A whole template's shape, in arrays as long as its text (which bounds every count).
template <std::size_t N>
struct Shape {
  std::array<ShapeStep, N> steps{};
  std::uint32_t step_count = 0;
  std::array<std::uint32_t, N> level_holes{};
  std::uint32_t level_hole_count = 0;
  std::array<std::uint32_t, N> repeat_holes{};
  std::uint32_t repeat_hole_count = 0;
  std::array<std::uint32_t, N> hole_begin{}, hole_size{};  // each hole's name, in the text
  std::array<std::uint32_t, N> hole_uses{};
  std::array<bool, N> written_once{};
  std::uint32_t hole_count = 0;
  std::uint32_t image_count = 0, separator_count = 0;
  std::uint32_t top_reserve = 0, top_holes_begin = 0, top_holes_end = 0;
  bool top_repeats = false;
};

// The compile-time twin of the lowering in quote.cpp: the same steps, in the same order, with
// the same indices.
template <std::size_t N>
class Lowering {
 public:
  constexpr Lowering(std::string_view text, const Lexed<N>& tokens)
      : text_(text), t_(tokens.tokens) {}

  constexpr Shape<N> run(std::uint32_t size) {
    std::array<std::uint32_t, N> top{};
    std::uint32_t top_count = 0;
    out_.top_reserve = lower(0, size, false, top, top_count, out_.top_repeats);
    out_.top_holes_begin = out_.level_hole_count;
    for (std::uint32_t k = 0; k < top_count; ++k)
      out_.level_holes[out_.level_hole_count++] = top[k];
    out_.top_holes_end = out_.level_hole_count;
    return out_;
  }

 private:
  static constexpr std::uint32_t kNoRun = UINT32_MAX;
  using Kind = Token::Kind;

  constexpr std::uint32_t next(std::uint32_t i) const {
    return t_[i].kind == Kind::Open ? t_[i].after : i + 1;
  }
  // The end of the group whose open is at `i`: the index of its close.
  constexpr std::uint32_t body_end(std::uint32_t i) const { return t_[i].after - 1; }

  constexpr std::uint32_t lower(std::uint32_t begin, std::uint32_t end, bool in_repeat,
                                std::array<std::uint32_t, N>& holes_here,
                                std::uint32_t& holes_count, bool& repeats) {
    std::uint32_t direct = 0;
    repeats = false;
    std::uint32_t run_start = kNoRun;
    for (std::uint32_t i = begin; i < end; i = next(i)) {
      const Token& tree = t_[i];
      const std::uint32_t after = next(i);
      const bool has_next = after < end;
      if (tree.kind == Kind::Punct && tree.ch == '#' && has_next) {
        const Token& n = t_[after];
        if (n.kind == Kind::Punct && n.ch == '#') {
          leaf(run_start);
          ++direct;
          i = after;
          continue;
        }
        if (n.kind == Kind::Ident) {
          if (n.raw || !is_hole_name(text_.substr(n.begin, n.size))) {
            fault("not a hole: hole names are UPPER_CASE, and `##` writes a literal `#`");
          }
          const std::uint32_t slot = hole(n.begin, n.size);
          out_.written_once[slot] = !in_repeat && out_.hole_uses[slot]++ == 0;
          if (in_repeat) repeat_holes_[repeat_hole_count_++] = slot;
          holes_here[holes_count++] = slot;
          step({.kind = ShapeStep::Kind::Hole, .index = slot});
          i = after;
          continue;
        }
        if (n.kind == Kind::Open && n.delimiter == Delimiter::Parenthesis) {
          if (in_repeat) fault("repetitions `#(...)` do not nest");
          i = repetition(after, end);
          repeats = true;
          continue;
        }
      }
      ++direct;
      if (tree.kind == Kind::Open) {
        const std::uint32_t at =
            step({.kind = ShapeStep::Kind::Group, .delimiter = tree.delimiter});
        std::array<std::uint32_t, N> inner{};
        std::uint32_t inner_count = 0;
        bool inner_repeats = false;
        const std::uint32_t reserve =
            lower(i + 1, body_end(i), in_repeat, inner, inner_count, inner_repeats);
        ShapeStep& s = out_.steps[at];
        s.repeats = inner_repeats;
        s.index = reserve;
        s.sole_hole = out_.step_count == at + 2 && out_.steps[at + 1].kind == ShapeStep::Kind::Hole;
        s.leaves_only =
            out_.step_count == at + 1 || (out_.steps[at + 1].kind == ShapeStep::Kind::Leaf &&
                                          at + 1 + out_.steps[at + 1].index == out_.step_count);
        s.holes_begin = out_.level_hole_count;
        for (std::uint32_t k = 0; k < inner_count; ++k) {
          out_.level_holes[out_.level_hole_count++] = inner[k];
        }
        s.holes_end = out_.level_hole_count;
        s.end = out_.step_count;
        continue;
      }
      leaf(run_start);
    }
    return direct;
  }

  // The repetition whose body is the group opened at `at`; returns the index of its `*`.
  constexpr std::uint32_t repetition(std::uint32_t at, std::uint32_t end) {
    std::uint32_t star = next(at);
    std::uint32_t count = 0;
    while (star < end && !(t_[star].kind == Kind::Punct && t_[star].ch == '*')) {
      star = next(star);
      ++count;
    }
    if (star >= end) fault("a repetition `#(...)` must be followed by `*` or `SEP *`");
    const std::uint32_t sep = next(at);
    const bool one_token =
        count == 1 && (t_[sep].kind == Kind::Ident || t_[sep].kind == Kind::Literal);
    bool one_operator = count >= 1 && count <= 3;
    for (std::uint32_t k = sep; k < star && one_operator; k = next(k)) {
      one_operator = t_[k].kind == Kind::Punct && (next(k) == star || t_[k].joint);
    }
    if (count > 0 && !one_token && !one_operator) {
      fault("the separator of a repetition `#(...)` must be one token or one operator");
    }
    const std::uint32_t repeat = step({.kind = ShapeStep::Kind::Repeat});
    out_.steps[repeat].separator_begin = out_.separator_count;
    out_.separator_count += count;
    out_.steps[repeat].separator_end = out_.separator_count;

    repeat_hole_count_ = 0;
    std::array<std::uint32_t, N> uncounted{};
    std::uint32_t uncounted_count = 0;
    bool nested = false;
    lower(at + 1, body_end(at), true, uncounted, uncounted_count, nested);
    if (repeat_hole_count_ == 0) fault("a repetition `#(...)` must hold at least one hole");
    // Sorted, each once.
    for (std::uint32_t a = 1; a < repeat_hole_count_; ++a) {
      for (std::uint32_t b = a; b > 0 && repeat_holes_[b - 1] > repeat_holes_[b]; --b) {
        const std::uint32_t t = repeat_holes_[b];
        repeat_holes_[b] = repeat_holes_[b - 1];
        repeat_holes_[b - 1] = t;
      }
    }
    out_.steps[repeat].holes_begin = out_.repeat_hole_count;
    for (std::uint32_t k = 0; k < repeat_hole_count_; ++k) {
      if (k == 0 || repeat_holes_[k] != repeat_holes_[k - 1]) {
        out_.repeat_holes[out_.repeat_hole_count++] = repeat_holes_[k];
      }
    }
    out_.steps[repeat].holes_end = out_.repeat_hole_count;
    out_.steps[repeat].end = out_.step_count;
    return star;
  }

  constexpr std::uint32_t step(ShapeStep s) {
    out_.steps[out_.step_count] = s;
    return out_.step_count++;
  }

  constexpr void leaf(std::uint32_t& run_start) {
    const std::uint32_t at = step({.kind = ShapeStep::Kind::Leaf});
    out_.steps[at].image = out_.image_count++;
    if (run_start != kNoRun && run_start + out_.steps[run_start].index == at) {
      ++out_.steps[run_start].index;
    } else {
      run_start = at;
      out_.steps[at].index = 1;
    }
  }

  constexpr std::uint32_t hole(std::uint32_t begin, std::uint32_t size) {
    const std::string_view name = text_.substr(begin, size);
    for (std::uint32_t i = 0; i < out_.hole_count; ++i) {
      if (text_.substr(out_.hole_begin[i], out_.hole_size[i]) == name) return i;
    }
    out_.hole_begin[out_.hole_count] = begin;
    out_.hole_size[out_.hole_count] = size;
    return out_.hole_count++;
  }

  std::string_view text_;
  const std::array<Token, N>& t_;
  Shape<N> out_{};
  std::array<std::uint32_t, N> repeat_holes_{};
  std::uint32_t repeat_hole_count_ = 0;
};

template <std::size_t N>
constexpr Shape<N> shape_of(const Text<N>& text) {
  const Lexed<N> tokens = lex<N>(text.view());
  return Lowering<N>(text.view(), tokens).run(tokens.size);
}

// What a fixed template's fill needs of the run-time `Template` of its text (defined in
// quote.cpp, which sees the run-time shape).
struct Access {
  struct Parts {
    const TokenTree* images;
    const TokenTree* separators;
    const Template* tmpl;
  };
  // The ready-made leaves, once the run-time shape is checked to be `shape`: a difference is
  // fatal, naming the template.
  static Parts parts(const Template& tmpl, std::span<const ShapeStep> steps,
                     std::span<const std::uint32_t> level_holes,
                     std::span<const std::uint32_t> repeat_holes,
                     std::span<const bool> written_once);
  // Each hole's binding into `slots`, as `Template::fill` matches them.
  static void bind(const Template& tmpl, std::span<const Binding> bindings, const Binding** slots);
  // A hole's value inside a repetition (`element`), or the failure of a sequence outside one.
  static const Tokens& element(const Template& tmpl, std::uint32_t hole, const Binding& binding,
                               std::size_t element);
  // The common length of the sequences a repetition names, or its failure.
  static std::size_t repeat_length(const Template& tmpl, const Binding* const* slots,
                                   std::span<const std::uint32_t> holes);
  // The same for typed holes: per hole of the template, its length and whether it is a
  // sequence.
  static std::size_t repeat_length(const Template& tmpl, std::span<const std::uint32_t> holes,
                                   const std::size_t* lengths, const bool* is_sequence);
  // The failure of a sequence filling a hole outside any repetition.
  [[noreturn]] static void outside_repetition(const Template& tmpl, std::uint32_t hole);
};

inline constexpr std::size_t kNoElement = SIZE_MAX;

// What every fill keeps: the template's ready-made leaves and the fill's span.
struct FillBase {
  const TokenTree* images;
  const TokenTree* separators;
  Span at;
  std::size_t element = kNoElement;  // the element of the repetition being written, if any

  LeafCopies copies(const TokenTree* from) const { return {from, at}; }
};

// A fill whose holes take `Binding`s, matched by name when the fill runs. Each hole operation
// takes the hole's index in the template as a template argument, as the fill of typed holes
// (in `FixedTemplate`) does.
struct BindingFill : FillBase {
  const Binding* const* slots;
  const Template* tmpl;

  [[gnu::always_inline]] const Tokens& value(std::uint32_t hole) const {
    const Binding& b = *slots[hole];
    if (!b.is_sequence()) [[likely]]
      return b.one();
    return Access::element(*tmpl, hole, b, element);
  }
  // A binding's value is only known when the fill runs, so no hole is placed as one tree, and
  // any of them may be a sequence, which fails outside a repetition.
  template <std::uint32_t kHole>
  static constexpr bool kOneTree = false;
  static constexpr bool kMayFail = true;

  // The hole's size, clearing `exact` when it is a guess.
  template <std::uint32_t kHole>
  [[gnu::always_inline]] std::size_t size(bool& exact) const {
    const Binding& b = *slots[kHole];
    if (!b.is_sequence()) {
      exact = exact && b.one().size_is_exact();
      return b.one().size_hint();
    }
    if (element == kNoElement) return 0;
    exact = exact && b.many()[element].size_is_exact();
    return b.many()[element].size_hint();
  }
  // The stream handed over to a hole written once, or null.
  template <std::uint32_t kHole>
  [[gnu::always_inline]] TokenStream* handed_over() const {
    return slots[kHole]->handed_over();
  }
  // The hole's value when it is one stream (which a group of nothing else may share), or null.
  template <std::uint32_t kHole>
  [[gnu::always_inline]] const TokenStream* stream() const {
    return value(kHole).as_stream();
  }
  template <std::uint32_t kHole>
  [[gnu::always_inline]] void write(TokenStream& out) const {
    value(kHole).append_to(out);
  }
  // The common length of the sequences among the holes `holes` of a repetition.
  std::size_t length(std::span<const std::uint32_t> holes) const {
    return Access::repeat_length(*tmpl, slots, holes);
  }
};

// A hole named at compile time and its value (`hole<"FIELD">(ident)`): the value by address,
// for the one fill it is made for, and whether it was handed over as an rvalue stream.
template <Text kName, class T>
struct Bound {
  using Value = std::remove_cvref_t<T>;
  static constexpr std::string_view name() { return kName.view(); }
  static constexpr bool kHandedOver =
      !std::is_lvalue_reference_v<T> && std::is_same_v<Value, TokenStream>;
  const Value* value;
};

template <class T>
inline constexpr bool kIsBound = false;
template <Text kName, class T>
inline constexpr bool kIsBound<Bound<kName, T>> = true;

// A value written as one tree.
template <class V>
concept OneTree = std::is_same_v<V, Ident> || std::is_same_v<V, Literal> ||
    std::is_same_v<V, Punct> || std::is_same_v<V, TokenTree>;

// A fill whose holes take typed values (`Bound`), matched to the holes when the program is
// compiled: `kArg[h]` is the index in `holes` of hole `h`'s value. Each value is written by
// what its type is, with no `Binding` built, looked up or destroyed.
template <const auto& kArg, class... H>
struct TypedFill : FillBase {
  const std::tuple<H...>* holes;
  const Template* tmpl;

  template <std::uint32_t kHole>
  using BoundOf = std::tuple_element_t<kArg[kHole], std::tuple<H...>>;
  template <std::uint32_t kHole>
  [[gnu::always_inline]] const auto& value() const {
    return *std::get<kArg[kHole]>(*holes).value;
  }
  // A sequence's element for the repetition being written; `Value` itself otherwise.
  template <std::uint32_t kHole>
  [[gnu::always_inline]] const auto& one() const {
    using V = typename BoundOf<kHole>::Value;
    if constexpr (InterpolateSequence<V>) {
      static_assert(std::ranges::random_access_range<const V>,
                    "a sequence filling a fixed template's hole must be indexable");
      if (element == kNoElement) Access::outside_repetition(*tmpl, kHole);
      return value<kHole>()[element];
    } else {
      return value<kHole>();
    }
  }

  // Whether the hole's value is one tree (an identifier, a literal...), which the fill places
  // in its slots itself. A sequence is not: its elements are written in a repetition, whose
  // level is written with checks.
  template <std::uint32_t kHole>
  static constexpr bool kOneTree = OneTree<typename BoundOf<kHole>::Value>;
  // Only a sequence fails (outside a repetition, or of a length that differs).
  static constexpr bool kMayFail = (InterpolateSequence<typename H::Value> || ...);

  template <std::uint32_t kHole>
  [[gnu::always_inline]] std::size_t size(bool& exact) const {
    using V = typename BoundOf<kHole>::Value;
    if constexpr (InterpolateSequence<V>) {
      if (element == kNoElement) return 0;
    }
    using E = std::remove_cvref_t<decltype(one<kHole>())>;
    if constexpr (OneTree<E>) {
      return 1;
    } else if constexpr (std::is_same_v<E, TokenStream>) {
      return one<kHole>().size();
    } else {
      const Tokens tokens(one<kHole>());
      exact = exact && tokens.size_is_exact();
      return tokens.size_hint();
    }
  }
  template <std::uint32_t kHole>
  [[gnu::always_inline]] TokenStream* handed_over() const {
    if constexpr (BoundOf<kHole>::kHandedOver) {
      return const_cast<TokenStream*>(&value<kHole>());
    } else {
      return nullptr;
    }
  }
  template <std::uint32_t kHole>
  [[gnu::always_inline]] const TokenStream* stream() const {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(one<kHole>())>, TokenStream>) {
      return &one<kHole>();
    } else {
      return nullptr;
    }
  }
  template <std::uint32_t kHole>
  [[gnu::always_inline]] void write(TokenStream& out) const {
    const auto& v = one<kHole>();
    using E = std::remove_cvref_t<decltype(v)>;
    if constexpr (OneTree<E>) {
      out.append_with(1, [&](std::size_t) noexcept { return v; });
    } else if constexpr (ToTokens<E>) {
      v.to_tokens(out);
    } else {
      Tokens(v).append_to(out);
    }
  }
  std::size_t length(std::span<const std::uint32_t> holes_of_repetition) const {
    std::size_t lengths[sizeof...(H) == 0 ? 1 : sizeof...(H)];
    bool sequence[sizeof...(H) == 0 ? 1 : sizeof...(H)];
    [&]<std::size_t... J>(std::index_sequence<J...>) {
      ((sequence[J] =
            InterpolateSequence<typename std::tuple_element_t<J, std::tuple<H...>>::Value>,
        lengths[J] = sequence_size(*std::get<J>(*holes).value)),
       ...);
    }
    (std::index_sequence_for<H...>{});
    std::size_t by_hole[kArg.size() == 0 ? 1 : kArg.size()];
    bool is_sequence[kArg.size() == 0 ? 1 : kArg.size()];
    for (std::size_t h = 0; h < kArg.size(); ++h) {
      by_hole[h] = lengths[kArg[h]];
      is_sequence[h] = sequence[kArg[h]];
    }
    return Access::repeat_length(*tmpl, holes_of_repetition, by_hole, is_sequence);
  }

 private:
  template <class V>
  static std::size_t sequence_size(const V& v) {
    if constexpr (InterpolateSequence<V>) {
      return static_cast<std::size_t>(std::ranges::distance(v));
    } else {
      return 0;
    }
  }
};

// The straight-line fill of the shape `S`: one instantiation per step, each handing on to the
// step after it, so that the compiler sees the whole template as one function.
//
// A level is written in one of two ways. Into room reserved for all of it (the common case),
// its trees are placed through `TokenStream::Slots`, whose place stays in a register: a leaf
// costs its copy and nothing else, and the level's count is stored once. A hole that writes
// through the stream (a node, a stream) closes the slots; the level goes on in slots again when
// the room left still holds the rest of it, and with a check per write otherwise (`steps`), as
// does a level with a repetition.
template <const auto& S, class Fill>
struct Writer {
  using Kind = ShapeStep::Kind;

  // Whether the fill writes into slots. Trees placed in them are counted only when they close,
  // so a fill that stops halfway with slots open would leave its placed groups' holds behind;
  // a fill that may fail (a repetition, a sequence) is written with checks throughout instead.
  // (Running out of memory, which no fill rules out, stops a fill with its slots open.)
  static constexpr bool kSlots = S.repeat_hole_count == 0 && (S.hole_count == 0 || !Fill::kMayFail);

  // The trees a level holds: its template trees and what the holes [begin, end) of
  // `level_holes` splice in. `exact` is cleared when a hole's size is only a guess.
  template <std::uint32_t kTrees, std::uint32_t kBegin, std::uint32_t kEnd>
  [[gnu::always_inline]] static std::size_t level_size(const Fill& f, bool& exact) {
    std::size_t n = kTrees;
    [&]<std::uint32_t... K>(std::integer_sequence<std::uint32_t, K...>) {
      ((n += f.template size<S.level_holes[kBegin + K]>(exact)), ...);
    }
    (std::make_integer_sequence<std::uint32_t, kEnd - kBegin>{});
    return n;
  }

  // The trees the steps [I, kEnd) of one level write; `exact` is cleared by a guess, and by a
  // repetition, whose trees are not counted.
  template <std::uint32_t I, std::uint32_t kEnd>
  [[gnu::always_inline]] static std::size_t rest_size(const Fill& f, bool& exact) {
    if constexpr (I >= kEnd) {
      return 0;
    } else {
      constexpr ShapeStep s = S.steps[I];
      if constexpr (s.kind == Kind::Leaf) {
        return s.index + rest_size<I + s.index, kEnd>(f, exact);
      } else if constexpr (s.kind == Kind::Group) {
        return 1 + rest_size<s.end, kEnd>(f, exact);
      } else if constexpr (s.kind == Kind::Hole) {
        return f.template size<s.index>(exact) + rest_size<I + 1, kEnd>(f, exact);
      } else {
        exact = false;
        return 0;
      }
    }
  }

  // The steps [I, kEnd) of one level, each write checked for room.
  template <std::uint32_t I, std::uint32_t kEnd>
  [[gnu::always_inline]] static void steps(Fill& f, TokenStream& out) {
    if constexpr (I < kEnd) {
      constexpr ShapeStep s = S.steps[I];
      if constexpr (s.kind == Kind::Leaf) {
        out.append_with(s.index, f.copies(f.images + s.image));
        steps<I + s.index, kEnd>(f, out);
      } else if constexpr (s.kind == Kind::Group) {
        TokenStream inner = group<I>(f);
        out.append_with(
            1, [&](std::size_t) noexcept { return Group(s.delimiter, std::move(inner), f.at); });
        steps<s.end, kEnd>(f, out);
      } else if constexpr (s.kind == Kind::Hole) {
        write_hole<s.index>(f, out);
        steps<I + 1, kEnd>(f, out);
      } else {
        const std::size_t n = f.length(std::span<const std::uint32_t>(
            S.repeat_holes.data() + s.holes_begin, s.holes_end - s.holes_begin));
        for (std::size_t k = 0; k < n; ++k) {
          if (k > 0) {
            out.append_with(s.separator_end - s.separator_begin,
                            f.copies(f.separators + s.separator_begin));
          }
          f.element = k;
          steps<I + 1, s.end>(f, out);
        }
        f.element = kNoElement;
        steps<s.end, kEnd>(f, out);
      }
    }
  }

  // The steps [I, kEnd) of one level into room reserved for them, through `slots`, which this
  // closes.
  template <std::uint32_t I, std::uint32_t kEnd>
  [[gnu::always_inline]] static void place(Fill& f, TokenStream& out, TokenStream::Slots& slots) {
    if constexpr (I >= kEnd) {
      slots.close();
    } else {
      constexpr ShapeStep s = S.steps[I];
      if constexpr (s.kind == Kind::Leaf) {
        [&]<std::uint32_t... K>(std::integer_sequence<std::uint32_t, K...>) {
          (slots.leaf(f.images[s.image + K], f.at), ...);
        }
        (std::make_integer_sequence<std::uint32_t, s.index>{});
        place<I + s.index, kEnd>(f, out, slots);
      } else if constexpr (s.kind == Kind::Group) {
        slots.put(Group(s.delimiter, group<I>(f), f.at));
        place<s.end, kEnd>(f, out, slots);
      } else if constexpr (s.kind == Kind::Hole && Fill::template kOneTree<s.index>) {
        slots.put(f.template value<s.index>());
        place<I + 1, kEnd>(f, out, slots);
      } else if constexpr (s.kind == Kind::Hole) {
        slots.close();
        write_hole<s.index>(f, out);
        resume<I + 1, kEnd>(f, out);
      } else {
        slots.close();
        steps<I, kEnd>(f, out);
      }
    }
  }

  // The steps [I, kEnd) of a level after a hole that wrote through the stream: in slots again
  // when the room left holds them all (the hole may even have replaced the stream's storage
  // with one it shares, which `spare` sees), checked otherwise.
  template <std::uint32_t I, std::uint32_t kEnd>
  [[gnu::always_inline]] static void resume(Fill& f, TokenStream& out) {
    if constexpr (I < kEnd) {
      bool exact = true;
      const std::size_t rest = rest_size<I, kEnd>(f, exact);
      if (exact && rest != 0 && out.spare() >= rest) {
        TokenStream::Slots slots(out);
        place<I, kEnd>(f, out, slots);
      } else {
        steps<I, kEnd>(f, out);
      }
    }
  }

  // A hole that is not placed as one tree.
  template <std::uint32_t kHole>
  [[gnu::always_inline]] static void write_hole(Fill& f, TokenStream& out) {
    if constexpr (S.written_once[kHole]) {
      if (TokenStream* handed = f.template handed_over<kHole>()) {
        // An empty stream (a derive's many absent generics and clauses) is not even spliced:
        // nothing would change but the moment its storage, if any, is given back.
        if (!handed->empty()) out.splice(std::move(*handed));
        return;
      }
    }
    f.template write<kHole>(out);
  }

  // The stream of the group at step `I`.
  template <std::uint32_t I>
  [[gnu::always_inline]] static TokenStream group(Fill& f) {
    constexpr ShapeStep s = S.steps[I];
    if constexpr (s.sole_hole) {
      constexpr std::uint32_t hole = S.steps[I + 1].index;
      if constexpr (S.written_once[hole]) {
        if (TokenStream* handed = f.template handed_over<hole>()) return std::move(*handed);
      }
      if (const TokenStream* whole = f.template stream<hole>()) return *whole;
    }
    TokenStream inner;
    if constexpr (!kSlots || s.repeats) {
      bool exact = true;
      inner.reserve(level_size<s.index, s.holes_begin, s.holes_end>(f, exact));
      steps<I + 1, s.end>(f, inner);
    } else if constexpr (s.holes_begin == s.holes_end) {
      // Leaves and groups alone, `(__i)` or `()` the commonest: a size known here.
      if constexpr (s.index != 0) {
        inner.reserve(s.index);
        TokenStream::Slots slots(inner, TokenStream::Slots::Empty{});
        place<I + 1, s.end>(f, inner, slots);
      }
    } else {
      // A hole's guessed size (a node's) only sizes the room: the slots stop at the hole.
      bool exact = true;
      const std::size_t n = level_size<s.index, s.holes_begin, s.holes_end>(f, exact);
      inner.reserve(n);
      if (s.index != 0 || n != 0) {
        TokenStream::Slots slots(inner, TokenStream::Slots::Empty{});
        place<I + 1, s.end>(f, inner, slots);
      } else {
        steps<I + 1, s.end>(f, inner);
      }
    }
    return inner;
  }
};

}  // namespace fixed_detail

// A template fixed at compile time (see the top of this file): `FixedTemplate<R"(...)">`.
template <fixed_detail::Text kText>
class FixedTemplate {
 public:
  constexpr FixedTemplate() = default;

  // The template's tokens at `at`, its holes filled by `bindings`.
  TokenStream fill(Span at, std::initializer_list<Binding> bindings = {}) const {
    TokenStream out;
    std::size_t room = 0;
    append(out, room, at, std::span<const Binding>(bindings.begin(), bindings.size()));
    return out;
  }

  // The trees a fill writes at its top level when each hole takes one tree: what a builder
  // reserves for it.
  static constexpr std::size_t width() {
    return kShape.top_reserve + (kShape.top_holes_end - kShape.top_holes_begin);
  }

  // The template's tokens at `at`, its holes filled by typed values, as in
  // `tmpl.fill(at, hole<"FIELD">(ident), hole<"TYPE">(ty))`. Which value fills which hole is
  // settled when the program is compiled: a hole left without a value, a value that names no
  // hole and a hole filled twice do not compile. Nothing is built per value, so this is the
  // cheaper of the two ways to fill.
  template <class... H>
  requires(fixed_detail::kIsBound<H>&&...) TokenStream fill(Span at, H... holes)
  const {
    TokenStream out;
    std::size_t room = 0;
    append_typed(out, room, at, std::tuple<H...>(holes...));
    return out;
  }

  // `fill` appended to `out`, whose reserved capacity so far is `room` (see `TokenBuilder`).
  void append(TokenStream& out, std::size_t& room, Span at,
              std::span<const Binding> bindings) const {
    constexpr std::size_t kHoles = kShape.hole_count;
    const Binding* slots[kHoles == 0 ? 1 : kHoles];
    // Read once: each read of a function's static tests its guard again.
    const fixed_detail::Access::Parts& p = parts();
    if (!bind_in_order(bindings, slots)) fixed_detail::Access::bind(*p.tmpl, bindings, slots);
    fixed_detail::BindingFill f{{p.images, p.separators, at}, slots, p.tmpl};
    run(f, out, room);
  }
  template <class... H>
  [[gnu::always_inline]] void append_typed(TokenStream& out, std::size_t& room, Span at,
                                           const std::tuple<H...>& holes) const {
    const fixed_detail::Access::Parts& p = parts();
    fixed_detail::TypedFill<kArgOf<H...>, H...> f{{p.images, p.separators, at}, &holes, p.tmpl};
    run(f, out, room);
  }

 private:
  template <class Fill>
  [[gnu::always_inline]] void run(Fill& f, TokenStream& out, std::size_t& room) const {
    using W = fixed_detail::Writer<kShape, Fill>;
    bool exact = true;  // not needed: slots stop at a hole whose size is a guess
    const std::size_t n =
        W::template level_size<kShape.top_reserve, kShape.top_holes_begin, kShape.top_holes_end>(
            f, exact);
    // A stream the caller reserved room in (a builder's) has its spare room tested alone.
    if (out.spare() < n) {
      const std::size_t need = out.size() + n;
      room = need > 2 * room ? need : 2 * room;
      out.reserve(room);
    }
    // Now the stream is ours alone with room for the whole level, whose trees go into slots
    // (see `Writer`).
    if constexpr (W::kSlots) {
      if (kShape.top_reserve != 0 || n != 0) {
        TokenStream::Slots slots(out);
        W::template place<0, kShape.step_count>(f, out, slots);
        return;
      }
    }
    W::template steps<0, kShape.step_count>(f, out);
  }

  static const fixed_detail::Access::Parts& parts() {
    static const fixed_detail::Access::Parts parts = fixed_detail::Access::parts(
        runtime(), std::span<const fixed_detail::ShapeStep>(kShape.steps.data(), kShape.step_count),
        std::span<const std::uint32_t>(kShape.level_holes.data(), kShape.level_hole_count),
        std::span<const std::uint32_t>(kShape.repeat_holes.data(), kShape.repeat_hole_count),
        std::span<const bool>(kShape.written_once.data(), kShape.hole_count));
    return parts;
  }

  static constexpr fixed_detail::Shape<sizeof(kText.chars)> kShape = fixed_detail::shape_of(kText);

  static constexpr std::string_view hole_name(std::size_t k) {
    return kText.view().substr(kShape.hole_begin[k], kShape.hole_size[k]);
  }
  static constexpr auto kHoleKeys = [] {
    std::array<std::uint64_t, kShape.hole_count> keys{};
    for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = HoleName::key_of(hole_name(k));
    return keys;
  }();

  // The common case of `Access::bind`, with the holes' names known here: each binding names
  // the hole of its own position.
  static bool bind_in_order(std::span<const Binding> bindings, const Binding** slots) {
    if (bindings.size() != kShape.hole_count) return false;
    for (std::size_t k = 0; k < kShape.hole_count; ++k) {
      if (!bindings[k].hole_name().names(hole_name(k), kHoleKeys[k])) return false;
      slots[k] = &bindings[k];
    }
    return true;
  }

  static const Template& runtime() {
    static const Template tmpl(kText.view());
    return tmpl;
  }

  // For typed holes `H...`: per hole of the template, the index of its value.
  template <class... H>
  static constexpr auto kArgOf = [] {
    constexpr std::array<std::string_view, sizeof...(H)> names{H::name()...};
    std::array<std::size_t, kShape.hole_count> arg{};
    for (std::size_t h = 0; h < arg.size(); ++h) {
      std::size_t found = 0;
      for (std::size_t j = 0; j < names.size(); ++j) {
        if (names[j] == hole_name(h)) {
          arg[h] = j;
          ++found;
        }
      }
      if (found == 0) fixed_detail::fault("a hole of the template is not filled");
      if (found > 1) fixed_detail::fault("a hole of the template is filled twice");
    }
    for (std::size_t j = 0; j < names.size(); ++j) {
      bool named = false;
      for (std::size_t h = 0; h < arg.size(); ++h) named = named || names[j] == hole_name(h);
      if (!named) fixed_detail::fault("a value names no hole of the template");
    }
    return arg;
  }();
};

// A typed value for the hole `#NAME` of a fixed template: `hole<"NAME">(value)`. The fill
// reads the value where it is, so it must outlive the fill (a temporary in the fill's call
// does); a token stream passed as an rvalue is handed over, as with a `Binding`.
template <fixed_detail::Text kName, class T>
fixed_detail::Bound<kName, T> hole(T&& value) {
  return {&value};
}

}  // namespace morvane::syntax
