// `morvane parse [FILE|-]`: the derive input model of every struct, enum and union of a Rust
// source file, one node a line (the format is described in the README).
//
// The file is read as a sequence of items. Structs, enums and unions, at module level and in
// inline `mod` blocks at any depth, are parsed as derive inputs; every other item is skipped
// by token trees, up to the `;` or the body that ends it, without being checked: the tool
// proves that the derive grammar reads a real file, not that the file is valid Rust. Only what
// does not start as an item at all (`1 + 2`, `let x = 1;`, a bare word) is refused, with
// "expected item" where the compiler refuses it. Items
// inside function bodies, impls and traits are never derive targets and are skipped with
// their enclosing item. Output is collected first, so a file that fails prints only the error.
#include "syntax/parse.hpp"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "syntax/lexer.hpp"
#include "tools/command.hpp"
#include "tools/readable/print.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::tools {
namespace {

using namespace syntax;

template <class T>
std::string text_of_node(const T& node) {
  return to_rust_text(to_token_stream(node));
}

const char* form_of(const Fields& fields) {
  switch (fields.kind()) {
    case Fields::Kind::Named:
      return "named";
    case Fields::Kind::Unnamed:
      return "tuple";
    case Fields::Kind::Unit:
      return "unit";
  }
  return "unit";
}

void print_fields(std::ostream& out, const Punctuated<Field>* list, std::string_view indent) {
  if (!list) return;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Field& f = (*list)[i];
    out << indent << "field " << i;
    if (f.ident) out << ' ' << f.ident->to_string();
    out << ": " << text_of_node(f.ty) << '\n';
  }
}

void print_generics(std::ostream& out, const Generics& generics) {
  for (const GenericParam& p : generics.params) {
    if (const LifetimeParam* l = p.as_lifetime()) {
      out << "  generic lifetime " << text_of_node(l->lifetime);
      if (!l->bounds.empty()) out << ": " << text_of_node(l->bounds);
    } else if (const TypeParam* t = p.as_type()) {
      out << "  generic type " << t->ident.to_string();
      if (!t->bounds.empty()) out << ": " << text_of_node(t->bounds);
      if (t->default_type) out << " = " << text_of_node(*t->default_type);
    } else if (const ConstParam* c = p.as_const()) {
      out << "  generic const " << c->ident.to_string() << ": " << text_of_node(c->ty);
      if (c->default_value) out << " = " << text_of_node(*c->default_value);
    }
    out << '\n';
  }
  if (generics.where_clause) {
    for (const WherePredicate& w : generics.where_clause->predicates)
      out << "  where " << text_of_node(w) << '\n';
  }
}

void print_input(std::ostream& out, const DeriveInput& input, const std::string& prefix) {
  std::string name = prefix + input.ident().to_string();
  switch (input.kind()) {
    case DeriveInput::Kind::Struct: {
      const ItemStruct& s = *input.as_struct();
      out << "struct " << name << ' ' << form_of(s.fields) << '\n';
      print_generics(out, input.generics());
      print_fields(out, s.fields.list(), "  ");
      break;
    }
    case DeriveInput::Kind::Enum: {
      out << "enum " << name << '\n';
      print_generics(out, input.generics());
      for (const Variant& v : input.as_enum()->variants) {
        out << "  variant " << v.ident.to_string() << ' ' << form_of(v.fields);
        if (v.discriminant) out << " = " << text_of_node(*v.discriminant);
        out << '\n';
        print_fields(out, v.fields.list(), "    ");
      }
      break;
    }
    case DeriveInput::Kind::Union: {
      out << "union " << name << '\n';
      print_generics(out, input.generics());
      print_fields(out, &input.as_union()->fields.named, "  ");
      break;
    }
  }
}

bool at_keyword(Cursor c, std::string_view kw) {
  auto i = c.ident();
  return i && !i->first.is_raw() && i->first.text() == kw;
}

// Skips one item that is not a derive target: up to and including its `;`, or its body (the
// first brace group outside angle brackets). `const`, `static`, `type`, `use` and
// `extern crate` items end at their `;` only, as their values may hold braces.
void skip_item(ParseStream& input) {
  Cursor c = input.cursor();
  bool to_semi = false;
  if (at_keyword(c, "const") || at_keyword(c, "static")) {
    Cursor n = c.skip();
    to_semi = !(at_keyword(n, "fn") || at_keyword(n, "unsafe") || at_keyword(n, "async") ||
                at_keyword(n, "extern"));
  } else if (at_keyword(c, "type") || at_keyword(c, "use")) {
    to_semi = true;
  } else if (at_keyword(c, "extern") && at_keyword(c.skip(), "crate")) {
    to_semi = true;
  }
  int angle = 0;
  bool prev_joint_arrow = false;  // the previous token was a joint `-` or `=`
  while (!c.eof()) {
    if (auto p = c.punct()) {
      char ch = p->first.as_char();
      if (ch == ';') {
        c = p->second;
        break;
      }
      if (ch == '<') ++angle;
      if (ch == '>' && !prev_joint_arrow && angle > 0) --angle;
      prev_joint_arrow = (ch == '-' || ch == '=') && p->first.is_joint();
      c = p->second;
      continue;
    }
    prev_joint_arrow = false;
    if (!to_semi && angle == 0) {
      if (auto g = c.group(Delimiter::Brace)) {
        c = g->next;
        break;
      }
    }
    c = c.skip();
  }
  input.set_cursor(c);
}

// Whether the words at `c` begin an item of their own kind (the keyword of a function, an impl,
// a `use`...). A path followed by `!`, a macro invocation, is an item too; `not_an_item` checks
// that.
bool at_item_keyword(Cursor c) {
  static constexpr std::string_view kStarts[] = {
      "async", "const",  "enum",   "extern", "fn",   "impl",   "macro",
      "mod",   "static", "struct", "trait",  "type", "unsafe", "use",
  };
  for (std::string_view kw : kStarts)
    if (at_keyword(c, kw)) return true;
  // Contextual words: `union U {...}`, `auto trait`, `default fn` (refused later by rustc, but
  // as an item), `safe fn` in extern blocks.
  auto word = c.ident();
  if (!word || word->first.is_raw() || !word->second.ident()) return false;
  const std::string_view text = word->first.text();
  return text == "union" || text == "auto" || text == "default" || text == "safe";
}

// The error of what starts at `c` when it is no item, or none when it is one; `vis` is where
// a visibility before it starts, if there is one. Positions are the compiler's: a path that
// no `!` follows is refused at the token after it (at its last token at the end of the input),
// anything else at its first token, and what follows a visibility at the visibility.
std::optional<Error> not_an_item(Cursor c, std::optional<Span> vis) {
  if (at_item_keyword(c)) return std::nullopt;
  Cursor at = c;  // the token the error points at
  auto leading = c.punct();
  if (leading && leading->first.as_char() == ':' && leading->first.is_joint()) {
    auto second = leading->second.punct();
    if (second && second->first.as_char() == ':') c = second->second;
  }
  bool path = false;
  Cursor last = c;
  while (true) {
    auto segment = c.ident();
    if (!segment) break;
    const Ident& word = segment->first;
    if (!word.is_raw() && word.symbol().is_keyword() && !word.symbol().is_path_keyword()) break;
    path = true;
    last = c;
    c = segment->second;
    auto colon = c.punct();
    if (!colon || colon->first.as_char() != ':' || !colon->first.is_joint()) break;
    auto second = colon->second.punct();
    if (!second || second->first.as_char() != ':') break;
    c = second->second;
  }
  if (path) {
    if (auto bang = c.punct(); bang && bang->first.as_char() == '!') return std::nullopt;
    at = c.eof() ? last : c;
  }
  return Error(vis ? *vis : at.span(), "expected item");
}

// The error of an outer attribute that no item follows, at it. A doc comment (every token of it
// at the comment's start, as the lexer writes it) is named so.
Error dangling(const Attribute& last) {
  const bool doc_comment = last.pound.span() == last.bracket.open;
  return Error(last.span(),
               doc_comment ? "expected item after doc comment" : "expected item after attributes");
}

ParseResult<void> parse_items(const ParseStream& root, std::ostream& out) {
  // Inline modules are walked with an explicit stack, so any depth of nesting costs heap,
  // never native stack. A module is on top of its parent, whose stream is already past it, so
  // items print in source order. `prefix` is the path of the module on top (`a::b::`); each
  // module keeps the length of its own, so leaving one cuts the path back.
  struct Module {
    ParseStream input;
    std::size_t prefix_len;
  };
  std::string prefix;
  std::vector<Module> stack{{root, 0}};
  MORVANE_TRY(parse_inner_attributes(stack.back().input));
  while (!stack.empty()) {
    ParseStream& input = stack.back().input;
    if (input.is_empty()) {
      stack.pop_back();
      if (!stack.empty()) prefix.resize(stack.back().prefix_len);
      continue;
    }
    if (input.peek_punct(';')) {
      input.set_cursor(input.cursor().skip());
      continue;
    }
    ParseStream head = input.fork();
    MORVANE_TRY_ASSIGN(std::vector<Attribute> attrs, parse_outer_attributes(head));
    // Attributes at the end of the file or of a module belong to nothing: rustc refuses them
    // at the last one.
    if (!attrs.empty() && head.is_empty()) return unexpected(dangling(attrs.back()));
    const Cursor before_vis = head.cursor();
    MORVANE_TRY(parse_visibility(head));
    Cursor c = head.cursor();
    const std::optional<Span> vis =
        c == before_vis ? std::nullopt : std::optional<Span>(before_vis.span());
    bool derive_target = at_keyword(c, "struct") || at_keyword(c, "enum") ||
                         (at_keyword(c, "union") && c.skip().ident().has_value());
    if (derive_target) {
      MORVANE_TRY_ASSIGN(DeriveInput item, parse_derive_input(input));
      print_input(out, item, prefix);
      continue;
    }
    if (at_keyword(c, "mod")) {
      auto name = c.skip().ident();
      if (name) {
        if (auto body = name->second.group(Delimiter::Brace)) {
          input.set_cursor(body->next);
          ParseStream content = head.fork();
          content.set_cursor(body->inside);
          MORVANE_TRY(parse_inner_attributes(content));
          prefix += name->first.to_string() + "::";
          stack.push_back({content, prefix.size()});
          continue;
        }
      }
    }
    if (auto error = not_an_item(c, vis)) return unexpected(std::move(*error));
    input.advance_to(head);
    skip_item(input);
  }
  return {};
}

void report(const Error& error, std::string_view file) {
  std::cerr << "error: " << error.message() << "\n";
  if (auto loc = SourceMap::global().locate(error.span())) {
    std::cerr << "--> " << loc->file << ":" << loc->line << ":" << loc->column << "\n";
  } else {
    std::cerr << "--> " << file << "\n";
  }
}

int parse(std::span<const std::string_view> args) {
  if (args.size() > 1) {
    std::cerr << "usage: morvane parse [FILE|-]\n";
    return 2;
  }
  const SourceFile* file = read_source(args);
  if (!file) return 1;
  LexResult tokens = lex_file(*file);
  if (!tokens) {
    tools::report(tokens.error(), file->name());
    return 1;
  }
  // The end of the file is where "unexpected end of input" points.
  TokenBuffer buffer(*tokens, file->span_at(file->text().size()));
  ParseStream input(buffer);
  std::ostringstream out;
  auto done = parse_items(input, out);
  if (!done) {
    report(done.error(), file->name());
    return 1;
  }
  std::cout << out.str();
  return 0;
}

MORVANE_COMMAND("parse", "[FILE|-]", "the derive input of every struct, enum and union", parse);

}  // namespace
}  // namespace morvane::tools
