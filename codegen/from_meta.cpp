// The generated `from_meta` function, written as the Rust it is.
//
// The function reads one meta item that must be a list: naked fields take the leading
// parameters by position, every other parameter goes to the keyed field of its name, and a
// field left without a parameter takes its type's fallback or is reported missing. Tokens of a
// field's pieces are spanned at the field (its first token, so an attribute's `#`), except the
// field's name, type and name literal, which keep their own spans; everything else is at the
// call site.
#include "codegen/from_meta.hpp"

#include "codegen/naked.hpp"
#include "core/from_meta/from_meta.hpp"
#include "syntax/quote.hpp"

namespace morvane::codegen {
namespace {

using syntax::Literal;
using syntax::Span;
using syntax::TokenStream;

const auto function = R"(
    fn from_meta(__meta: &::morvane::MetaItem) -> ::morvane::Result<Self> {
        #[allow(unused_imports)]
        use ::morvane::ext::SpanDiagnosticExt;
        use ::morvane::Spanned;
        let __span = __meta.span();
        let mut __list = __meta.list()?;
        #DECLARATIONS
        #NAKED
        for __meta in __list {
            let __span = __meta.span();
            let __name = match __meta.name() {
                Some(__ident) => __ident,
                None => return Err(__span.error("expected key/value `key = value`")),
            };
            #KEYED
            let __msg = format!("unexpected attribute parameter: `{}`", __name);
            return Err(__span.error(__msg));
        }
        Ok(Self { #INITS })
    }
)"_template;

// One per field.
const auto declaration = R"(
    #[allow(unused_assignments)]
    let mut #FIELD = None;
)"_template;

// One per naked field, in order: it takes the next parameter, which must be bare.
const auto naked_piece = R"(
    match __list.next() {
        Some(__i) if __i.is_bare() => { #FIELD = Some(<#TYPE>::from_meta(__i)?) },
        Some(__i) => return Err(__i.span().error(
            "unexpected keyed parameter: expected literal or identifier")),
        None => return Err(__span.error(format!("missing expected parameter: `{}`", #NAME))),
    };
)"_template;

// One per keyed field, in the loop over the keyed parameters.
const auto keyed_piece = R"(
    if __name == #NAME {
        if #FIELD.is_some() {
            return Err(__span.error(format!("duplicate attribute parameter: {}", #NAME)));
        }
        #FIELD = Some(<#TYPE>::from_meta(__meta)?);
        continue;
    }
)"_template;

// One per field, in the struct expression.
const auto initializer = R"(
    #FIELD: #FIELD
        .or_else(::morvane::FromMeta::default)
        .ok_or_else(|| __span.error(format!("missing required attribute parameter: `{}`", #NAME)))?,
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
      const Span span = field.span();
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
  return function.fill(Span::call_site(), {{"DECLARATIONS", declarations},
                                           {"NAKED", naked_pieces},
                                           {"KEYED", keyed_pieces},
                                           {"INITS", initializers}});
}

}  // namespace morvane::codegen
