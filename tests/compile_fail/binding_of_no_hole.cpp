// A fill of a checked template that binds a name the template does not write.
// expect: template_has_no_hole_of_this_name
#include "syntax/quote.hpp"

namespace morvane {
syntax::TokenStream misspelt(const syntax::Ident& field) {
  static const auto t = "let #FIELD = None;"_template;
  return t.fill(syntax::Span::call_site(), {{"FEILD", field}});
}
}  // namespace morvane
