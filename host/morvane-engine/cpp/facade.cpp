// The facade's operations on diagnostics and meta items (see facade.hpp).
//
// A result on the wire is a tag byte, 0 for a diagnostic and 1 for the value that follows.
// A meta-item node is written as its address, its span and its kind, then the kind's parts:
//   Path      path
//   Tokens    stream
//   KeyValue  path, value stream
//   List      path, item count, the items' nodes
// and a path as its leading `::` (u8), its segment identifiers (count, then span, u8 raw,
// text each) and its printed tokens. What else an item holds (the `=`, the delimiter, the
// commas) stays here: the Rust side prints items through the engine.
#include "facade.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/from_meta/from_meta.hpp"
#include "core/from_meta/meta_item.hpp"
#include "syntax/fatal.hpp"
#include "syntax/parse.hpp"
#include "syntax/symbol.hpp"

namespace morvane::diagnostics {

// A diagnostic read from the wire may point at any number of spans.
template <>
struct MultiSpan<std::vector<Span>> {
  static std::vector<Span> into_spans(std::vector<Span> spans) { return spans; }
};

}  // namespace morvane::diagnostics

namespace morvane::host {
namespace {

using core::from_meta::MetaItem;
using diagnostics::Diagnostic;
using diagnostics::Level;

Level level_of(std::uint8_t code) {
  switch (code) {
    case 0:
      return Level::Error;
    case 1:
      return Level::Warning;
    case 2:
      return Level::Note;
    case 3:
      return Level::Help;
  }
  fatal("malformed bridge input: level");
}

}  // namespace

void write_diagnostic(Writer& out, const Diagnostic& diagnostic) {
  out.u8(static_cast<std::uint8_t>(diagnostic.level().value()));
  out.text(diagnostic.message());
  out.varint(diagnostic.spans().size());
  for (syntax::Span span : diagnostic.spans()) out.span(span);
  out.varint(diagnostic.children().size());
  for (const Diagnostic& child : diagnostic.children()) write_diagnostic(out, child);
}

Diagnostic read_diagnostic(Reader& in) {
  Level level = level_of(in.u8());
  std::string message(in.text());
  std::vector<syntax::Span> spans(in.count());
  for (syntax::Span& span : spans) span = in.span();
  Diagnostic diagnostic = Diagnostic::spanned(std::move(spans), level, std::move(message));
  std::uint32_t children = in.count();
  for (std::uint32_t i = 0; i < children; ++i) {
    diagnostic.children_mut().push_back(read_diagnostic(in));
  }
  return diagnostic;
}

void level_from_str(Reader& in, Writer& out) {
  std::string_view text = in.text();
  in.finish();
  std::optional<Level> level = Level::from_str(text);
  out.u8(level ? static_cast<std::uint8_t>(level->value()) : 255);
}

void emit(Reader& in, Writer& out) {
  Diagnostic diagnostic = read_diagnostic(in);
  bool item = in.u8() != 0;
  in.finish();
  out.stream(std::move(diagnostic).emit_as_tokens(item, {}));
}

// ---- meta items ------------------------------------------------------------------------

namespace {

enum ResultTag : std::uint8_t { kFailure = 0, kValue = 1 };

void write_path(Writer& out, const syntax::Path& path) {
  out.u8(path.leading_colon ? 1 : 0);
  out.varint(path.segments.size());
  for (const syntax::PathSegment& segment : path.segments) {
    out.span(segment.ident.span());
    out.u8(segment.ident.is_raw() ? 1 : 0);
    out.text(segment.ident.text());
  }
  out.stream(path.to_token_stream());
}

void write_node(Writer& out, const MetaItem& item) {
  out.varint(reinterpret_cast<std::uintptr_t>(&item));
  out.span(item.span());
  out.u8(static_cast<std::uint8_t>(item.kind()));
  switch (item.kind()) {
    case MetaItem::Kind::Path:
      write_path(out, *item.as_path());
      break;
    case MetaItem::Kind::Tokens:
      out.stream(*item.as_tokens());
      break;
    case MetaItem::Kind::KeyValue:
      write_path(out, item.as_key_value()->path);
      out.stream(item.as_key_value()->value);
      break;
    case MetaItem::Kind::List: {
      const MetaItem::List& list = *item.as_list();
      write_path(out, list.path);
      out.varint(list.items.size());
      // Nesting is bounded by the parser's nesting limit, so recursion stays shallow.
      for (const MetaItem::Nested& nested : list.items) write_node(out, nested.item);
      break;
    }
  }
}

// A parsed item moves to the heap, where it stays until the Rust side frees it.
void write_tree(Writer& out, syntax::ParseResult<MetaItem> parsed) {
  if (!parsed) {
    out.u8(kFailure);
    write_diagnostic(out, Diagnostic(std::move(parsed).error()));
    return;
  }
  auto root = std::make_unique<MetaItem>(std::move(*parsed));
  out.u8(kValue);
  write_node(out, *root);
  root.release();  // owned by the Rust side from here on
  syntax::Symbol::Scope::hold();  // and so are the texts it holds
}

// What matching needs of an attribute, without reading its argument: `#`, an optional `!`,
// the bracket group and the path at its start. None when the tokens are not an attribute
// with a path (such an attribute has no name to match).
std::optional<syntax::Attribute> attribute_header(const syntax::TokenStream& tokens) {
  std::size_t at = 0;
  if (tokens.size() < 2 || !tokens[0].is_punct('#')) return std::nullopt;
  syntax::Attribute attr;
  attr.pound = *tokens[0].punct();
  ++at;
  if (tokens[at].is_punct('!')) attr.bang = *tokens[at++].punct();
  if (at + 1 != tokens.size() || !tokens[at].is_group()) return std::nullopt;
  const syntax::Group& group = *tokens[at].group();
  if (group.delimiter() != syntax::Delimiter::Bracket) return std::nullopt;
  attr.bracket = syntax::DelimSpan::of(group);
  syntax::TokenBuffer buffer(group.stream(), group.span_close());
  syntax::ParseStream input(buffer);
  syntax::ParseResult<syntax::Path> path = syntax::parse_path(input, syntax::PathStyle::Mod);
  if (!path) return std::nullopt;
  attr.meta.value = std::move(*path);
  return attr;
}

}  // namespace

const MetaItem& read_node(Reader& in) {
  auto address = static_cast<std::uintptr_t>(in.varint());
  if (address == 0) fatal("malformed bridge input: null meta item");
  return *reinterpret_cast<const MetaItem*>(address);
}

void meta_from_attr(Reader& in, Writer& out) {
  syntax::TokenStream tokens = in.stream();
  in.finish();
  write_tree(out, MetaItem::from_attribute_tokens(tokens));
}

void meta_from_tokens(Reader& in, Writer& out) {
  syntax::TokenStream tokens = in.stream();
  in.finish();
  write_tree(out, MetaItem::from_tokens(tokens));
}

// The matching attributes of `from_attrs` and `one_from_attrs`. With `one` set, a second
// matching attribute is the answer (as a failure) before anything is converted. Otherwise
// every matching attribute is converted, in order, each into a tree or its syntax error; the
// Rust side hands them to the target type in that order and stops at the first failure, as
// converting them one by one would.
void meta_select_attrs(Reader& in, Writer& out) {
  std::string name(in.text());
  bool one = in.u8() != 0;
  std::uint32_t n = in.count();
  std::vector<syntax::TokenStream> attrs;
  attrs.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) attrs.push_back(in.stream());
  in.finish();

  syntax::Path path = core::from_meta::attribute_path(name);
  std::vector<syntax::Attribute> headers;
  std::vector<const syntax::TokenStream*> matching;
  for (const syntax::TokenStream& tokens : attrs) {
    std::optional<syntax::Attribute> header = attribute_header(tokens);
    if (!header || !core::from_meta::attribute_matches(*header, path)) continue;
    headers.push_back(std::move(*header));
    matching.push_back(&tokens);
  }
  if (one) {
    const core::from_meta::AttributeName matcher(name);
    if (auto duplicate = core::from_meta::duplicate_attribute(matcher, headers)) {
      out.u8(kFailure);
      write_diagnostic(out, *duplicate);
      return;
    }
  }
  out.u8(kValue);
  out.varint(matching.size());
  for (const syntax::TokenStream* tokens : matching) {
    write_tree(out, MetaItem::from_attribute_tokens(*tokens));
  }
}

void meta_free(Reader& in, Writer&) {
  const MetaItem& root = read_node(in);
  in.finish();
  delete &root;
  syntax::Symbol::Scope::release();
}

void meta_expected(Reader& in, Writer& out) {
  const MetaItem& item = read_node(in);
  std::string_view what = in.text();
  in.finish();
  write_diagnostic(out, item.expected(what));
}

void meta_description(Reader& in, Writer& out) {
  const MetaItem& item = read_node(in);
  in.finish();
  out.text(item.description());
}

void meta_list_error(Reader& in, Writer& out) {
  const MetaItem& item = read_node(in);
  in.finish();
  diagnostics::Result<MetaItem::Items> items = item.list();
  if (items) fatal("`list()` of a list has no error");
  write_diagnostic(out, items.error());
}

void meta_path(Reader& in, Writer& out) {
  const MetaItem& item = read_node(in);
  bool has_expected = in.u8() != 0;
  std::string_view expected = has_expected ? in.text() : std::string_view();
  in.finish();
  diagnostics::Result<syntax::Path> path = has_expected ? item.parse_value(expected) : item.path();
  if (!path) {
    out.u8(kFailure);
    write_diagnostic(out, path.error());
    return;
  }
  out.u8(kValue);
  write_path(out, *path);
}

void meta_to_tokens(Reader& in, Writer& out) {
  const MetaItem& item = read_node(in);
  in.finish();
  out.stream(item.to_token_stream());
}

}  // namespace morvane::host
