// The facade's operations on diagnostics and meta items (see facade.hpp).
//
// A result on the wire is a tag byte, 0 for a diagnostic and 1 for the value that follows.
// A tree is written as its handle (slot and generation, see facade.hpp) and its root node; a
// node as its span and its kind, then the kind's parts:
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
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fatal.hpp"
#include "core/from_meta/from_meta.hpp"
#include "core/from_meta/meta_item.hpp"
#include "syntax/literal_value.hpp"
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

namespace {

// Whether `tokens[at..]` starts with `::` (a joint `:` and a `:`); steps past it if so.
bool take_path_sep(const syntax::TokenStream& tokens, std::size_t& at) {
  if (at + 1 >= tokens.size() || !tokens[at].is_punct(':') || !tokens[at].punct()->is_joint() ||
      !tokens[at + 1].is_punct(':'))
    return false;
  at += 2;
  return true;
}

// One invocation at `tokens[at]`: the path `compile_error`, `core::compile_error` or
// `std::compile_error` (each with a leading `::` or without), `!`, and a group holding one
// string literal; a `;` after it is taken too. Its message is at the span of its first token,
// as the compiler shows it, and ends at the literal.
bool take_compile_error(const syntax::TokenStream& tokens, std::size_t& at,
                        std::optional<syntax::Error>& errors) {
  std::size_t i = at;
  const syntax::Span start = tokens[i].span();
  bool rooted = take_path_sep(tokens, i);
  if (i < tokens.size() && (tokens[i].is_ident("core") || tokens[i].is_ident("std"))) {
    ++i;
    if (!take_path_sep(tokens, i)) return false;
  } else if (rooted) {
    return false;
  }
  if (i + 2 >= tokens.size() || !tokens[i].is_ident("compile_error") ||
      !tokens[i + 1].is_punct('!'))
    return false;
  const syntax::Group* group = tokens[i + 2].group();
  if (!group || group->delimiter() == syntax::Delimiter::None || group->stream().size() != 1)
    return false;
  const syntax::Literal* literal = group->stream()[0].literal();
  if (!literal) return false;
  std::optional<std::string> text = syntax::string_literal_value(literal->text());
  if (!text) return false;
  i += 3;
  if (i < tokens.size() && tokens[i].is_punct(';')) ++i;
  syntax::Error error(start, literal->span(), std::move(*text));
  if (errors)
    errors->combine(std::move(error));
  else
    errors = std::move(error);
  at = i;
  return true;
}

// The messages of a stream made only of compile-error invocations, in item position (one
// after the other) or in expression position (one brace block of them); none for anything
// else, an empty stream included.
std::optional<syntax::Error> compile_errors_of(const syntax::TokenStream& tokens) {
  if (tokens.size() == 1 && tokens[0].is_group() &&
      tokens[0].group()->delimiter() == syntax::Delimiter::Brace) {
    return compile_errors_of(tokens[0].group()->stream());
  }
  std::optional<syntax::Error> errors;
  std::size_t at = 0;
  while (at < tokens.size()) {
    if (!take_compile_error(tokens, at, errors)) return std::nullopt;
  }
  return errors;
}

}  // namespace

// The read-back of compile errors that another library made (a syntax tree crate's error,
// say): each message's lines are read as the engine reads its own syntax errors back, so a
// message written by `emit` comes back with its levels and children.
void from_compile_errors(Reader& in, Writer& out) {
  syntax::TokenStream tokens = in.stream();
  in.finish();
  std::optional<syntax::Error> errors = compile_errors_of(tokens);
  if (!errors) return out.u8(0);
  out.u8(1);
  write_diagnostic(out, Diagnostic(std::move(*errors)));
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

// The trees the Rust side holds. A slot's generation moves on when its tree is freed, so a
// handle kept past that no longer matches. Trees may be made and freed on several threads (a
// test harness runs tests in parallel), so the table is behind a lock; a tree itself is used
// only by the thread that holds its Rust copy. The table is never destroyed: a Rust thread may
// still free a tree while the process exits.
struct LiveTree {
  std::uint32_t generation = 0;
  std::unique_ptr<MetaItem> root;
  // The tree's nodes by number, in the order they were written.
  std::vector<const MetaItem*> nodes;
};

class LiveTrees {
 public:
  struct Handle {
    std::uint32_t slot;
    std::uint32_t generation;
  };

  Handle add(std::unique_ptr<MetaItem> root, std::vector<const MetaItem*> nodes) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint32_t slot;
    if (free_.empty()) {
      slot = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    } else {
      slot = free_.back();
      free_.pop_back();
    }
    LiveTree& tree = slots_[slot];
    tree.root = std::move(root);
    tree.nodes = std::move(nodes);
    return {slot, tree.generation};
  }

  const MetaItem& node(Handle handle, std::uint64_t number) {
    std::lock_guard<std::mutex> lock(mutex_);
    const LiveTree& tree = live(handle);
    if (number >= tree.nodes.size()) fatal("stale meta item handle: no such node");
    return *tree.nodes[number];
  }

  void remove(Handle handle) {
    std::unique_ptr<MetaItem> root;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      LiveTree& tree = live(handle);
      root = std::move(tree.root);
      tree.nodes = {};
      ++tree.generation;
      free_.push_back(handle.slot);
    }
    // Destroyed outside the lock: a deep tree takes a while.
  }

 private:
  LiveTree& live(Handle handle) {
    if (handle.slot >= slots_.size() || !slots_[handle.slot].root ||
        slots_[handle.slot].generation != handle.generation) {
      fatal("stale meta item handle: the tree was freed or never made");
    }
    return slots_[handle.slot];
  }

  std::mutex mutex_;
  std::vector<LiveTree> slots_;
  std::vector<std::uint32_t> free_;
};

LiveTrees& live_trees() {
  static LiveTrees* trees = new LiveTrees;
  return *trees;
}

LiveTrees::Handle read_handle(Reader& in) {
  std::uint32_t slot = in.u32();
  std::uint32_t generation = in.u32();
  return {slot, generation};
}

void write_node(Writer& out, const MetaItem& item, std::vector<const MetaItem*>& nodes) {
  nodes.push_back(&item);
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
      for (const MetaItem::Nested& nested : list.items) write_node(out, nested.item, nodes);
      break;
    }
  }
}

// A parsed item moves into the table of live trees, where it stays until the Rust side frees
// it. Its nodes are written into a buffer of their own first, as the handle goes before them.
void write_tree(Writer& out, syntax::ParseResult<MetaItem> parsed) {
  if (!parsed) {
    out.u8(kFailure);
    write_diagnostic(out, Diagnostic(std::move(parsed).error()));
    return;
  }
  auto root = std::make_unique<MetaItem>(std::move(*parsed));
  Writer tree;
  std::vector<const MetaItem*> nodes;
  write_node(tree, *root, nodes);
  LiveTrees::Handle handle = live_trees().add(std::move(root), std::move(nodes));
  out.u8(kValue);
  out.varint(handle.slot);
  out.varint(handle.generation);
  out.buffer() += tree.buffer();
  syntax::Symbol::Scope::hold();  // the texts it holds live as long as it does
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
  LiveTrees::Handle handle = read_handle(in);
  return live_trees().node(handle, in.varint());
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

void meta_free(Reader& in, Writer&) {
  LiveTrees::Handle handle = read_handle(in);
  in.finish();
  live_trees().remove(handle);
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
  out.u8(static_cast<std::uint8_t>(item.description_id()));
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
