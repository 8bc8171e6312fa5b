// Quasi-quoting: token streams written as Rust templates with named holes.
//
// A `Template` is a snippet of Rust in a C++ raw string. It is lexed once, on its first fill
// (so a template may live in a namespace-scope static without depending on the order of static
// initialisation), and kept as a flat list of steps; filling walks those steps and writes a
// `TokenStream`. Every token the template itself contributes (identifiers, punctuation,
// literals, groups with all three of their spans) gets the span given to `fill`; interpolated
// values keep their own tokens and spans.
//
//     static const Template keyed_piece = R"(
//         if __name == #NAME {
//             if #FIELD.is_some() { return Err(__span.error(format!(#DUPLICATE, #NAME))); }
//             #FIELD = Some(<#TYPE>::from_meta(__meta)?);
//             continue;
//         }
//     )"_template;
//     out.extend(keyed_piece.fill(at, {{"NAME", name}, {"FIELD", ident}, {"TYPE", ty}, ...}));
//
// Template syntax, on top of ordinary Rust tokens (comments are dropped, doc comments become
// `#[doc = ...]` as in any lexed source):
//   `#NAME`        a hole; NAME is UPPER_CASE (A-Z, 0-9, `_`, at least one letter). `#` before
//                  any other identifier is a template error, so a mistyped hole cannot slip
//                  through as the two tokens `#` and `name`.
//   `#( ... ) *`   a repetition: the body is written once per element of the sequences it
//   `#( ... ) , *`   names, with an optional separator between elements: one identifier or
//                  literal, or one operator of up to three punctuation characters (`,` `;`
//                  `=>` `::` ...). Every sequence hole in the body advances together, and they
//                  must all have the same length; single-valued holes in the body are written
//                  again for each element. Repetitions do not nest.
//   `##`           one literal `#` punct, for the rare `#` that would otherwise start a hole
//                  (`##NAME`, `##(...)`). A `#` before anything else (`#[...]`, `#![...]`)
//                  is an ordinary punct and needs no escape.
// Spacing is the template's own as lexed (`::` is `:` joint, `:` alone), with two exceptions:
// a punct written right before a hole or a repetition is made alone, since its joint spacing
// only joined it to the hole's `#` (`<#TYPE>` writes an alone `<`); and a separator ends alone.
//
// Holes are filled by `Binding`s: `{"NAME", value}`, where the value is a `TokenStream`, a
// `TokenTree`, an `Ident`, `Punct`, `Literal` or `Group`, anything with a
// `void to_tokens(TokenStream&) const` member (syntax-tree nodes), an `std::optional` of those
// (nothing when empty), or a range of any of them (a sequence, for repetitions). A stream is
// spliced in as its trees, not wrapped in a group. A hole left unfilled, a binding with no hole,
// a sequence outside a repetition and sequences of unequal length are programming errors and
// stop with `morvane::fatal`. A node is written by the node itself when the hole is filled, so
// its tokens go straight into the output; the node must live through the `fill` call (every
// temporary of the call's full expression does). A stream bound as an rvalue
// (`{"BODY", std::move(body)}`, `{"KEYED", builder.finish()}`) is handed over: a hole written
// once moves its trees in rather than copying them. Bindings listed in the order of the holes'
// first appearance are matched fastest.
//
// Filling builds every template token in its final slot and allocates once per non-empty group:
// each group's stream is reserved for what its level holds and written in place, and a
// group whose only content is a hole filled by a stream shares that stream. A `TokenBuilder`
// that takes many fills can plan its room up front (`reserve(template, times)`).
//
// C++ raw strings end at `)"`; a template that must contain those two characters in a row
// takes another delimiter, `R"rs(...)rs"`.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "syntax/token.hpp"

namespace morvane::syntax {

// A syntax-tree node or any other value that writes itself as tokens.
template <class T>
concept ToTokens = requires(const T& value, TokenStream& out) {
  value.to_tokens(out);
};

// The tokens of one interpolated value, spliced into the output as they are.
//
// A syntax-tree node is not turned into tokens when it is bound: `Tokens` keeps a pointer to it
// and the node writes itself straight into the stream that takes it, so interpolating a field's
// type builds no stream of its own. Like a `string_view`, a `Tokens` made from a node must not
// outlive the node; a binding lives for its `fill` call, which every temporary outlives.
class Tokens {
 public:
  Tokens() = default;
  Tokens(TokenStream stream) : value_(std::move(stream)) {}
  Tokens(TokenTree tree) : value_(std::move(tree)) {}
  Tokens(Ident ident) : value_(ident) {}
  Tokens(Punct punct) : value_(TokenTree(punct)) {}
  Tokens(Literal literal) : value_(literal) {}
  Tokens(Group group) : value_(TokenTree(std::move(group))) {}
  template <ToTokens T>
  requires(!std::is_same_v<T, Tokens>) Tokens(const T& node)
      : value_(Node{&node, [](const void* p, TokenStream& out) {
                      static_cast<const T*>(p)->to_tokens(out);
                    }}) {}
  template <class T>
  requires std::is_convertible_v<const T&, Tokens> Tokens(const std::optional<T>& value) {
    if (value) *this = Tokens(*value);
  }

  // Inline for a single tree, the commonest value, which is made straight in its slot.
  [[gnu::always_inline]] void append_to(TokenStream& out) const {
    if (is_tree()) {
      out.append_with(1, [this](std::size_t) noexcept { return tree(); });
    } else {
      append_many_to(out);
    }
  }
  // The number of trees `append_to` writes; for a node, which is only counted by writing it, a
  // typical size (what a reserve needs, not a promise).
  std::size_t size_hint() const {
    switch (value_.index()) {
      case 0:
        return 0;
      case 4:
        return std::get_if<TokenStream>(&value_)->size();
      case 5:
        return kNodeGuess;
      default:
        return 1;
    }
  }
  // Whether `size_hint` is what `append_to` writes: always, but for a node.
  bool size_is_exact() const { return value_.index() != 5; }
  // The stream itself when the value is one, so that a caller may share it instead of copying
  // its trees; null otherwise.
  const TokenStream* as_stream() const { return std::get_if<TokenStream>(&value_); }
  TokenStream* as_stream() { return std::get_if<TokenStream>(&value_); }
  TokenStream to_stream() const;
  // The same value, holding its own tokens: a node is written out now.
  Tokens owned() const;

 private:
  // Whether the value is one tree, which `tree()` returns.
  bool is_tree() const {
    const std::size_t i = value_.index();
    return i >= 1 && i <= 3;
  }
  // The value's one tree (`is_tree()`).
  TokenTree tree() const noexcept {
    switch (value_.index()) {
      case 1:
        return *std::get_if<Ident>(&value_);
      case 2:
        return *std::get_if<Literal>(&value_);
      default:
        return *std::get_if<TokenTree>(&value_);
    }
  }
  // `append_to` for a stream, a node or nothing.
  void append_many_to(TokenStream& out) const;

  // What a node is assumed to write when a reserve counts it: a field type such as
  // `Option<Vec<u8>>` is seven trees. A larger node only makes its stream grow once.
  static constexpr std::size_t kNodeGuess = 8;

  struct Node {
    const void* node;
    void (*write)(const void* node, TokenStream& out);
  };
  // Identifiers and literals, the commonest values, are kept as themselves so that writing one
  // is a plain copy, without going through a tree.
  std::variant<std::monostate, Ident, Literal, TokenTree, TokenStream, Node> value_;
};

// A single value that a hole takes.
template <class T>
concept Interpolate = std::is_convertible_v<const T&, Tokens>;

// A range of such values: a sequence, for a hole inside a repetition. A token stream is a range
// of trees but counts as one value.
template <class R>
concept InterpolateSequence = std::ranges::input_range<const R> && !Interpolate<R> &&
                              Interpolate<std::ranges::range_value_t<const R>>;

// Whether `text` can name a hole: upper-case letters, digits and underscores, with one letter
// at least (`#FIELD`, `#T2`).
constexpr bool is_hole_name(std::string_view text) {
  bool letter = false;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      letter = true;
    } else if (!(c == '_' || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return letter;
}

// The name of the hole a binding fills, with a key that settles its comparison with a hole's
// name in one test: the length and the first seven characters. Bindings name their holes with
// literals, whose keys are worked out as the program is compiled, so matching a fill's bindings
// to its holes reads no text.
class HoleName {
 public:
  template <std::size_t N>
  consteval HoleName(const char (&text)[N]) : text_(text, N - 1), key_(key_of(text_)) {}
  HoleName(std::string_view text) : text_(text), key_(key_of(text)) {}

  std::string_view text() const { return text_; }
  // Whether this is the hole name `text`, whose key is `key`.
  bool names(std::string_view text, std::uint64_t key) const {
    return key_ == key && (text_.size() < 8 || text_ == text);
  }

  static constexpr std::uint64_t key_of(std::string_view text) {
    std::uint64_t key = text.size() < 255 ? text.size() : 255;
    for (std::size_t i = 0; i < text.size() && i < 7; ++i) {
      key |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * (i + 1));
    }
    return key;
  }

 private:
  std::string_view text_;
  std::uint64_t key_;
};

// A hole's name and the value it is filled with.
class Binding {
 public:
  template <Interpolate T>
  Binding(HoleName name, const T& value) : name_(name), one_(value) {}
  // A stream handed over: a hole written once takes its trees by moving them when nothing else
  // holds them, instead of copying them (and counting a reference for each group among them).
  Binding(HoleName name, TokenStream&& stream)
      : name_(name), one_(std::move(stream)), handed_over_(true) {}
  template <InterpolateSequence R>
  Binding(HoleName name, const R& values)
      : name_(name), many_(std::make_unique<std::vector<Tokens>>()) {
    if constexpr (std::ranges::sized_range<const R>) many_->reserve(std::ranges::size(values));
    for (const auto& value : values) {
      // Elements the range makes on the fly die with the loop: their tokens are taken now.
      if constexpr (std::is_reference_v<std::ranges::range_reference_t<const R>>) {
        many_->emplace_back(value);
      } else {
        many_->push_back(Tokens(value).owned());
      }
    }
  }

  std::string_view name() const { return name_.text(); }
  const HoleName& hole_name() const { return name_; }
  bool is_sequence() const { return many_ != nullptr; }
  const Tokens& one() const { return one_; }
  // The stream handed over, for the fill to take (once), or null.
  TokenStream* handed_over() const { return handed_over_ ? one_.as_stream() : nullptr; }
  const std::vector<Tokens>& many() const { return *many_; }

 private:
  HoleName name_;
  // Mutable for a stream handed over only: its one fill may take it.
  mutable Tokens one_;
  // A sequence's values; null for a single value, which most bindings are, so that making and
  // destroying one is a pointer's worth of work.
  std::unique_ptr<std::vector<Tokens>> many_;
  bool handed_over_ = false;
};

namespace fixed_detail {
struct Access;
}  // namespace fixed_detail

class Template {
 public:
  // Keeps a copy of `text`; it is lexed on the first fill.
  explicit Template(std::string_view text);
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // The template's tokens at `at`, its holes filled by `bindings`.
  TokenStream fill(Span at, std::initializer_list<Binding> bindings = {}) const {
    return fill(at, std::span<const Binding>(bindings.begin(), bindings.size()));
  }
  TokenStream fill(Span at, std::span<const Binding> bindings) const;
  // The same, appended to `out`.
  void fill_into(TokenStream& out, Span at, std::span<const Binding> bindings) const;

  // The hole names, in order of first appearance (lexes the template if that has not happened).
  std::vector<std::string_view> holes() const;
  // The trees a fill writes at its top level when each of its holes takes one tree (a
  // repetition's trees not counted): what a builder reserves for it.
  std::size_t width() const;

  // How many templates this process has lexed so far: each template counts once, on its first
  // fill. Tests and benchmarks read it to show that filling never lexes.
  static std::uint64_t lex_count();

  struct Compiled;

 private:
  friend class TokenBuilder;
  friend struct fixed_detail::Access;
  const Compiled& compiled() const;
  // `fill_into` for a caller that appends many fills to one stream: `room` is the capacity the
  // caller has reserved so far, and grows geometrically.
  void append(TokenStream& out, std::size_t& room, Span at,
              std::span<const Binding> bindings) const;

  std::string text_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<const Compiled> compiled_;
  // `compiled_` once it is set: every fill reads this one atomic instead of going through
  // `call_once`.
  mutable std::atomic<const Compiled*> ready_{nullptr};
};

// Builds a token stream step by step, for code whose shape is not fixed enough for a template.
// Every token the builder writes gets its current span; appended values keep theirs.
class TokenBuilder {
 public:
  explicit TokenBuilder(Span at = Span::call_site()) : at_(at) {}

  // The span of the tokens written from here on.
  TokenBuilder& at(Span span) {
    at_ = span;
    return *this;
  }
  Span span() const { return at_; }

  // An identifier; `r#type` makes a raw one.
  TokenBuilder& ident(std::string_view text);
  // One operator: each character a punct, all but the last joint (`::`, `=>`, `#`, `'`).
  TokenBuilder& punct(std::string_view op);
  // A path such as `::morvane::FromMeta`: identifiers with `::` between, a leading `::` kept.
  TokenBuilder& path(std::string_view path);
  // A string literal of `value`, escaped as `Literal::string` does.
  TokenBuilder& string(std::string_view value);
  // A group at the current span around `inner`.
  TokenBuilder& group(Delimiter delimiter, const Tokens& inner);
  // A group whose contents `build` writes with a builder at the current span.
  template <class F>
  requires std::is_invocable_v<F&, TokenBuilder&> TokenBuilder& group(Delimiter delimiter,
                                                                      F&& build) {
    TokenBuilder inner(at_);
    build(inner);
    return group(delimiter, Tokens(inner.finish()));
  }
  // Any interpolated value, with its own spans.
  TokenBuilder& append(const Tokens& tokens);
  // A template filled at the current span.
  TokenBuilder& fill(const Template& tmpl, std::initializer_list<Binding> bindings = {});
  // The same for a template fixed at compile time (`FixedTemplate`).
  template <class Fixed>
  requires requires { Fixed::width(); }
  TokenBuilder& fill(const Fixed& tmpl, std::initializer_list<Binding> bindings = {}) {
    make_planned_room();
    tmpl.append(trees_, room_, at_, std::span<const Binding>(bindings.begin(), bindings.size()));
    return *this;
  }
  // The same with typed holes (`hole<"NAME">(value)`, see `FixedTemplate`). Inlined into the
  // caller, whose loop makes one fill per field: a fill is a few dozen stores of ready-made
  // trees, and a call around each saved and restored the registers the loop keeps anyway.
  template <class Fixed, class... H>
  requires requires(const Fixed& t, TokenStream& out, std::size_t& room, Span at,
                    const std::tuple<H...>& holes) {
    t.append_typed(out, room, at, holes);
  }
  [[gnu::always_inline]] TokenBuilder& fill(const Fixed& tmpl, H... holes) {
    make_planned_room();
    tmpl.append_typed(trees_, room_, at_, std::tuple<H...>(holes...));
    return *this;
  }
  // Plans room for `times` more fills of `tmpl` (by its width), taken at the next fill: a
  // builder that grows instead moves every tree it holds each time.
  TokenBuilder& reserve(const Template& tmpl, std::size_t times = 1) {
    return reserve_trees(tmpl.width() * times);
  }
  template <class Fixed>
  requires requires { Fixed::width(); }
  TokenBuilder& reserve(const Fixed&, std::size_t times = 1) {
    return reserve_trees(Fixed::width() * times);
  }

  // The stream built so far; the builder is left empty.
  TokenStream finish();

 private:
  TokenBuilder& reserve_trees(std::size_t trees) {
    planned_ = std::max(planned_, trees_.size()) + trees;
    return *this;
  }
  void make_planned_room() {
    if (planned_ > room_) {
      room_ = planned_;
      trees_.reserve(room_);
    }
  }

  Span at_;
  TokenStream trees_;
  std::size_t room_ = 0;     // the capacity reserved for `trees_` so far
  std::size_t planned_ = 0;  // the capacity `reserve` asked for
};

}  // namespace morvane::syntax

namespace morvane {
// In an inline namespace of `morvane`, so every `morvane::...` namespace finds it unqualified.
inline namespace literals {
syntax::Template operator""_template(const char* text, std::size_t size);
}  // namespace literals
}  // namespace morvane
