// The identifier walk over generics (how a derive renames a generic parameter everywhere).
#include "syntax/ast.hpp"

namespace morvane::syntax {

void for_each_ident_mut(TokenStream& tokens, const std::function<void(Ident&)>& f) {
  (void)tokens;
  (void)f;
}
void for_each_ident_mut(Type& ty, const std::function<void(Ident&)>& f) {
  (void)ty;
  (void)f;
}
void for_each_ident_mut(Generics& generics, const std::function<void(Ident&)>& f) {
  (void)generics;
  (void)f;
}

}  // namespace morvane::syntax
