// The generator's checks, mapping and assembly.
#include "core/generator.hpp"

#include <string>

#include "common/fatal.hpp"
#include "core/ext.hpp"
#include "core/field.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace morvane::core {

using diagnostics::Diagnostic;
using diagnostics::Level;
using syntax::Ident;
using syntax::Punct;
using syntax::Span;
using syntax::TokenStream;

// --- TraitItem -------------------------------------------------------------------------------

TraitItem TraitItem::parse(TokenStream trait_template) {
  static const auto kSelfType = "for Foo {}"_template;
  TokenStream tokens = std::move(trait_template);
  kSelfType.fill_into(tokens, Span::call_site());

  syntax::ParseResult<syntax::ItemImpl> parsed = syntax::parse_item_impl(tokens);
  if (!parsed) fatal("invalid impl token stream: " + parsed.error().to_string());
  syntax::ItemImpl item = std::move(parsed).value();
  if (!item.trait_path) fatal("impl does not have trait");
  syntax::Path trait_path = *item.trait_path;
  if (trait_path.segments.empty()) fatal("trait to impl for is empty");
  Ident trait_name = trait_path.segments.back().ident;
  return TraitItem{std::move(item), std::move(trait_path), trait_name};
}

// --- DeriveGenerator -------------------------------------------------------------------------

DeriveGenerator DeriveGenerator::build_for(TokenStream input, TokenStream trait_template) {
  Owned<const TraitItem> trait_item(
      new const TraitItem(TraitItem::parse(std::move(trait_template))));
  const TraitItem& borrowed = *trait_item;
  return make(input, borrowed, std::move(trait_item));
}

DeriveGenerator DeriveGenerator::build_for(TokenStream input, const TraitItem& trait_item) {
  return make(input, trait_item, Owned<const TraitItem>());
}

DeriveGenerator DeriveGenerator::make(const TokenStream& input, const TraitItem& trait_item,
                                      Owned<const TraitItem> owned_trait) {
  // The item was parsed by the host in its crate's edition, which the tokens do not tell: a
  // name such as `async` is one in an edition-2015 crate.
  syntax::ParseResult<syntax::DeriveInput> parsed =
      syntax::parse_derive_input(input, syntax::Edition::Rust2015);
  if (!parsed && syntax::is_too_deep(parsed.error())) {
    // The host hands a derive only items it parsed, so this one is valid Rust: the limit is
    // the parser's own, and the user gets an error at the item (its first token), not a stop.
    const Span at = input.empty() ? Span::call_site() : input.begin()->span();
    return DeriveGenerator(syntax::DeriveInput(), trait_item, std::move(owned_trait),
                           diagnostics::error(at, std::string(syntax::kTooDeepMessage)));
  }
  if (!parsed) fatal("invalid derive input: " + parsed.error().to_string());
  return DeriveGenerator(std::move(parsed).value(), trait_item, std::move(owned_trait));
}

DeriveGenerator::DeriveGenerator(syntax::DeriveInput&& input, const TraitItem& trait_item,
                                 Owned<const TraitItem> owned_trait,
                                 std::optional<Diagnostic> refusal)
    : input_(std::move(input)),
      refusal_(std::move(refusal)),
      owned_trait_(std::move(owned_trait)),
      trait_item_(&trait_item) {}

DeriveGenerator::DeriveGenerator(DeriveGenerator&&) noexcept = default;
DeriveGenerator::~DeriveGenerator() = default;

Result<void> DeriveGenerator::check_shape(Input input) const {
  const Span item_span = input_.span();
  auto refuse = [&](const char* message) -> Result<void> {
    return unexpected(diagnostics::error(item_span, message));
  };
  switch (input.kind()) {
    case Input::Kind::Struct:
      if (input.as_struct()->fields().are_named()) {
        if (!support_.contains(Support::NAMED_STRUCTS))
          return refuse("named structs are not supported");
      } else if (!support_.contains(Support::TUPLE_STRUCTS)) {
        return refuse("tuple structs are not supported");
      }
      break;
    case Input::Kind::Enum:
      if (!support_.contains(Support::ENUMS)) return refuse("enums are not supported");
      break;
    case Input::Kind::Union:
      if (!support_.contains(Support::UNIONS)) return refuse("unions are not supported");
      break;
  }

  for (const syntax::GenericParam& param : input_.generics().params) {
    switch (GenericExt::kind(param)) {
      case GenericKind::Lifetime:
        if (!support_.contains(Support::LIFETIME_GENERICS)) {
          return unexpected(
              diagnostics::error(param.span(), "lifetime generics are not supported"));
        }
        break;
      case GenericKind::Type:
        if (!support_.contains(Support::TYPE_GENERICS)) {
          return unexpected(diagnostics::error(param.span(), "type generics are not supported"));
        }
        break;
      case GenericKind::Const:
        if (!support_.contains(Support::CONST_GENERICS)) {
          return unexpected(diagnostics::error(param.span(), "const generics are not supported"));
        }
        break;
    }
  }
  return {};
}

// The template's parameters, then every parameter of the input's (replaced, bounded) generics
// whose name the list does not hold yet. Names are compared regardless of kind: a lifetime
// `'t` and a type `t` would collide in the header all the same.
syntax::Generics DeriveGenerator::impl_generics(const syntax::Generics& input_generics) const {
  // Copied into a new list, not assigned over an empty one: assigning a node would make the
  // compiler write a copy assignment of every kind of parameter only for this.
  syntax::Punctuated<syntax::GenericParam> params = trait_item_->item.generics.params;
  for (const syntax::GenericParam& param : input_generics.params) {
    bool known = false;
    for (const syntax::GenericParam& have : params) {
      if (GenericParamExt::ident(have) == GenericParamExt::ident(param)) {
        known = true;
        break;
      }
    }
    if (!known) params.push(param, Punct(',', Span::call_site()));
  }
  syntax::Generics merged;
  merged.params = std::move(params);
  return merged;
}

// The replacements run on a copy of the input's generics, then the bounds join its where
// clause; the mappers keep seeing the input as written.
void DeriveGenerator::header_tokens(syntax::Punctuated<syntax::WherePredicate> bounds,
                                    TokenStream& impl_params, TokenStream& type_args,
                                    TokenStream& where_clause) const {
  const syntax::Generics& written = input_.generics();
  const auto& template_params = trait_item_->item.generics.params;
  // Most inputs have no generic parameter and no where clause, most templates no parameter,
  // and most derives no bounds: then there is nothing to rename or add and the header writes
  // nothing around the names, so the generics are not copied only to learn that.
  if (written.params.empty() && !written.where_clause && template_params.empty() && bounds.empty())
    return;

  syntax::Generics generics = written;
  for (auto [trait_index, input_index] : generic_replacements_) {
    if (trait_index >= template_params.size()) continue;
    const syntax::GenericParam& target = template_params[trait_index];
    const GenericKind kind = GenericExt::kind(target);
    const syntax::GenericParam* source = nullptr;
    std::size_t seen = 0;
    for (const syntax::GenericParam& param : generics.params) {
      if (GenericExt::kind(param) != kind) continue;
      if (seen++ == input_index) {
        source = &param;
        break;
      }
    }
    if (!source) continue;
    // Copied first: the walk renames the source parameter itself.
    const Ident from = GenericParamExt::ident(*source);
    GenericsExt::replace(generics, from, GenericParamExt::ident(target));
  }
  GenericsExt::add_where_predicates(generics, std::move(bounds));

  impl_generics(generics).impl_generics_to_tokens(impl_params);
  generics.type_generics_to_tokens(type_args);
  generics.where_clause_to_tokens(where_clause);
}

Result<TokenStream> DeriveGenerator::generate() {
  if (refusal_) return unexpected(*refusal_);
  const Input input(input_);
  MORVANE_TRY(check_shape(input));
  if (validator_) MORVANE_TRY(validator_->check_input(input));

  TokenStream inner;
  for (auto& mapper : inner_mappers_) {
    MORVANE_TRY_ASSIGN(auto tokens, mapper->map_input(input));
    inner.extend(std::move(tokens));
  }
  TokenStream outer;
  for (auto& mapper : outer_mappers_) {
    MORVANE_TRY_ASSIGN(auto tokens, mapper->map_input(input));
    outer.extend(std::move(tokens));
  }

  syntax::Punctuated<syntax::WherePredicate> bounds;
  if (type_bound_mapper_) {
    MORVANE_TRY_ASSIGN(TokenStream tokens, type_bound_mapper_->map_input(input));
    auto predicates = syntax::parse_where_predicates(tokens);
    if (!predicates) {
      const syntax::Error& error = predicates.error();
      return unexpected(
          diagnostics::error(error.span(), "invalid type bounds: " + error.to_string()));
    }
    bounds = std::move(predicates).value();
  }

  TokenStream impl_params, type_args, where_clause;
  header_tokens(std::move(bounds), impl_params, type_args, where_clause);

  // An underscore constant may appear any number of times, so two derived items in one
  // module never collide, and the block keeps the outer code out of the user's namespace.
  static const auto kOutput = R"(
      #[allow(non_snake_case)]
      const _: () = {
          #OUTER
          impl #IMPL_GENERICS #TRAIT for #NAME #TYPE_ARGS #WHERE_CLAUSE { #INNER }
      };
  )"_template;
  return kOutput.fill(Span::call_site(), {{"OUTER", outer},
                                          {"IMPL_GENERICS", impl_params},
                                          {"TRAIT", trait_item_->trait_path},
                                          {"NAME", input_.ident()},
                                          {"TYPE_ARGS", type_args},
                                          {"WHERE_CLAUSE", where_clause},
                                          {"INNER", inner}});
}

namespace {

std::string note_text(Level level, const std::string& trait_name) {
  switch (level.value()) {
    case Level::Error:
      return "error occurred while deriving `" + trait_name + "`";
    case Level::Warning:
      return "warning issued by `" + trait_name + "` derive";
    case Level::Note:
      return "note issued by `" + trait_name + "` derive";
    case Level::Help:
      break;
  }
  return "help provided by `" + trait_name + "` derive";
}

}  // namespace

Result<TokenStream> DeriveGenerator::try_to_tokens() {
  Result<TokenStream> result = generate();
  if (result || trait_item_->trait_path.segments.empty()) return result;
  Diagnostic failure = std::move(result).error();
  const std::string name = trait_item_->trait_path.segments.back().ident.to_string();
  std::string note = note_text(failure.level(), name);
  return unexpected(std::move(failure).span_note(Span::call_site(), std::move(note)));
}

TokenStream DeriveGenerator::to_tokens() {
  Result<TokenStream> result = try_to_tokens();
  if (result) return std::move(result).value();
  return std::move(result).error().emit_as_item_tokens();
}

}  // namespace morvane::core
