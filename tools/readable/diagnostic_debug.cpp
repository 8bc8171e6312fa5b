/*
 * Builds the text of a diagnostic and its nested children in the layout of Rust's `{:?}`, or of
 * `{:#?}` when `pretty` is set. `debug` starts with an empty string, and `write_debug` appends to
 * it, recursing once per child, so deep nesting costs native stack.
 */
#include "tools/readable/diagnostic_debug.hpp"

#include <string>

#include "syntax/token.hpp"

namespace morvane::diagnostics {

std::string_view debug_name(Level level) {
  switch (level.value()) {
    case Level::Error:
      return "Error";
    case Level::Warning:
      return "Warning";
    case Level::Note:
      return "Note";
    case Level::Help:
      return "Help";
  }
  // Reached only when the level holds none of the four values above.
  return "Error";
}

namespace {

// A string's debug form is the string literal's text: both escape as `str::escape_debug`
// does and keep `'`.
std::string quoted(std::string_view text) {
  return std::string(syntax::Literal::string(text).text());
}

// `depth` counts four-space steps to the closing brace. The opening line gets no indent here: the
// caller has already written it.
void write_debug(std::string& out, const Diagnostic& d, bool pretty, std::size_t depth) {
  const std::string inner(pretty ? 4 * (depth + 1) : 0, ' ');
  const std::string outer(pretty ? 4 * depth : 0, ' ');
  auto field = [&](std::string_view name) {
    if (pretty) {
      out += '\n';
      out += inner;
    }
    out += name;
    out += ": ";
  };
  // The pretty form keeps a comma after the last field too; the one-line form does not.
  auto end_field = [&](bool last) {
    if (pretty)
      out += ',';
    else if (!last)
      out += ", ";
  };
  // `[]` when empty; otherwise `[a, b]`, or one element a line with a comma after each.
  auto list = [&](std::size_t n, auto&& element) {
    out += '[';
    for (std::size_t i = 0; i < n; ++i) {
      if (pretty) {
        out += '\n';
        out += inner;
        out += "    ";
      } else if (i > 0) {
        out += ", ";
      }
      element(i);
      if (pretty) out += ',';
    }
    if (pretty && n > 0) {
      out += '\n';
      out += inner;
    }
    out += ']';
  };

  out += pretty ? "Diagnostic {" : "Diagnostic { ";
  field("level");
  out += debug_name(d.level());
  end_field(false);
  field("message");
  out += quoted(d.message());
  end_field(false);
  field("spans");
  list(d.spans().size(), [&](std::size_t i) {
    out += '#';
    out += std::to_string(d.spans()[i].index());
  });
  end_field(false);
  field("children");
  // Two steps deeper, one for the field and one for the list: at depth 0, `children` is indented
  // by 4 and each child by 8, which is `outer` at depth 2.
  list(d.children().size(),
       [&](std::size_t i) { write_debug(out, d.children()[i], pretty, depth + 2); });
  end_field(true);
  if (pretty) {
    out += '\n';
    out += outer;
    out += '}';
  } else {
    out += " }";
  }
}

}  // namespace

std::string debug(const Diagnostic& diagnostic, bool pretty) {
  std::string out;
  write_debug(out, diagnostic, pretty, 0);
  return out;
}

}  // namespace morvane::diagnostics
