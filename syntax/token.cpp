#include "syntax/token.hpp"

#include <algorithm>
#include <charconv>

#include "syntax/fatal.hpp"
#include "syntax/unicode/unicode.hpp"

namespace morvane::syntax {

// --- TokenStream ---------------------------------------------------------------------------

TokenStream::TokenStream(std::initializer_list<TokenTree> trees)
    : TokenStream(std::vector<TokenTree>(trees)) {}

TokenStream::TokenStream(std::vector<TokenTree> trees) {
  if (!trees.empty()) trees_ = std::make_shared<Trees>(std::move(trees));
}

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  if (this != &other) {
    auto old = std::move(trees_);
    trees_ = std::move(other.trees_);
    if (old) drop_iteratively(std::move(old));
  }
  return *this;
}

// Every nested stream that this is the last owner of is moved onto a work list before its
// parent vector dies, so no destructor recurses into a group.
void TokenStream::drop_iteratively(std::shared_ptr<Trees> root) {
  if (root.use_count() != 1) return;
  // Most streams that die hold no group they are the last owner of (a flat stream, or one
  // whose groups were copied on): freeing such a vector cannot recurse, so it needs no work
  // list and no allocation for one.
  bool owns_a_group = false;
  for (const TokenTree& tree : *root) {
    if (const Group* group = tree.group()) {
      const auto& inner = group->stream().trees_;
      if (inner && inner.use_count() == 1) {
        owns_a_group = true;
        break;
      }
    }
  }
  if (!owns_a_group) return;
  std::vector<std::shared_ptr<Trees>> work;
  work.push_back(std::move(root));
  while (!work.empty()) {
    std::shared_ptr<Trees> trees = std::move(work.back());
    work.pop_back();
    if (trees.use_count() != 1) continue;
    for (TokenTree& tree : *trees) {
      if (Group* group = tree.group()) {
        auto& inner = group->stream_mut().trees_;
        if (inner && inner.use_count() == 1) work.push_back(std::move(inner));
      }
    }
  }
}

std::vector<TokenTree>& TokenStream::make_mut() {
  if (!trees_) {
    trees_ = std::make_shared<Trees>();
  } else if (trees_.use_count() != 1) {
    trees_ = std::make_shared<Trees>(*trees_);
  }
  return *trees_;
}

void TokenStream::push_back(TokenTree tree) {
  auto& trees = make_mut();
  // Streams built tree by tree (a node's `to_tokens`) rarely stay at one tree; starting at four
  // saves the first two regrowths.
  if (trees.capacity() == 0) trees.reserve(4);
  trees.push_back(std::move(tree));
}

void TokenStream::extend(const TokenStream& other) {
  if (other.empty()) return;
  if (empty()) {
    trees_ = other.trees_;
    return;
  }
  auto& trees = make_mut();
  trees.insert(trees.end(), other.begin(), other.end());
}

void TokenStream::reserve(std::size_t n) { make_mut().reserve(n); }

// --- TokenTree -------------------------------------------------------------------------------

Span TokenTree::span() const {
  return std::visit([](const auto& t) { return t.span(); }, value_);
}

void TokenTree::set_span(Span span) {
  std::visit([span](auto& t) { t.set_span(span); }, value_);
}

// --- Ident -----------------------------------------------------------------------------------

std::string Ident::to_string() const {
  std::string out = raw_ ? "r#" : "";
  out += text();
  return out;
}

// --- Literal ---------------------------------------------------------------------------------

namespace {

template <class Int>
std::string integer_text(Int value, std::string_view suffix) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  std::string out(buf, end);
  out += suffix;
  return out;
}

}  // namespace

Literal Literal::string(std::string_view value, Span span) {
  // Rust strings are UTF-8 by construction; text that is not is a fault of the caller.
  if (unicode::valid_utf8_prefix(value) != value.size()) fatal("Literal::string of invalid UTF-8");
  std::string text = "\"";
  text.reserve(value.size() + 2);
  // Printable ASCII other than `"` and `\` escapes to itself, and derives make such literals
  // (field names, messages) for every field: copy it without decoding.
  bool plain = std::all_of(value.begin(), value.end(),
                           [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
  if (plain) {
    text += value;
  } else {
    for (std::size_t i = 0; i < value.size();) {
      unicode::append_escape_debug(
          text, unicode::decode(value, i),
          {.grapheme_extended = true, .single_quote = false, .double_quote = true});
    }
  }
  text += '"';
  return Literal(Symbol::intern(text), span);
}

Literal Literal::character(char32_t value, Span span) {
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    fatal("Literal::character of a non-scalar value");
  std::string text = "'";
  unicode::append_escape_debug(
      text, value, {.grapheme_extended = true, .single_quote = true, .double_quote = false});
  text += '\'';
  return Literal(Symbol::intern(text), span);
}

Literal Literal::unsuffixed(std::int64_t value, Span span) {
  return Literal(Symbol::intern(integer_text(value, "")), span);
}
Literal Literal::unsuffixed(std::uint64_t value, Span span) {
  return Literal(Symbol::intern(integer_text(value, "")), span);
}
Literal Literal::suffixed(std::int64_t value, std::string_view suffix, Span span) {
  return Literal(Symbol::intern(integer_text(value, suffix)), span);
}
Literal Literal::suffixed(std::uint64_t value, std::string_view suffix, Span span) {
  return Literal(Symbol::intern(integer_text(value, suffix)), span);
}

}  // namespace morvane::syntax
