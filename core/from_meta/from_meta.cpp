// The attribute-reading operations of the conversion interface that need no type.
#include "core/from_meta/from_meta.hpp"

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

}  // namespace

syntax::Path attribute_path(std::string_view name) {
  // Derives read an attribute name for every field, and the name is nearly always one plain
  // word such as "meta". For an ASCII word the lexer yields that one identifier at the call
  // site and the path grammar takes it as the only segment exactly when it is no keyword or a
  // path keyword (`self`, `crate`, ...), so build that path directly; everything else (and
  // every failure, with its message) goes the full way below.
  if (is_ascii_ident(name)) {
    syntax::Ident ident(name, syntax::Span::call_site());
    if (syntax::is_plain_ident(ident) || syntax::is_path_keyword(name))
      return syntax::Path::from_ident(ident);
  }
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

diagnostics::Result<MetaItem> meta_item_of(const syntax::Attribute& attr) {
  syntax::ParseResult<MetaItem> item = MetaItem::try_from(attr.meta);
  if (!item) return unexpected(diagnostics::Diagnostic(std::move(item).error()));
  return std::move(item).value();
}

std::optional<diagnostics::Diagnostic> duplicate_attribute(
    std::string_view name, const syntax::Path& path, std::span<const syntax::Attribute> attrs) {
  bool seen = false;
  for (const syntax::Attribute& attr : attrs) {
    if (!attribute_matches(attr, path)) continue;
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

}  // namespace morvane::core::from_meta
