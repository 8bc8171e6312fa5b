// The generated `from_meta` function, written as the Rust it is.
//
// The function reads one meta item that must be a list: naked fields take the leading
// parameters by position, every other parameter goes to the keyed field of its name, and a
// field left without a parameter takes its type's fallback or is reported missing. Tokens of a
// field's pieces are spanned at the field (its first token, so an attribute's `#`), except the
// field's name, type and name literal, which keep their own spans; everything else is at the
// call site.
#include "codegen/from_meta.hpp"

#include <string_view>
#include <vector>

#include "codegen/naked.hpp"
#include "core/from_meta/from_meta.hpp"
#include "syntax/quote.hpp"

namespace morvane::codegen {
namespace {

using syntax::Literal;
using syntax::Span;
using syntax::TokenBuilder;
using syntax::TokenStream;

// The body is the braces' whole content, so the function's group shares the body's stream
// instead of copying its trees (and the body's own storage is not freed afterwards): that is
// why the function's imports open the body rather than this template.
const auto function = R"(
    fn from_meta(__meta: &::morvane::MetaItem) -> ::morvane::Result<Self> { #BODY }
)"_template;

// The run-time messages are written into the templates as string literals, so they are
// spanned like every other template token (at the field, or at the call site) and cost no
// binding; each is printable ASCII without `"` or `\`, which a string literal holds as is.
const auto opening = R"(
    #[allow(unused_imports)]
    use ::morvane::ext::SpanDiagnosticExt;
    use ::morvane::Spanned;
    let __span = __meta.span();
    let mut __list = __meta.list()?;
)"_template;

const auto declaration = R"(
    #[allow(unused_assignments)]
    let mut #FIELD = None;
)"_template;

const auto naked_piece = R"(
    match __list.next() {
        Some(__i) if __i.is_bare() => { #FIELD = Some(<#TYPE>::from_meta(__i)?) },
        Some(__i) => return Err(__i.span().error(
            "unexpected keyed parameter: expected literal or identifier")),
        None => return Err(__span.error(format!("missing expected parameter: `{}`", #NAME))),
    };
)"_template;

const auto keyed_piece = R"(
    if __name == #NAME {
        if #FIELD.is_some() {
            return Err(__span.error(format!("duplicate attribute parameter: {}", #NAME)));
        }
        #FIELD = Some(<#TYPE>::from_meta(__meta)?);
        continue;
    }
)"_template;

const auto initializer = R"(
    #FIELD: #FIELD
        .or_else(::morvane::FromMeta::default)
        .ok_or_else(|| __span.error(format!("missing required attribute parameter: `{}`", #NAME)))?,
)"_template;

// The loop over the keyed parameters: its body is the head, every keyed field's piece, then
// the tail. The body is built in one builder, the pieces written straight into it, and the
// loop's braces share its stream: filled as one template around a `#KEYED` hole, the pieces
// would be built apart and then moved over one tree at a time.
const auto parameter_loop = R"(
    for __meta in __list { #LOOP_BODY }
    Ok(Self { #INITS })
)"_template;

const auto loop_head = R"(
    let __span = __meta.span();
    let __name = match __meta.name() {
        Some(__ident) => __ident,
        None => return Err(__span.error("expected key/value `key = value`")),
    };
)"_template;

const auto loop_tail = R"(
    let __msg = format!("unexpected attribute parameter: `{}`", __name);
    return Err(__span.error(__msg));
)"_template;

// What the pieces of one field need.
struct FieldFacts {
  const syntax::Ident* ident;
  const syntax::Type* ty;
  Literal name;
  Span span;
  bool naked;
};

// The string literal of a field's name, at the call site: the key that sets the field, which
// is also the name its messages give. A field named with a raw identifier (`r#type`) is set by
// the word itself (`type = ...`), so its `r#` is not part of the name.
Literal name_literal(const syntax::Ident& ident) {
  return Literal::string(ident.text(), Span::call_site());
}

}  // namespace

TokenStream from_meta_output(core::MapperBuild&, TokenStream body) {
  return function.fill(Span::call_site(), {{"BODY", std::move(body)}});
}

diagnostics::Result<TokenStream> from_meta_fields(core::MapperBuild&, core::Fields fields) {
  // Only named fields reach this callback (the derive admits named structs alone), so every
  // field has a name. The list is walked as the syntax list itself, which needs no vector of
  // field views.
  std::vector<FieldFacts> facts;
  std::size_t naked = 0;
  if (const syntax::Punctuated<syntax::Field>* list = fields.fields()) {
    facts.reserve(list->size());
    for (const syntax::Field& field : *list) {
      bool is_naked_field = MORVANE_TRY(is_naked(field.attrs));
      facts.push_back(
          {&*field.ident, &field.ty, name_literal(*field.ident), field.span(), is_naked_field});
      naked += is_naked_field;
    }
  }

  // Each piece is filled straight into the stream it belongs to, so no piece is built as a
  // stream of its own only to be copied over, and each stream has room for all its pieces from
  // the start. Bindings are listed in the order of their holes' first appearance, which is the
  // order a fill checks them in fastest.
  Span site = Span::call_site();
  TokenBuilder body(site), loop_body(site), inits;
  body.reserve(opening)
      .reserve(declaration, facts.size())
      .reserve(naked_piece, naked)
      .reserve(parameter_loop);
  loop_body.reserve(loop_head).reserve(keyed_piece, facts.size() - naked).reserve(loop_tail);
  inits.reserve(initializer, facts.size());

  body.fill(opening);
  for (const FieldFacts& f : facts) body.at(f.span).fill(declaration, {{"FIELD", *f.ident}});
  for (const FieldFacts& f : facts) {
    if (!f.naked) continue;
    body.at(f.span).fill(naked_piece, {{"FIELD", *f.ident}, {"TYPE", *f.ty}, {"NAME", f.name}});
  }
  loop_body.fill(loop_head);
  for (const FieldFacts& f : facts) {
    if (!f.naked) {
      loop_body.at(f.span).fill(keyed_piece,
                                {{"NAME", f.name}, {"FIELD", *f.ident}, {"TYPE", *f.ty}});
    }
    inits.at(f.span).fill(initializer, {{"FIELD", *f.ident}, {"NAME", f.name}});
  }
  loop_body.at(site).fill(loop_tail);
  body.at(site).fill(parameter_loop,
                     {{"LOOP_BODY", loop_body.finish()}, {"INITS", inits.finish()}});
  return body.finish();
}

}  // namespace morvane::codegen
