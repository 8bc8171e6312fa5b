// The generated `from_meta` function, written as the Rust it is.
//
// The function reads one meta item that must be a list: naked fields take the leading
// parameters by position, every other parameter goes to the keyed field of its name, and a
// field left without a parameter takes its type's fallback or is reported missing. Tokens of a
// field's pieces are spanned at the field (its first token, so an attribute's `#`), except the
// field's name, type and name literal, which keep their own spans; everything else is at the
// call site. The function's locals resolve their names at the mixed site (see below).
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
// - its locals are holes (`#META` is `__meta`, `#KEY` is `__name`), filled with identifiers
//   that resolve at the mixed site (`Locals`), so they are its own and no field of the same
//   name meets them; every other token resolves at the call site, as the user's names do;
// - one glob import of `::morvane::__private` (host/morvane/src/lib.rs) brings it everything
//   else it names: its traits, imported there as `_`, which names nothing, and the prelude's
//   items and `format!`, re-exported there for a crate of any edition under names of their own
//   (`__morvane_Some`), which take the place of a glob import's or the module's for the
//   function's body alone.
// rustc resolves the one import for less than a path such as `::morvane::__private::Some` at
// each use, or an import of each name (every import, and every path of a `format!` call, is
// work of the expansion itself).
//
// The names of `__private` are the only names of the function that the user's tokens inside it
// (a field's name, as a local, and its type) could meet: a field or a field's type named
// `__morvane_Some`, which no Rust naming convention writes.
const auto function = R"(
    fn from_meta(#META: &::morvane::MetaItem) -> ::morvane::Result<Self> {
        use ::morvane::__private::*;
        let #SPAN = #META.span();
        let mut #LIST = #META.list()?;
        #DECLARATIONS
        #NAKED
        for #META in #LIST {
            let #SPAN = #META.span();
            let #KEY = match #META.name() {
                __morvane_Some(#IDENT) => #IDENT,
                __morvane_None => return __morvane_Err(
                    #SPAN.error("expected key/value `key = value`")),
            };
            #KEYED
            let #MSG = __morvane_format!("unexpected attribute parameter: `{}`", #KEY);
            return __morvane_Err(#SPAN.error(#MSG));
        }
        __morvane_Ok(Self { #INITS })
    }
)"_template;

// One per field.
const auto declaration = R"(
    #[allow(unused_assignments)]
    let mut #FIELD = __morvane_None;
)"_template;

// One per naked field, in order: it takes the next parameter, which must be bare.
const auto naked_piece = R"(
    match #LIST.next() {
        __morvane_Some(#I) if #I.is_bare() => { #FIELD = __morvane_Some(<#TYPE>::from_meta(#I)?) },
        __morvane_Some(#I) => return __morvane_Err(#I.span().error(
            "unexpected keyed parameter: expected literal or identifier")),
        __morvane_None => return __morvane_Err(#SPAN.error(
            __morvane_format!("missing expected parameter: `{}`", #NAME))),
    };
)"_template;

// One per keyed field, in the loop over the keyed parameters.
const auto keyed_piece = R"(
    if #KEY == #NAME {
        if #FIELD.is_some() {
            return __morvane_Err(#SPAN.error(
                __morvane_format!("duplicate attribute parameter: {}", #NAME)));
        }
        #FIELD = __morvane_Some(<#TYPE>::from_meta(#META)?);
        continue;
    }
)"_template;

// One per field, in the struct expression.
const auto initializer = R"(
    #FIELD: #FIELD
        .or_else(::morvane::FromMeta::default)
        .ok_or_else(|| #SPAN.error(
            __morvane_format!("missing required attribute parameter: `{}`", #NAME)))?,
)"_template;

// The function's locals, at a position with their names resolved at the mixed site. Only they
// resolve there: rustc does more for a token that does, so the function's other tokens are at
// the call site or the field, which resolves the same for every name that is not a local.
// Their names are interned once, for the process: the derive makes them for every field.
struct Locals {
  explicit Locals(Span at)
      : meta(names().meta, at),
        span(names().span, at),
        list(names().list, at),
        key(names().key, at),
        ident(names().ident, at),
        msg(names().msg, at),
        i(names().i, at) {}
  syntax::Ident meta, span, list, key, ident, msg, i;

 private:
  struct Names {
    syntax::Symbol meta = syntax::Symbol::intern_fixed("__meta");
    syntax::Symbol span = syntax::Symbol::intern_fixed("__span");
    syntax::Symbol list = syntax::Symbol::intern_fixed("__list");
    syntax::Symbol key = syntax::Symbol::intern_fixed("__name");
    syntax::Symbol ident = syntax::Symbol::intern_fixed("__ident");
    syntax::Symbol msg = syntax::Symbol::intern_fixed("__msg");
    syntax::Symbol i = syntax::Symbol::intern_fixed("__i");
  };
  static const Names& names() {
    static const Names made;
    return made;
  }
};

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
      const Locals local(span.resolved_at_mixed_site());
      declaration.fill_into(declarations, span, {{"FIELD", ident}});
      if (naked) {
        naked_piece.fill_into(naked_pieces, span,
                              {{"LIST", local.list},
                               {"I", local.i},
                               {"FIELD", ident},
                               {"TYPE", field.ty},
                               {"SPAN", local.span},
                               {"NAME", name}});
      } else {
        keyed_piece.fill_into(keyed_pieces, span,
                              {{"KEY", local.key},
                               {"NAME", name},
                               {"FIELD", ident},
                               {"SPAN", local.span},
                               {"TYPE", field.ty},
                               {"META", local.meta}});
      }
      initializer.fill_into(initializers, span,
                            {{"FIELD", ident}, {"SPAN", local.span}, {"NAME", name}});
    }
  }
  const Locals local(Span::mixed_site());
  return function.fill(Span::call_site(), {{"META", local.meta},
                                           {"SPAN", local.span},
                                           {"LIST", local.list},
                                           {"DECLARATIONS", declarations},
                                           {"NAKED", naked_pieces},
                                           {"KEY", local.key},
                                           {"IDENT", local.ident},
                                           {"KEYED", keyed_pieces},
                                           {"MSG", local.msg},
                                           {"INITS", initializers}});
}

}  // namespace morvane::codegen
