#include "syntax/token.hpp"

#include <charconv>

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

TokenStream::~TokenStream() {
  if (trees_) drop_iteratively(std::move(trees_));
}

// Every nested stream that this is the last owner of is moved onto a work list before its
// parent vector dies, so no destructor recurses into a group.
void TokenStream::drop_iteratively(std::shared_ptr<Trees> root) {
  if (root.use_count() != 1) return;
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

void TokenStream::push_back(TokenTree tree) { make_mut().push_back(std::move(tree)); }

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

void append_hex_escape(std::string& out, char32_t c) {
  out += "\\u{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    unsigned digit = (static_cast<std::uint32_t>(c) >> shift) & 0xF;
    if (digit == 0 && !started && shift > 0) continue;
    started = true;
    out += "0123456789abcdef"[digit];
  }
  out += '}';
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 scalar at `i`, advancing `i`. Invalid bytes decode as U+FFFD.
char32_t decode_utf8(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t value = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    value = (value << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return value;
}

// TODO(unicode): escape_debug also escapes every non-printable and grapheme-extending
// character; this handles ASCII control characters until the Unicode tables land.
void append_escaped(std::string& out, char32_t c, bool in_string) {
  switch (c) {
    case '\0':
      out += "\\0";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '"':
      out += in_string ? "\\\"" : "\"";
      return;
    case '\'':
      out += in_string ? "'" : "\\'";
      return;
    default:
      break;
  }
  if (c < 0x20 || c == 0x7F) {
    append_hex_escape(out, c);
    return;
  }
  append_utf8(out, c);
}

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
  std::string text = "\"";
  for (std::size_t i = 0; i < value.size();) append_escaped(text, decode_utf8(value, i), true);
  text += '"';
  return Literal(Symbol::intern(text), span);
}

Literal Literal::character(char32_t value, Span span) {
  std::string text = "'";
  append_escaped(text, value, false);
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
