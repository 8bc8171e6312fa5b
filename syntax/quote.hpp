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
//             if #FIELD.is_some() { return Err(__span.error("duplicate")); }
//             #FIELD = Some(<#TYPE>::from_meta(__meta)?);
//             continue;
//         }
//     )"_template;
//     keyed_piece.fill_into(out, at, {{"NAME", name}, {"FIELD", ident}, {"TYPE", ty}});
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
// it must live through the `fill` call (every temporary of the call's full expression does).
//
// C++ raw strings end at `)"`; a template that must contain those two characters in a row
// takes another delimiter, `R"rs(...)rs"`.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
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
// and the node writes itself into the stream that takes it. Like a `string_view`, a `Tokens`
// made from a node must not outlive the node; a binding lives for its `fill` call, which every
// temporary outlives.
class Tokens {
 public:
  Tokens() = default;
  Tokens(TokenStream stream) : kind_(Kind::Stream), stream_(std::move(stream)) {}
  Tokens(TokenTree tree) : kind_(Kind::Tree), tree_(std::move(tree)) {}
  Tokens(Ident ident) : kind_(Kind::Tree), tree_(ident) {}
  Tokens(Punct punct) : kind_(Kind::Tree), tree_(punct) {}
  Tokens(Literal literal) : kind_(Kind::Tree), tree_(literal) {}
  Tokens(Group group) : kind_(Kind::Tree), tree_(std::move(group)) {}
  template <ToTokens T>
  requires(!std::is_same_v<T, Tokens>) Tokens(const T& node)
      : kind_(Kind::Node), node_{&node, [](const void* p, TokenStream& out) {
                                   static_cast<const T*>(p)->to_tokens(out);
                                 }} {}
  template <class T>
  requires std::is_convertible_v<const T&, Tokens> Tokens(const std::optional<T>& value) {
    if (value) *this = Tokens(*value);
  }

  void append_to(TokenStream& out) const;
  TokenStream to_stream() const;
  // The same value, holding its own tokens: a node is written out now.
  Tokens owned() const;

 private:
  struct Node {
    const void* node = nullptr;
    void (*write)(const void* node, TokenStream& out) = nullptr;
  };
  // What the value is: nothing, one tree, a stream, or a node that writes itself. A kind and
  // a member for each rather than a `std::variant`, whose special members and visits every
  // file that fills a template would compile again.
  enum class Kind : std::uint8_t { Empty, Tree, Stream, Node };
  Kind kind_ = Kind::Empty;
  TokenTree tree_{Punct(' ', Span())};  // when `Tree` (else this stand-in)
  TokenStream stream_;                  // when `Stream`
  Node node_;                           // when `Node`
};

// A single value that a hole takes.
template <class T>
concept Interpolate = std::is_convertible_v<const T&, Tokens>;

// A range of such values: a sequence, for a hole inside a repetition. A token stream is a range
// of trees but counts as one value.
template <class R>
concept InterpolateSequence = !Interpolate<R> && requires(const R& values) {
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

// A hole's name and the value it is filled with.
class Binding {
 public:
  template <Interpolate T>
  Binding(std::string_view name, const T& value) : name_(name), one_(value) {}
  template <InterpolateSequence R>
  Binding(std::string_view name, const R& values) : name_(name), sequence_(true) {
    for (const auto& value : values) {
      // Elements the range makes on the fly die with the loop: their tokens are taken now.
      if constexpr (std::is_reference_v<decltype(*std::begin(values))>) {
        many_.emplace_back(value);
      } else {
        many_.push_back(Tokens(value).owned());
      }
    }
  }

  std::string_view name() const { return name_; }
  bool is_sequence() const { return sequence_; }
  const Tokens& one() const { return one_; }
  const std::vector<Tokens>& many() const { return many_; }

 private:
  std::string_view name_;
  Tokens one_;
  std::vector<Tokens> many_;
  bool sequence_ = false;
};

// The bindings of one fill, as pointers: a checked template's bindings (`CheckedBinding`) are
// bindings too, and the engine reads either through this view.
using BindingRefs = std::span<const Binding* const>;

// Stops the program: a fill of more bindings than `BindingPointers` holds.
[[noreturn]] void too_many_bindings(std::size_t count);

// Pointers to the bindings of a fill, made where the fill is called.
template <class B>
class BindingPointers {
 public:
  explicit BindingPointers(std::initializer_list<B> bindings) : size_(bindings.size()) {
    if (size_ > kMax) too_many_bindings(size_);
    std::size_t k = 0;
    for (const Binding& b : bindings) refs_[k++] = &b;
  }
  operator BindingRefs() const { return {refs_, size_}; }

 private:
  static constexpr std::size_t kMax = 16;
  const Binding* refs_[kMax];
  std::size_t size_;
};

class Template {
 public:
  // Keeps a copy of `text`; it is lexed on the first fill.
  explicit Template(std::string_view text);
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // The template's tokens at `at`, its holes filled by `bindings`.
  TokenStream fill(Span at, std::initializer_list<Binding> bindings = {}) const {
    return fill(at, BindingPointers<Binding>(bindings));
  }
  TokenStream fill(Span at, BindingRefs bindings) const;
  // The same, appended to `out`.
  void fill_into(TokenStream& out, Span at, BindingRefs bindings) const;

  // The hole names, in order of first appearance (lexes the template if that has not happened).
  std::vector<std::string_view> holes() const;

  // How many templates this process has lexed so far: each template counts once, on its first
  // fill. Tests read it to show that filling never lexes.
  static std::uint64_t lex_count();

  struct Compiled;

 private:
  const Compiled& compiled() const;

  std::string text_;
  // Null until the first fill lexes the text (once, under a lock of quote.cpp's). Read and
  // written only in quote.cpp, and there only atomically (`std::atomic_ref`), so that this
  // header, which the whole engine includes, goes without <atomic>.
  mutable const Compiled* compiled_ = nullptr;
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
  consteval HoleOf(const char (&name)[N]) : name_(name, N - 1) {
    if (!quote_detail::writes_hole(S.view(), name_))
      quote_detail::template_has_no_hole_of_this_name();
  }
  constexpr std::string_view name() const { return name_; }

 private:
  std::string_view name_;
};

// A binding of a fill of the checked template of text `S`: a `Binding` whose name is checked.
template <quote_detail::Text S>
class CheckedBinding : public Binding {
 public:
  template <Interpolate T>
  CheckedBinding(HoleOf<S> name, const T& value) : Binding(name.name(), value) {}
  template <InterpolateSequence R>
  CheckedBinding(HoleOf<S> name, const R& values) : Binding(name.name(), values) {}
};

// A template whose text is known when the program is compiled (made by `"..."_template`).
template <quote_detail::Text S>
class CheckedTemplate {
  static_assert(quote_detail::well_formed(S.view()));

 public:
  CheckedTemplate() : engine_(S.view()) {}

  TokenStream fill(Span at, std::initializer_list<CheckedBinding<S>> bindings = {}) const {
    return engine_.fill(at, BindingPointers<CheckedBinding<S>>(bindings));
  }
  void fill_into(TokenStream& out, Span at,
                 std::initializer_list<CheckedBinding<S>> bindings = {}) const {
    engine_.fill_into(out, at, BindingPointers<CheckedBinding<S>>(bindings));
  }
  std::vector<std::string_view> holes() const { return engine_.holes(); }

 private:
  Template engine_;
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
