// The generated `from_meta` function, written as the Rust it is.
//
// The function reads one meta item that must be a list: naked fields take the leading
// parameters by position, every other parameter goes to the keyed field of its name, and a
// field left without a parameter takes its type's fallback or is reported missing. Tokens of a
// field's pieces are spanned at the field (its first token, so an attribute's `#`), except the
// field's name, type and name literal, which keep their own spans; everything else is at the
// call site.
#include "codegen/from_meta.hpp"

#include <vector>

#include "codegen/naked.hpp"
#include "core/from_meta/from_meta.hpp"
#include "syntax/quote.hpp"

namespace morvane::codegen {
namespace {

using syntax::Literal;
using syntax::Span;
using syntax::Template;
using syntax::TokenBuilder;
using syntax::TokenStream;

// The run-time messages, each written as one string literal token.
enum Message { E1, E2, E3, E4, E5, E6 };

// A message's literal at `at`: escaped once per process, only re-spanned per use.
Literal message(Message key, Span at) {
  static const Literal literals[] = {
      Literal::string("expected key/value `key = value`"),
      Literal::string("unexpected attribute parameter: `{}`"),
      Literal::string("unexpected keyed parameter: expected literal or identifier"),
      Literal::string("missing expected parameter: `{}`"),
      Literal::string("duplicate attribute parameter: {}"),
      Literal::string("missing required attribute parameter: `{}`"),
  };
  Literal literal = literals[key];
  literal.set_span(at);
  return literal;
}

const Template function = Template(R"(
    fn from_meta(__meta: &::morvane::MetaItem) -> ::morvane::Result<Self> {
        #[allow(unused_imports)]
        use ::morvane::ext::SpanDiagnosticExt;
        #BODY
    }
)");

const Template opening = Template(R"(
    use ::morvane::Spanned;
    let __span = __meta.span();
    let mut __list = __meta.list()?;
)");

const Template declaration = Template(R"(
    #[allow(unused_assignments)]
    let mut #FIELD = None;
)");

const Template naked_piece = Template(R"(
    match __list.next() {
        Some(__i) if __i.is_bare() => { #FIELD = Some(<#TYPE>::from_meta(__i)?) },
        Some(__i) => return Err(__i.span().error(#E3)),
        None => return Err(__span.error(format!(#E4, #NAME))),
    };
)");

const Template keyed_piece = Template(R"(
    if __name == #NAME {
        if #FIELD.is_some() {
            return Err(__span.error(format!(#E5, #NAME)));
        }
        #FIELD = Some(<#TYPE>::from_meta(__meta)?);
        continue;
    }
)");

const Template initializer = Template(R"(
    #FIELD: #FIELD
        .or_else(::morvane::FromMeta::default)
        .ok_or_else(|| __span.error(format!(#E6, #NAME)))?,
)");

const Template parameter_loop = Template(R"(
    for __meta in __list {
        let __span = __meta.span();
        let __name = match __meta.name() {
            Some(__ident) => __ident,
            None => return Err(__span.error(#E1)),
        };
        #KEYED
        let __msg = format!(#E2, __name);
        return Err(__span.error(__msg));
    }
    Ok(Self { #INITS })
)");

// What the pieces of one field need.
struct FieldFacts {
  syntax::Ident ident;
  const syntax::Type* ty;
  Literal name;
  Span span;
  bool naked;
};

}  // namespace

TokenStream from_meta_output(core::MapperBuild&, TokenStream body) {
  return function.fill(Span::call_site(), {{"BODY", std::move(body)}});
}

diagnostics::Result<TokenStream> from_meta_fields(core::MapperBuild&, core::Fields fields) {
  std::vector<FieldFacts> facts;
  facts.reserve(fields.size());
  std::size_t naked = 0;
  for (const core::Field& field : fields.iter()) {
    bool is_naked_field = MORVANE_TRY(is_naked(field->attrs));
    // Only named fields reach this callback: the derive admits named structs alone.
    const syntax::Ident& ident = *field->ident;
    facts.push_back({ident, &field->ty, Literal::string(ident.to_string(), Span::call_site()), field.span(), is_naked_field});
    naked += is_naked_field;
  }

  // Each piece is filled straight into the stream it belongs to, so no piece is built as a
  // stream of its own only to be copied over, and each stream has room for all its pieces from
  // the start. Bindings are listed in the order of their holes' first appearance, which is the
  // order a fill checks them in fastest.
  Span site = Span::call_site();
  TokenBuilder body(site), keyed, inits;
  body.reserve(opening)
      .reserve(declaration, facts.size())
      .reserve(naked_piece, naked)
      .reserve(parameter_loop);
  keyed.reserve(keyed_piece, facts.size() - naked);
  inits.reserve(initializer, facts.size());

  body.fill(opening);
  for (const FieldFacts& f : facts) body.at(f.span).fill(declaration, {{"FIELD", f.ident}});
  for (const FieldFacts& f : facts) {
    if (!f.naked) continue;
    body.at(f.span).fill(naked_piece, {{"FIELD", f.ident},
                                       {"TYPE", *f.ty},
                                       {"E3", message(E3, f.span)},
                                       {"E4", message(E4, f.span)},
                                       {"NAME", f.name}});
  }
  for (const FieldFacts& f : facts) {
    if (!f.naked) {
      keyed.at(f.span).fill(
          keyed_piece,
          {{"NAME", f.name}, {"FIELD", f.ident}, {"E5", message(E5, f.span)}, {"TYPE", *f.ty}});
    }
    inits.at(f.span).fill(initializer,
                          {{"FIELD", f.ident}, {"E6", message(E6, f.span)}, {"NAME", f.name}});
  }
  body.at(site).fill(parameter_loop, {{"E1", message(E1, site)},
                                      {"KEYED", keyed.finish()},
                                      {"E2", message(E2, site)},
                                      {"INITS", inits.finish()}});
  return body.finish();
}

}  // namespace morvane::codegen
