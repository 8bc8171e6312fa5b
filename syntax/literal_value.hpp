// The values of literal tokens: what a string or character literal means, as opposed to how it
// is written. The tokens come from the lexer or the host, so they are well formed; a text
// that is not a literal of the asked kind gives no value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvane::syntax {

// The value of a string literal, plain (`"a\n"`) or raw (`r#"a"#`), in UTF-8; a suffix after
// the closing quote is ignored. No value for any other literal.
std::optional<std::string> string_literal_value(std::string_view text);

}  // namespace morvane::syntax
