// A checked template whose `#` stands before a name that is no hole name.
// expect: template_hole_names_are_upper_case_and_double_hash_writes_a_literal_hash
#include "syntax/quote.hpp"

namespace morvane {
syntax::TokenStream lower(const syntax::Ident& field) {
  static const auto t = "let #field = None;"_template;
  return t.fill(syntax::Span::call_site(), {{"FIELD", field}});
}
}  // namespace morvane
