// The generated `from_meta` function, written as the Rust it is.
//
// The function reads one meta item that must be a list: naked fields take the leading
// parameters by position, every other parameter goes to the keyed field of its name, and a
// field left without a parameter takes its type's fallback or is reported missing. Tokens of a
// field's pieces are spanned at the field (its first token, so an attribute's `#`), except the
// field's name, type and name literal, which keep their own spans; everything else is at the
// call site. The function's own tokens resolve their names at the mixed site (see below).
#include "codegen/from_meta.hpp"

#include "codegen/naked.hpp"
#include "core/from_meta/from_meta.hpp"
#include "syntax/quote.hpp"

namespace morvane::codegen {
namespace {

using syntax::Literal;
using syntax::Span;
using syntax::TokenStream;

// The function's own names are kept apart from the user's, who may name anything as they
// like in the module of the struct (a field `__meta`, a type `Spanned`, a glob import of
// variants `Ok` and `None`, a `macro_rules! format`, a `#[no_implicit_prelude]` module):
// - its tokens resolve at the mixed site, so its locals are its own and no field of the same
//   name meets them, while their positions stay where they were;
// - it imports its traits as `_`, which names nothing;
// - the prelude's items and `format!` are named by paths under `::morvane`, which re-exports
//   them for a crate of any edition.
const auto function = R"(
    fn from_meta(__meta: &::morvane::MetaItem) -> ::morvane::Result<Self> {
        #[allow(unused_imports)]
        use ::morvane::ext::SpanDiagnosticExt as _;
        use ::morvane::Spanned as _;
        #[allow(unused_imports)]
        use ::morvane::{FromMeta as _, __private::Iterator as _};
        let __span = __meta.span();
        let mut __list = __meta.list()?;
        #DECLARATIONS
        #NAKED
        for __meta in __list {
            let __span = __meta.span();
            let __name = match __meta.name() {
                ::morvane::__private::Some(__ident) => __ident,
                ::morvane::__private::None => return ::morvane::__private::Err(
                    __span.error("expected key/value `key = value`")),
            };
            #KEYED
            let __msg = ::morvane::__private::format!("unexpected attribute parameter: `{}`", __name);
            return ::morvane::__private::Err(__span.error(__msg));
        }
        ::morvane::__private::Ok(Self { #INITS })
    }
)"_template;

// One per field.
const auto declaration = R"(
    #[allow(unused_assignments)]
    let mut #FIELD = ::morvane::__private::None;
)"_template;

// One per naked field, in order: it takes the next parameter, which must be bare.
const auto naked_piece = R"(
    match __list.next() {
        ::morvane::__private::Some(__i) if __i.is_bare() => {
            #FIELD = ::morvane::__private::Some(<#TYPE>::from_meta(__i)?)
        },
        ::morvane::__private::Some(__i) => return ::morvane::__private::Err(__i.span().error(
            "unexpected keyed parameter: expected literal or identifier")),
        ::morvane::__private::None => return ::morvane::__private::Err(__span.error(
            ::morvane::__private::format!("missing expected parameter: `{}`", #NAME))),
    };
)"_template;

// One per keyed field, in the loop over the keyed parameters.
const auto keyed_piece = R"(
    if __name == #NAME {
        if #FIELD.is_some() {
            return ::morvane::__private::Err(__span.error(
                ::morvane::__private::format!("duplicate attribute parameter: {}", #NAME)));
        }
        #FIELD = ::morvane::__private::Some(<#TYPE>::from_meta(__meta)?);
        continue;
    }
)"_template;

// One per field, in the struct expression.
const auto initializer = R"(
    #FIELD: #FIELD
        .or_else(::morvane::FromMeta::default)
        .ok_or_else(|| __span.error(
            ::morvane::__private::format!("missing required attribute parameter: `{}`", #NAME)))?,
)"_template;

// The string literal of a field's name, at the call site: the key that sets the field, which
// is also the name its messages give. A field named with a raw identifier (`r#type`) is set by
// the word itself (`type = ...`), so its `r#` is not part of the name.
Literal name_literal(const syntax::Ident& ident) {
  return Literal::string(ident.text(), Span::call_site());
}

}  // namespace

diagnostics::Result<TokenStream> from_meta_function(core::MapperBuild&, core::Fields fields) {
  // Only named fields reach this callback (the derive admits named structs alone), so every
  // field has a name. A field whose attribute does not convert ends it: the pieces written
  // so far are dropped with the failure.
  TokenStream declarations, naked_pieces, keyed_pieces, initializers;
  if (const syntax::Punctuated<syntax::Field>* list = fields.fields()) {
    for (const syntax::Field& field : *list) {
      MORVANE_TRY_ASSIGN(const bool naked, is_naked(field.attrs));
      const syntax::Ident& ident = *field.ident;
      const Literal name = name_literal(ident);
      const Span span = field.span().resolved_at_mixed_site();
      declaration.fill_into(declarations, span, {{"FIELD", ident}});
      if (naked) {
        naked_piece.fill_into(naked_pieces, span,
                              {{"FIELD", ident}, {"TYPE", field.ty}, {"NAME", name}});
      } else {
        keyed_piece.fill_into(keyed_pieces, span,
                              {{"NAME", name}, {"FIELD", ident}, {"TYPE", field.ty}});
      }
      initializer.fill_into(initializers, span, {{"FIELD", ident}, {"NAME", name}});
    }
  }
  return function.fill(Span::mixed_site(), {{"DECLARATIONS", declarations},
                                            {"NAKED", naked_pieces},
                                            {"KEYED", keyed_pieces},
                                            {"INITS", initializers}});
}

}  // namespace morvane::codegen
