// Quasi-quoting: token streams written as Rust templates with named holes.
//
// A `Template` is a snippet of Rust in a C++ raw string. It is lexed once, on its first fill
// (so a template may live in a namespace-scope static without depending on the order of static
// initialisation), and kept as a flat list of steps; filling walks those steps and writes a
// `TokenStream`. Every token the template itself contributes (identifiers, punctuation,
// literals, groups with all three of their spans) gets the span given to `fill`; interpolated
// values keep their own tokens and spans.
//
//     static const auto keyed_piece = R"(
//         if __name == #NAME {
//             if #FIELD.is_some() { return Err(__span.error(format!(#DUPLICATE, #NAME))); }
//             #FIELD = Some(<#TYPE>::from_meta(__meta)?);
//             continue;
//         }
//     )"_template;
//     out.extend(keyed_piece.fill(at, {{"NAME", name}, {"FIELD", ident}, {"TYPE", ty}, ...}));
//
// `"..."_template` makes a `CheckedTemplate`: the compiler checks its hole names, and the names
// its fills bind, as it compiles the program (see below). `Template("...")` is the same engine
// for text or binding names known only at run time.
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
// Filling reserves each group's stream for what its level holds and writes it, and a group
// whose only content is a hole filled by a stream shares that stream.
//
// C++ raw strings end at `)"`; a template that must contain those two characters in a row
// takes another delimiter, `R"rs(...)rs"`.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

  void append_to(TokenStream& out) const;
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
  // The stream itself when the value is one, so that a caller may share it instead of copying
  // its trees; null otherwise.
  const TokenStream* as_stream() const { return std::get_if<TokenStream>(&value_); }
  TokenStream* as_stream() { return std::get_if<TokenStream>(&value_); }
  TokenStream to_stream() const;
  // The same value, holding its own tokens: a node is written out now.
  Tokens owned() const;

 private:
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
concept InterpolateSequence =
    !Interpolate<R> && requires(const R& values) {
                         std::begin(values) != std::end(values);
                         requires Interpolate<std::remove_cvref_t<decltype(*std::begin(values))>>;
                       };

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

  constexpr std::string_view text() const { return text_; }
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
    if constexpr (requires { std::size(values); }) many_->reserve(std::size(values));
    for (const auto& value : values) {
      // Elements the range makes on the fly die with the loop: their tokens are taken now.
      if constexpr (std::is_reference_v<decltype(*std::begin(values))>) {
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

// The bindings of one fill, as pointers: a fill of a checked template holds its bindings in
// wrappers of its own (`CheckedBinding`), so the engine reads them through this view.
using BindingRefs = std::span<const Binding* const>;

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
  TokenStream fill(Span at, BindingRefs bindings) const;
  // The same, appended to `out`.
  void fill_into(TokenStream& out, Span at, std::span<const Binding> bindings) const;

  // The hole names, in order of first appearance (lexes the template if that has not happened).
  std::vector<std::string_view> holes() const;

  // How many templates this process has lexed so far: each template counts once, on its first
  // fill. Tests read it to show that filling never lexes.
  static std::uint64_t lex_count();

  struct Compiled;

 private:
  friend class TokenBuilder;
  const Compiled& compiled() const;
  // `fill_into` for a caller that appends many fills to one stream: `room` is the capacity the
  // caller has reserved so far, and grows geometrically.
  void append(TokenStream& out, std::size_t& room, Span at, BindingRefs bindings) const;
  void append(TokenStream& out, std::size_t& room, Span at,
              std::span<const Binding> bindings) const;

  std::string text_;
  // Null until the first fill lexes the text (once, under a lock of quote.cpp's).
  mutable std::atomic<const Compiled*> compiled_{nullptr};
};

// --- Templates checked as the program is compiled ------------------------------------------
//
// `"..."_template` makes a `CheckedTemplate`, whose text is a constant: the compiler reads the
// text once for the uses of `#` (every hole name UPPER_CASE, delimiters balanced) and checks the
// name of every binding of its fills against the holes the text writes. A misspelt hole or
// binding is then a compile error that names the fault, where a `Template` of the same text
// stops the program on its first fill. The check reads the text as characters, skipping
// comments, strings and characters; it does not lex the template, and it leaves to the engine
// what a fill of the same text checks anyway (a hole left unfilled, a sequence outside a
// repetition, the shape of a repetition). Filling is `Template`'s.
namespace quote_detail {

// A template's text as a template argument.
template <std::size_t N>
struct Text {
  char chars[N]{};
  consteval Text(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

// Not constant expressions: a call to one of these in the compile-time check is what stops the
// build, and the compiler's message names the function, which names the fault.
inline void template_hole_names_are_upper_case_and_double_hash_writes_a_literal_hash() {}
inline void template_delimiters_do_not_balance() {}
inline void template_string_or_comment_does_not_end() {}
inline void template_has_no_hole_of_this_name() {}

// Whether `text` writes the hole `#wanted` (with `wanted` empty: only checks the text).
consteval bool writes_hole(std::string_view text, std::string_view wanted) {
  const auto ident_start = [](char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  const auto ident_char = [&](char c) { return ident_start(c) || (c >= '0' && c <= '9'); };
  const std::size_t n = text.size();
  const auto at = [&](std::size_t i) { return i < n ? text[i] : '\0'; };
  // Skips whitespace and comments from `i`.
  const auto skip_space = [&](std::size_t i) {
    while (i < n) {
      const char c = text[i];
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '/' && at(i + 1) == '/') {
        while (i < n && text[i] != '\n') ++i;
      } else if (c == '/' && at(i + 1) == '*') {
        int depth = 0;
        do {
          if (i + 1 >= n) template_string_or_comment_does_not_end();
          if (text[i] == '/' && text[i + 1] == '*') {
            ++depth;
            i += 2;
          } else if (text[i] == '*' && text[i + 1] == '/') {
            --depth;
            i += 2;
          } else {
            ++i;
          }
        } while (depth > 0);
      } else {
        break;
      }
    }
    return i;
  };
  // Skips a quoted literal whose opening quote is at `i`; returns the index past its close.
  const auto skip_quoted = [&](std::size_t i, char quote) {
    for (++i; i < n && text[i] != quote; ++i) {
      if (text[i] == '\\') ++i;
    }
    if (i >= n) template_string_or_comment_does_not_end();
    return i + 1;
  };
  char open[64]{};
  std::size_t depth = 0;
  bool found = false;
  std::size_t i = skip_space(0);
  while (i < n) {
    const char c = text[i];
    if (ident_start(c)) {
      const std::size_t start = i;
      while (i < n && ident_char(text[i])) ++i;
      const std::string_view word = text.substr(start, i - start);
      const bool raw_prefix = word == "r" || word == "br" || word == "cr";
      if (raw_prefix && (at(i) == '"' || at(i) == '#')) {
        std::size_t hashes = 0;
        while (at(i + hashes) == '#') ++hashes;
        if (at(i + hashes) == '"') {  // a raw string: up to `"` and as many `#`
          i += hashes + 1;
          while (true) {
            if (i >= n) template_string_or_comment_does_not_end();
            std::size_t k = 0;
            if (text[i] == '"') {
              while (k < hashes && at(i + 1 + k) == '#') ++k;
              if (k == hashes) break;
            }
            ++i;
          }
          i += hashes + 1;
        } else if (hashes == 1 && word == "r" && ident_start(at(i + 1))) {  // `r#type`
          ++i;
          while (i < n && ident_char(text[i])) ++i;
        }
      }
    } else if (c == '"') {
      i = skip_quoted(i, '"');
    } else if (c == '\'') {
      // A character literal, or a lifetime: `'a'` and `'\n'` close, `'a` does not.
      std::size_t end = i + 1;
      if (at(end) == '\\') {
        i = skip_quoted(i, '\'');
        continue;
      }
      ++end;
      while (end < n && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      i = at(end) == '\'' ? end + 1 : i + 1;
    } else if (c == '#') {
      const std::size_t next = skip_space(i + 1);
      if (at(next) == '#') {  // `##`: a literal `#`
        i = next + 1;
      } else if (ident_start(at(next))) {
        std::size_t end = next;
        while (end < n && ident_char(text[end])) ++end;
        const std::string_view name = text.substr(next, end - next);
        bool upper = false;
        for (char ch : name) {
          if (ch >= 'A' && ch <= 'Z') {
            upper = true;
          } else if (!(ch == '_' || (ch >= '0' && ch <= '9'))) {
            upper = false;
            break;
          }
        }
        if (!upper || at(end) == '#')
          template_hole_names_are_upper_case_and_double_hash_writes_a_literal_hash();
        found = found || name == wanted;
        i = end;
      } else {
        i = next;
      }
    } else if (c == '(' || c == '[' || c == '{') {
      if (depth == sizeof open) template_delimiters_do_not_balance();
      open[depth++] = c == '(' ? ')' : c == '[' ? ']' : '}';
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth == 0 || open[depth - 1] != c) template_delimiters_do_not_balance();
      --depth;
      ++i;
    } else {
      ++i;
    }
    i = skip_space(i);
  }
  if (depth != 0) template_delimiters_do_not_balance();
  return found;
}

// Checks the text alone; a fault stops the build (see above).
consteval bool well_formed(std::string_view text) {
  writes_hole(text, {});
  return true;
}

}  // namespace quote_detail

// The name of a hole of the template text `S`, checked as the program is compiled.
template <quote_detail::Text S>
class HoleOf {
 public:
  template <std::size_t N>
  consteval HoleOf(const char (&name)[N]) : name_(name) {
    if (!quote_detail::writes_hole(S.view(), name_.text()))
      quote_detail::template_has_no_hole_of_this_name();
  }
  constexpr const HoleName& name() const { return name_; }

 private:
  HoleName name_;
};

// A binding of a fill of the checked template of text `S`: a `Binding` whose name is checked.
template <quote_detail::Text S>
class CheckedBinding {
 public:
  template <Interpolate T>
  CheckedBinding(HoleOf<S> name, const T& value) : binding_(name.name(), value) {}
  CheckedBinding(HoleOf<S> name, TokenStream&& stream)
      : binding_(name.name(), std::move(stream)) {}
  template <InterpolateSequence R>
  CheckedBinding(HoleOf<S> name, const R& values) : binding_(name.name(), values) {}

  const Binding& binding() const { return binding_; }

 private:
  Binding binding_;
};

// Stops the program: a checked fill of more bindings than `CheckedRefs` holds.
[[noreturn]] void too_many_bindings(std::size_t count);

// Pointers to the bindings of a checked fill, for the engine (see `BindingRefs`).
template <class Checked>
class CheckedRefs {
 public:
  explicit CheckedRefs(std::initializer_list<Checked> bindings) : size_(bindings.size()) {
    if (size_ > kMax) too_many_bindings(size_);
    std::size_t k = 0;
    for (const Checked& b : bindings) refs_[k++] = &b.binding();
  }
  operator BindingRefs() const { return {refs_, size_}; }

 private:
  static constexpr std::size_t kMax = 16;
  const Binding* refs_[kMax];
  std::size_t size_;
};

// A template whose text is known when the program is compiled (made by `"..."_template`).
template <quote_detail::Text S>
class CheckedTemplate {
  static_assert(quote_detail::well_formed(S.view()));

 public:
  CheckedTemplate() : engine_(S.view()) {}

  TokenStream fill(Span at, std::initializer_list<CheckedBinding<S>> bindings = {}) const {
    return engine_.fill(at, BindingRefs(CheckedRefs<CheckedBinding<S>>(bindings)));
  }
  std::vector<std::string_view> holes() const { return engine_.holes(); }
  const Template& engine() const { return engine_; }

 private:
  Template engine_;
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
  // The same for a checked template (`"..."_template`).
  template <quote_detail::Text S>
  TokenBuilder& fill(const CheckedTemplate<S>& tmpl,
                     std::initializer_list<CheckedBinding<S>> bindings = {}) {
    tmpl.engine().append(trees_, room_, at_,
                         BindingRefs(CheckedRefs<CheckedBinding<S>>(bindings)));
    return *this;
  }
  // The stream built so far; the builder is left empty.
  TokenStream finish();

 private:
  Span at_;
  TokenStream trees_;
  std::size_t room_ = 0;  // the capacity reserved for `trees_` so far
};

}  // namespace morvane::syntax

namespace morvane {
// In an inline namespace of `morvane`, so every `morvane::...` namespace finds it unqualified.
inline namespace literals {
template <syntax::quote_detail::Text S>
syntax::CheckedTemplate<S> operator""_template() {
  return {};
}
}  // namespace literals
}  // namespace morvane
