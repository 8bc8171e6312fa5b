// The facade's operations on diagnostics and meta items (see facade.hpp).
//
// A result on the wire is a tag byte, 0 for a diagnostic and 1 for the value that follows.
// A tree is written as its nodes in order, a list before its items; a node as its kind and
// the kind's parts:
//   Path      path
//   Tokens    stream
//   KeyValue  path, `=` (a stream of that one token), value stream
//   List      path, delimiter (u8), group span, item count
// and a path as the stream of its tokens. Each item of a list is followed by its `,` as a
// stream of that token, or an empty stream. A node sent back to the engine is written the same
// way, except that a list carries the stream of its content in place of its items.
#include "facade.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fatal.hpp"
#include "core/from_meta/from_meta.hpp"
#include "core/from_meta/meta_item.hpp"
#include "syntax/parse.hpp"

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
  switch (static_cast<WireLevel>(code)) {
    case WireLevel::Error:
      return Level::Error;
    case WireLevel::Warning:
      return Level::Warning;
    case WireLevel::Note:
      return Level::Note;
    case WireLevel::Help:
      return Level::Help;
  }
  fatal("malformed bridge input: level");
}

std::uint8_t level_code(Level level) {
  switch (level.value()) {
    case Level::Error:
      return static_cast<std::uint8_t>(WireLevel::Error);
    case Level::Warning:
      return static_cast<std::uint8_t>(WireLevel::Warning);
    case Level::Note:
      return static_cast<std::uint8_t>(WireLevel::Note);
    case Level::Help:
      return static_cast<std::uint8_t>(WireLevel::Help);
  }
  return static_cast<std::uint8_t>(WireLevel::Error);
}

}  // namespace

void write_diagnostic(Writer& out, const Diagnostic& diagnostic) {
  out.u8(level_code(diagnostic.level()));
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

void emit(Reader& in, Writer& out) {
  Diagnostic diagnostic = read_diagnostic(in);
  bool item = in.u8() != 0;
  in.finish();
  out.stream(std::move(diagnostic).emit_as_tokens(item, {}));
}

// The read-back of compile errors that another library made (a syntax tree crate's error,
// say): each message's lines are read as the engine reads its own syntax errors back, so a
// message written by `emit` comes back with its levels and children.
void from_compile_errors(Reader& in, Writer& out) {
  syntax::TokenStream tokens = in.stream();
  in.finish();
  std::optional<syntax::Error> errors = syntax::read_compile_errors(tokens);
  if (!errors) return out.u8(0);
  out.u8(1);
  write_diagnostic(out, Diagnostic(std::move(*errors)));
}

// ---- meta items ------------------------------------------------------------------------

namespace {

// A path is its tokens: the segment identifiers and the `::` between them.
void write_path(Writer& out, const syntax::Path& path) { out.stream(path.to_token_stream()); }

syntax::TokenStream one_token(const syntax::Punct& punct) {
  syntax::TokenStream stream;
  syntax::append(stream, punct);
  return stream;
}

// The head of a node: its kind and what it holds besides a list's items.
void write_head(Writer& out, const MetaItem& item) {
  const auto kind = [&](MetaKind code) { out.u8(static_cast<std::uint8_t>(code)); };
  switch (item.kind()) {
    case MetaItem::Kind::Path:
      kind(MetaKind::Path);
      write_path(out, *item.as_path());
      break;
    case MetaItem::Kind::Tokens:
      kind(MetaKind::Tokens);
      out.stream(*item.as_tokens());
      break;
    case MetaItem::Kind::KeyValue:
      kind(MetaKind::KeyValue);
      write_path(out, item.as_key_value()->path);
      out.stream(one_token(item.as_key_value()->eq));
      out.stream(item.as_key_value()->value);
      break;
    case MetaItem::Kind::List: {
      const MetaItem::List& list = *item.as_list();
      kind(MetaKind::List);
      write_path(out, list.path);
      out.u8(delimiter_code(list.delimiter));
      out.span(list.span.whole);
      out.varint(list.items.size());
      break;
    }
  }
}

// A tree, its nodes in order (a list before its items, each item followed by its comma as a
// stream of none or one token), with a stack of the lists being written.
void write_item(Writer& out, const MetaItem& root) {
  struct Frame {
    const MetaItem::NestedList* items;
    std::size_t next;
  };
  std::vector<Frame> stack;
  write_head(out, root);
  if (const MetaItem::List* list = root.as_list()) stack.push_back({&list->items, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next > 0) {
      const MetaItem::Nested& done = (*top.items)[top.next - 1];
      out.stream(done.comma ? one_token(*done.comma) : syntax::TokenStream());
    }
    if (top.next == top.items->size()) {
      stack.pop_back();
      continue;
    }
    const MetaItem& item = (*top.items)[top.next++].item;
    write_head(out, item);
    if (const MetaItem::List* list = item.as_list()) stack.push_back({&list->items, 0});
  }
}

void write_tree(Writer& out, syntax::ParseResult<MetaItem> parsed) {
  if (!parsed) {
    out.u8(kFailure);
    write_diagnostic(out, Diagnostic(std::move(parsed).error()));
    return;
  }
  out.u8(kValue);
  write_item(out, *parsed);
}

[[noreturn]] void malformed_item(const char* what) {
  fatal(std::string("malformed bridge input: meta item ") + what);
}

syntax::Path read_path(Reader& in) {
  syntax::TokenBuffer buffer(in.stream());
  syntax::ParseStream input(buffer);
  syntax::ParseResult<syntax::Path> path = syntax::parse_meta_path(input);
  if (!path || !input.is_empty()) malformed_item("path");
  return std::move(*path);
}

syntax::Punct read_punct(Reader& in, char expected) {
  syntax::TokenStream stream = in.stream();
  if (stream.size() != 1 || !stream[0].is_punct(expected)) malformed_item("punctuation");
  return *stream[0].punct();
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
  attr.meta.emplace_path() = std::move(*path);
  return attr;
}

}  // namespace

MetaItem read_item(Reader& in) {
  switch (static_cast<MetaKind>(in.u8())) {
    case MetaKind::Path:
      return MetaItem(read_path(in));
    case MetaKind::Tokens:
      return MetaItem(in.stream());
    case MetaKind::KeyValue: {
      syntax::Path path = read_path(in);
      syntax::Punct eq = read_punct(in, '=');
      return MetaItem(MetaItem::KeyValue{.path = std::move(path), .eq = eq, .value = in.stream()});
    }
    case MetaKind::List: {
      syntax::Path path = read_path(in);
      std::optional<syntax::Delimiter> delimiter = delimiter_of(in.u8());
      if (!delimiter || *delimiter == syntax::Delimiter::None) malformed_item("delimiter");
      syntax::Span span = in.span();
      // The items are read again from the content, as they were read the first time.
      syntax::TokenBuffer buffer(in.stream(), span);
      syntax::ParseStream input(buffer);
      syntax::ParseResult<MetaItem::NestedList> items = MetaItem::parse_sequence(input);
      if (!items) malformed_item("list content");
      return MetaItem(MetaItem::List{.path = std::move(path),
                                     .delimiter = *delimiter,
                                     .span = syntax::DelimSpan::at(span),
                                     .items = std::move(*items)});
    }
  }
  malformed_item("kind");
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

// What an attribute macro receives is only the content of its attribute's parentheses; read
// as the list `name(args)`, every item keeps its own span, and the list itself (its path and
// group, which the user wrote as the attribute) is at the call site, where the compiler puts
// the macro's invocation. The end of the arguments is reported there too. The name is the
// macro author's constant: one that is not a path stops, as for `from_attrs`.
void meta_from_args(Reader& in, Writer& out) {
  std::string name(in.text());
  syntax::TokenStream args = in.stream();
  in.finish();
  syntax::Path path = core::from_meta::attribute_path(name);
  syntax::TokenBuffer buffer(args, syntax::Span::call_site());
  syntax::ParseStream input(buffer);
  syntax::ParseResult<MetaItem::NestedList> items = MetaItem::parse_sequence(input);
  if (!items) return write_tree(out, unexpected(std::move(items).error()));
  write_tree(out, MetaItem(MetaItem::List{.path = std::move(path),
                                          .delimiter = syntax::Delimiter::Parenthesis,
                                          .span = syntax::DelimSpan::at(syntax::Span::call_site()),
                                          .items = std::move(*items)}));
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

void meta_expected(Reader& in, Writer& out) {
  MetaItem item = read_item(in);
  std::string_view what = in.text();
  in.finish();
  write_diagnostic(out, item.expected(what));
}

void meta_description(Reader& in, Writer& out) {
  MetaItem item = read_item(in);
  in.finish();
  out.u8(static_cast<std::uint8_t>(item.description_id()));
}

void meta_list_error(Reader& in, Writer& out) {
  MetaItem item = read_item(in);
  in.finish();
  diagnostics::Result<MetaItem::Items> items = item.list();
  if (items) fatal("`list()` of a list has no error");
  write_diagnostic(out, items.error());
}

void meta_key_error(Reader& in, Writer& out) {
  MetaItem item = read_item(in);
  in.finish();
  write_diagnostic(out, item.unexpected_key());
}

void meta_path(Reader& in, Writer& out) {
  MetaItem item = read_item(in);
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

}  // namespace morvane::host
