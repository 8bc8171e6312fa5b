// The attribute-reading operations of the conversion interface that need no type.
#include "core/from_meta/from_meta.hpp"

#include <algorithm>
#include <string>

#include "syntax/fatal.hpp"
#include "syntax/parse.hpp"

namespace morvane::core::from_meta {

namespace {

// `name` is an ASCII identifier: letters, digits and `_`, not starting with a digit.
bool is_ascii_ident(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    bool ok =
        c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

// For an ASCII word the lexer yields that one identifier at the call site and the path
// grammar takes it as the only segment exactly when it is no keyword (nor `_`) or a path
// keyword (`self`, `crate`, ...): such a name is a path of that one word, and its symbol is
// returned.
std::optional<syntax::Symbol> word_path_symbol(std::string_view name) {
  if (!is_ascii_ident(name)) return std::nullopt;
  if ((name == "_" || syntax::is_keyword(name)) && !syntax::is_path_keyword(name))
    return std::nullopt;
  return syntax::Symbol::intern(name);
}

}  // namespace

syntax::Path attribute_path(std::string_view name) {
  // Derives read an attribute name for every field, and the name is nearly always one plain
  // word such as "meta": build that path directly; everything else (and every failure, with
  // its message) goes the full way below.
  if (std::optional<syntax::Symbol> word = word_path_symbol(name))
    return syntax::Path::from_ident(syntax::Ident(*word, syntax::Span::call_site()));
  Expected<syntax::Path, syntax::PathStrError> path = syntax::parse_path_str(name);
  if (path) return std::move(path).value();
  std::string message = "`";
  message += name;
  message += path.error().kind == syntax::PathStrError::Kind::Lex ? "` contained invalid tokens"
                                                                  : "` was not a valid path";
  message += ": ";
  message += path.error().message;
  fatal(message);
}

bool attribute_matches(const syntax::Attribute& attr, const syntax::Path& path) {
  return attr.path() == path;
}

AttributeName::AttributeName(std::string_view name) : name_(name) {
  if (std::optional<syntax::Symbol> word = word_path_symbol(name)) {
    word_ = *word;
  } else {
    path_ = attribute_path(name);
  }
}

bool AttributeName::matches(const syntax::Attribute& attr) const {
  if (path_) return attribute_matches(attr, *path_);
  // The path of the one word, compared as `Path`'s equality does: no leading `::`, one
  // segment, the same identifier (not raw, the same symbol).
  const syntax::Path& path = attr.path();
  if (path.leading_colon || path.segments.size() != 1) return false;
  const syntax::Ident& ident = path.segments.front().ident;
  return !ident.is_raw() && ident.symbol() == word_;
}

diagnostics::Result<MetaItem> meta_item_of(const syntax::Attribute& attr) {
  syntax::ParseResult<MetaItem> item = MetaItem::try_from(attr.meta);
  if (!item) return unexpected(diagnostics::Diagnostic(std::move(item).error()));
  return std::move(item).value();
}

namespace {

// The error for the second attribute that `matches`, named `name` in the message.
template <class Matches>
std::optional<diagnostics::Diagnostic> second_match(std::string_view name,
                                                    std::span<const syntax::Attribute> attrs,
                                                    Matches&& matches) {
  bool seen = false;
  for (const syntax::Attribute& attr : attrs) {
    if (!matches(attr)) continue;
    if (seen) {
      std::string message = "duplicate invocation of `";
      message += name;
      message += "` attribute";
      return diagnostics::error(attr.span(), std::move(message));
    }
    seen = true;
  }
  return std::nullopt;
}

}  // namespace

std::optional<diagnostics::Diagnostic> duplicate_attribute(
    const AttributeName& name, std::span<const syntax::Attribute> attrs) {
  return second_match(name.text(), attrs,
                      [&](const syntax::Attribute& attr) { return name.matches(attr); });
}

std::optional<diagnostics::Diagnostic> duplicate_attribute(
    std::string_view name, const syntax::Path& path, std::span<const syntax::Attribute> attrs) {
  return second_match(name, attrs,
                      [&](const syntax::Attribute& attr) { return attribute_matches(attr, path); });
}

}  // namespace morvane::core::from_meta
