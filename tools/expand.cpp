// `morvane expand [--tokens] [FILE|-]`: runs every `FromMeta` derive of a Rust source file as
// the compiler would, and shows what it would compile.
//
// Items are found on tokens, not on a full parse of the file: a derive target is a struct,
// enum or union at module level or inside inline `mod` blocks, and everything else is skipped
// a token tree at a time up to its end (a `;` or a brace group). The derive receives the item
// without the one `#[derive(...)]` attribute that names it, and everything the engine writes at
// the call site is shown at the position of the `FromMeta` path, as the compiler shows it.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "codegen/lib.hpp"
#include "common/fatal.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "syntax/symbol.hpp"
#include "tools/command.hpp"
#include "tools/readable/dump.hpp"
#include "tools/readable/printer.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::tools {
namespace {

using syntax::Delimiter;
using syntax::Span;
using syntax::TokenStream;
using syntax::TokenTree;

// One derive target: its name, its tokens less the derive attribute, the call site, and where
// "unexpected end of input" points (the token after the item, or the end of the file).
struct Target {
  std::string name;
  TokenStream item;
  Span call_site;
  Span end;
};

bool is_attribute_at(const TokenStream& s, std::size_t i) {
  if (!s[i].is_punct('#')) return false;
  std::size_t j = i + 1;
  if (j < s.size() && s[j].is_punct('!')) ++j;
  return j < s.size() && s[j].group() && s[j].group()->delimiter() == Delimiter::Bracket;
}

// In the content of a `#[...]` attribute, the position of the `FromMeta` path inside
// `derive(...)`: the first token of a comma-separated entry whose last identifier is
// `FromMeta`.
std::optional<Span> derive_from_meta_site(const TokenStream& attr) {
  if (attr.size() != 2 || !attr[0].is_ident("derive")) return std::nullopt;
  const syntax::Group* list = attr[1].group();
  if (!list || list->delimiter() != Delimiter::Parenthesis) return std::nullopt;
  const TokenStream& entries = list->stream();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= entries.size(); ++i) {
    if (i < entries.size() && !entries[i].is_punct(',')) continue;
    if (i > start && entries[i - 1].is_ident("FromMeta")) return entries[start].span();
    start = i + 1;
  }
  return std::nullopt;
}

// The index one past the end of the item whose keyword (`struct`, `enum`, `union`) is at `k`:
// its brace body, or the `;` that ends a tuple or unit struct. Angle brackets are counted so
// that a brace group in a const generic default does not end the item.
std::size_t end_of_data_item(const TokenStream& s, std::size_t k) {
  int angles = 0;
  for (std::size_t i = k + 1; i < s.size(); ++i) {
    const TokenTree& t = s[i];
    if (t.is_punct('<')) {
      ++angles;
    } else if (t.is_punct('>') &&
               !(i > 0 && s[i - 1].is_punct('-') && s[i - 1].punct()->is_joint())) {
      --angles;
    } else if (angles <= 0 && t.is_punct(';')) {
      return i + 1;
    } else if (angles <= 0 && t.group() && t.group()->delimiter() == Delimiter::Brace) {
      return i + 1;
    }
  }
  return s.size();
}

// Skips any other item: up to and including a `;` or a brace group.
std::size_t end_of_other_item(const TokenStream& s, std::size_t i) {
  for (; i < s.size(); ++i) {
    if (s[i].is_punct(';')) return i + 1;
    if (s[i].group() && s[i].group()->delimiter() == Delimiter::Brace) return i + 1;
  }
  return s.size();
}

bool is_visibility_start(const TokenTree& t) { return t.is_ident("pub"); }

// Where the walk of a module's stream goes on.
using Resume = std::pair<const TokenStream*, std::size_t>;

// The targets of `s` from `i` up to its end or its next inline module: then the rest of `s`
// and the module's stream are left on `pending`, the module on top.
void collect_from(const TokenStream& s, std::size_t i, Span file_end, std::vector<Target>& out,
                  std::vector<Resume>& pending) {
  while (i < s.size()) {
    // Inner attributes (`#![...]`, `//!`) belong to the module, not to the next item.
    if (is_attribute_at(s, i) && s[i + 1].is_punct('!')) {
      i += 3;
      continue;
    }
    std::size_t start = i;
    std::optional<std::size_t> derive_attr;
    std::optional<Span> site;
    while (i < s.size() && is_attribute_at(s, i)) {
      std::size_t group_at = s[i + 1].is_punct('!') ? i + 2 : i + 1;
      if (!site && group_at == i + 1) {
        if (auto found = derive_from_meta_site(s[group_at].group()->stream())) {
          site = found;
          derive_attr = i;
        }
      }
      i = group_at + 1;
    }
    if (i >= s.size()) break;
    std::size_t k = i;
    if (is_visibility_start(s[k])) {
      ++k;
      if (k < s.size() && s[k].group() && s[k].group()->delimiter() == Delimiter::Parenthesis) ++k;
    }
    if (k >= s.size()) break;
    const TokenTree& keyword = s[k];
    bool is_data = keyword.is_ident("struct") || keyword.is_ident("enum") ||
                   (keyword.is_ident("union") && k + 1 < s.size() && s[k + 1].is_ident());
    if (is_data) {
      std::size_t end = end_of_data_item(s, k);
      if (site) {
        Target target;
        target.name =
            k + 1 < s.size() && s[k + 1].ident() ? std::string(s[k + 1].ident()->text()) : "";
        target.call_site = *site;
        target.end = end < s.size()
                         ? (s[end].is_group() ? s[end].group()->span_open() : s[end].span())
                         : file_end;
        for (std::size_t j = start; j < end; ++j) {
          if (j == *derive_attr) {
            j += 1;  // the `#` and its bracket group
            continue;
          }
          target.item.push_back(s[j]);
        }
        out.push_back(std::move(target));
      }
      i = end;
      continue;
    }
    if (keyword.is_ident("mod") && k + 2 < s.size() && s[k + 2].group() &&
        s[k + 2].group()->delimiter() == Delimiter::Brace) {
      pending.emplace_back(&s, k + 3);
      pending.emplace_back(&s[k + 2].group()->stream(), 0);
      return;
    }
    i = end_of_other_item(s, k);
  }
}

// Inline modules are walked with an explicit stack, so any depth of nesting costs heap, never
// native stack.
void collect_targets(const TokenStream& root, Span file_end, std::vector<Target>& out) {
  std::vector<Resume> pending{{&root, 0}};
  while (!pending.empty()) {
    auto [stream, i] = pending.back();
    pending.pop_back();
    collect_from(*stream, i, file_end, out, pending);
  }
}

// The compile-error invocations of an expansion: `::core::compile_error!{"..."}` anywhere at
// its top level, with the message's value and the position it is shown at.
struct Reported {
  std::string message;
  Span span;
};

std::vector<Reported> compile_errors(const TokenStream& s) {
  std::vector<Reported> out;
  for (std::size_t i = 0; i < s.size();) {
    if (std::optional<syntax::Error::Message> m = syntax::read_compile_error(s, i)) {
      out.push_back({std::move(m->text), m->start});
    } else {
      ++i;
    }
  }
  return out;
}

// Where a span is shown: its source position, or the `FromMeta` path's for the call site.
std::string position_of(Span span, Span call_site) {
  auto at = syntax::SourceMap::global().locate(span.is_call_site() ? call_site : span);
  if (!at) return "?";
  return std::string(at->file) + ":" + std::to_string(at->line) + ":" + std::to_string(at->column);
}

// Every error line of the command is written here: `error: MESSAGE`, then `--> POSITION`
// when there is one.
void print_error(std::string_view message, std::string_view position = {}) {
  std::cerr << "error: " << message << '\n';
  if (!position.empty()) std::cerr << "--> " << position << '\n';
}

// Derives one target and prints the item and its expansion; false when the item does not
// read as a derive input or the expansion reports compile errors (each is printed). The
// item's texts are interned in a scope of their own and freed with it, so a file of many
// items needs memory for the largest one only.
bool expand_one(const Target& target, bool tokens) {
  syntax::Symbol::Scope texts;
  {
    // What the derive would stop on, reported at its position as `morvane parse` does.
    syntax::TokenBuffer buffer(target.item, target.end);
    syntax::ParseStream input(buffer);
    std::optional<syntax::Error> error;
    if (auto parsed = syntax::parse_derive_input(input); !parsed) {
      error = std::move(parsed).error();
    } else if (auto end = input.expect_end(); !end) {
      error = std::move(end).error();
    }
    if (error) {
      print_error(error->message(), position_of(error->span(), target.call_site));
      return false;
    }
  }
  TokenStream expansion = codegen::derive_from_meta(target.item);
  if (tokens) {
    std::cout << "item " << target.name << '\n';
    syntax::dump(std::cout, expansion);
  } else {
    syntax::print_pretty(std::cout, target.item);
    std::cout << '\n';
    syntax::print_pretty(std::cout, expansion);
    std::cout << '\n';
  }
  flush_output();
  bool ok = true;
  for (const Reported& r : compile_errors(expansion)) {
    ok = false;
    print_error(r.message, position_of(r.span, target.call_site));
  }
  return ok;
}

int expand(std::span<const std::string_view> args) {
  bool tokens = false;
  std::vector<std::string_view> files;
  for (std::string_view a : args) {
    if (a == "--tokens") {
      tokens = true;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() > 1) {
    std::cerr << "usage: morvane expand [--tokens] [FILE|-]\n";
    return 2;
  }
  const syntax::SourceFile* file = read_source(files);
  if (!file) return 1;
  syntax::LexResult lexed = syntax::lex_file(*file);
  if (!lexed) {
    const syntax::LexError& e = lexed.error();
    print_error(e.message, std::string(file->name()) + ":" + std::to_string(e.line) + ":" +
                               std::to_string(e.column));
    return 1;
  }

  std::vector<Target> targets;
  collect_targets(*lexed, file->span_at(file->text().size()), targets);

  // Each item is printed as soon as it is expanded, and its expansion dropped before the next.
  int status = 0;
  for (const Target& target : targets) {
    try {
      if (!expand_one(target, tokens)) status = 1;
    } catch (const Fatal& fatal) {
      print_error(std::string("derive `FromMeta` failed: ") + fatal.what());
      return 2;
    }
  }
  return status;
}

MORVANE_COMMAND("expand", "[--tokens] [FILE|-]", "every `FromMeta` derive of the file, expanded",
                expand);

}  // namespace
}  // namespace morvane::tools
