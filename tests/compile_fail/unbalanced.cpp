// A checked template whose delimiters do not balance.
// expect: template_delimiters_do_not_balance
#include "syntax/quote.hpp"

namespace morvane {
syntax::TokenStream unbalanced() {
  static const auto t = "fn f() { (a] }"_template;
  return t.fill(syntax::Span::call_site());
}
}  // namespace morvane
