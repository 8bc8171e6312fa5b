// The conversion interface: every type that can be read from an attribute argument.
//
// The interface is static, as no object of it is ever made: a type `T` takes part by
// supplying `static Result<T> from_meta(const MetaItem&)`, and the operations below work for
// every such type. A type may also supply `static std::optional<T> default_value()`, the
// fallback used when no attribute or parameter gives a value (`default` itself is a C++
// keyword); without one the fallback is none. Free function templates over a concept keep a
// participating type free of any base class, and read at the call site as what they do:
// `one_from_attrs<Naked>("meta", field.attrs)`.
//
// The attribute name is the derive author's constant, never the user's text: a name that is
// not a path is a programming error and stops the derive (`morvane::fatal`).
#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/from_meta/meta_item.hpp"
#include "diagnostics/diagnostic.hpp"
#include "syntax/ast.hpp"

namespace morvane::core::from_meta {

template <class T>
concept FromMeta = requires(const MetaItem& item) {
  { T::from_meta(item) } -> std::same_as<diagnostics::Result<T>>;
};

template <class T>
concept HasDefaultValue = requires {
  { T::default_value() } -> std::same_as<std::optional<T>>;
};

// The fallback of `T`: its own `default_value()`, or none.
template <FromMeta T>
std::optional<T> default_value() {
  if constexpr (HasDefaultValue<T>) {
    return T::default_value();
  } else {
    return std::nullopt;
  }
}

// The name of an attribute as a path: "meta" becomes `meta`. Stops the derive with a fatal
// error when the text is not tokens ("`{}` contained invalid tokens: ...") or not a path
// ("`{}` was not a valid path: ...").
syntax::Path attribute_path(std::string_view name);

// Whether `attr`'s path equals `path` (segments by text, and the leading `::`).
bool attribute_matches(const syntax::Attribute& attr, const syntax::Path& path);

// An attribute name read as a path once (a fatal error when it is not one, as
// `attribute_path` says), to match attributes with as `attribute_matches` does. The name's text
// must outlive the matcher.
class AttributeName {
 public:
  explicit AttributeName(std::string_view name) : name_(name), path_(attribute_path(name)) {}
  std::string_view text() const { return name_; }
  bool matches(const syntax::Attribute& attr) const { return attribute_matches(attr, path_); }

 private:
  std::string_view name_;
  syntax::Path path_;
};

// The meta item of one attribute: its whole argument, path included.
diagnostics::Result<MetaItem> meta_item_of(const syntax::Attribute& attr);

template <FromMeta T>
diagnostics::Result<T> from_attr(const syntax::Attribute& attr) {
  MORVANE_TRY_ASSIGN(MetaItem item, meta_item_of(attr));
  return T::from_meta(item);
}

namespace detail {

template <FromMeta T>
diagnostics::Result<std::vector<T>> from_matching_attrs(const AttributeName& name,
                                                        std::span<const syntax::Attribute> attrs) {
  std::vector<T> values;
  bool matched = false;
  for (const syntax::Attribute& attr : attrs) {
    if (!name.matches(attr)) continue;
    matched = true;
    MORVANE_TRY_ASSIGN(auto item, from_attr<T>(attr));
    values.push_back(std::move(item));
  }
  if (!matched) {
    if (std::optional<T> fallback = default_value<T>()) values.push_back(std::move(*fallback));
  }
  return values;
}

}  // namespace detail

// Every attribute named `name`, converted in source order; the first failure ends it. When
// none is named so, the fallback alone (or nothing).
template <FromMeta T>
diagnostics::Result<std::vector<T>> from_attrs(std::string_view name,
                                               std::span<const syntax::Attribute> attrs) {
  return detail::from_matching_attrs<T>(AttributeName(name), attrs);
}

// The error for a second attribute named `name`, at that attribute's `#`; none when there is
// at most one.
std::optional<diagnostics::Diagnostic> duplicate_attribute(
    const AttributeName& name, std::span<const syntax::Attribute> attrs);

// The one attribute named `name`, converted; the fallback when there is none. A second one is
// an error even when neither would convert, so nothing is converted before that check.
template <FromMeta T>
diagnostics::Result<std::optional<T>> one_from_attrs(std::string_view name,
                                                     std::span<const syntax::Attribute> attrs) {
  AttributeName matcher(name);
  if (auto duplicate = duplicate_attribute(matcher, attrs))
    return unexpected(std::move(*duplicate));
  // At most one attribute matches now: it is converted alone, with no list of values.
  for (const syntax::Attribute& attr : attrs) {
    if (matcher.matches(attr)) {
      MORVANE_TRY_ASSIGN(T value, from_attr<T>(attr));
      return std::optional<T>(std::move(value));
    }
  }
  return default_value<T>();
}

}  // namespace morvane::core::from_meta
