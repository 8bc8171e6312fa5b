// The attribute-reading operations of the conversion interface that need no type.
#include "core/from_meta/from_meta.hpp"

#include <string>

#include "common/fatal.hpp"
#include "syntax/parse.hpp"

namespace morvane::core::from_meta {

syntax::Path attribute_path(std::string_view name) {
  Expected<syntax::Path, syntax::PathStrError> path = syntax::parse_path_str(name);
  // Past this point the text has failed to parse and nothing is returned, so `fatal` must not come
  // back to its caller.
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
  // The argument plays no part: `#[meta]` and `#[meta(a)]` both match the path `meta`, while
  // `#[x::meta]` does not.
  return attr.path() == path;
}

diagnostics::Result<MetaItem> meta_item_of(const syntax::Attribute& attr) {
  syntax::ParseResult<MetaItem> item = MetaItem::try_from(attr.meta);
  // A syntax error in the argument becomes a diagnostic here, so `from_attr` can pass it on
  // unchanged.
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
  // With `#[a] #[b] #[a]` and the name `a`, the first sets `seen`, `#[b]` is skipped and the third
  // is reported; later repeats are never reached.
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
  // The lambda borrows `name`, which is enough because `second_match` calls it only before
  // returning.
  return second_match(name.text(), attrs,
                      [&](const syntax::Attribute& attr) { return name.matches(attr); });
}

}  // namespace morvane::core::from_meta
