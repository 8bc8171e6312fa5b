// The derive generator: the part every derive shares.
//
// A derive hands the generator the item the host passed it and a trait template such as
// `impl ::morvane::FromMeta`, configures the admitted shapes and its mappers, and asks for
// tokens. The generator checks the input's shape and generic parameters, runs the validator and
// the mappers, works out the generics of the implementation and assembles
//
//   #[allow(non_snake_case)] const _: () = { OUTER impl<..> Trait for Name<..> where .. { INNER }
//   };
//
// Any failure is one `Diagnostic`, annotated with a note at the call site that names the derive.
//
// Ownership: the generator owns the parsed input, the validator and every mapper, and the
// template when it parsed it itself; a template parsed beforehand is borrowed and must outlive
// the generator. The views handed to mappers point into `input_`, so they are made only while the
// generator produces tokens and never outlive that call. Mappers and the validator always see the
// input as written; generic replacements and type bounds change only a copy of its generics.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "common/owned.hpp"
#include "core/derived.hpp"
#include "core/mapper.hpp"
#include "diagnostics/diagnostic.hpp"
#include "syntax/ast.hpp"
#include "syntax/token.hpp"

namespace morvane::core {

// The admitted input shapes and generic parameter kinds, as 8 bits.
class Support {
 public:
  static const Support TYPE_GENERICS;
  static const Support LIFETIME_GENERICS;
  static const Support CONST_GENERICS;
  // Tuple structs, and unit structs with them.
  static const Support TUPLE_STRUCTS;
  // Structs with named fields, `struct S {}` included.
  static const Support NAMED_STRUCTS;
  static const Support ENUMS;
  static const Support UNIONS;

  // The empty set.
  constexpr Support() = default;
  constexpr explicit Support(std::uint8_t bits) : bits_(bits) {}

  constexpr std::uint8_t bits() const { return bits_; }
  // Whether every bit of `other` is in this set.
  constexpr bool contains(Support other) const { return (bits_ & other.bits_) == other.bits_; }

  friend constexpr Support operator|(Support a, Support b) {
    return Support(static_cast<std::uint8_t>(a.bits_ | b.bits_));
  }
  constexpr Support& operator|=(Support other) { return *this = *this | other; }
  friend constexpr bool operator==(Support, Support) = default;

 private:
  std::uint8_t bits_ = 0;
};

inline constexpr Support Support::TYPE_GENERICS{1};
inline constexpr Support Support::LIFETIME_GENERICS{2};
inline constexpr Support Support::CONST_GENERICS{4};
inline constexpr Support Support::TUPLE_STRUCTS{8};
inline constexpr Support Support::NAMED_STRUCTS{16};
inline constexpr Support Support::ENUMS{32};
inline constexpr Support Support::UNIONS{64};

static_assert(sizeof(Support) == 1);

// A derive-specific check of the whole input, run before any mapper.
class Validator {
 public:
  virtual ~Validator() = default;
  virtual Result<void> check_input(Input input) = 0;
};

// The parsed trait template: `impl<..> Trait<..>` completed into a whole impl item.
struct TraitItem {
  syntax::ItemImpl item;
  // The implemented trait with its generic arguments, such as `::morvane::FromMeta`.
  syntax::Path trait_path;
  // The identifier of the trait path's last segment, such as `FromMeta`.
  syntax::Ident trait_name{syntax::Symbol(), syntax::Span()};

  // Parses `template` followed by `for Foo {}` (written at the call site) as an impl item. A
  // malformed template is a fatal stop: "invalid impl token stream: <syntax error>", "impl
  // does not have trait" or "trait to impl for is empty".
  static TraitItem parse(syntax::TokenStream trait_template);

  const syntax::ItemImpl& operator*() const { return item; }
  const syntax::ItemImpl* operator->() const { return &item; }
};

class DeriveGenerator {
 public:
  // Parses the template first, then the item; the item's failure is a fatal stop with
  // "invalid derive input: <syntax error>", but for an item nested deeper than the parser
  // holds (valid Rust all the same): the generator then makes only that error, "nesting is too
  // deep" at the item, and its input is an empty item. Everything else starts empty.
  static DeriveGenerator build_for(syntax::TokenStream input, syntax::TokenStream trait_template);
  // The same with the template parsed beforehand and borrowed, not copied: a derive whose
  // template is constant parses it once, into a static that every generator reads.
  static DeriveGenerator build_for(syntax::TokenStream input, const TraitItem& trait_item);
  // A temporary template would die before the generator that borrows it.
  static DeriveGenerator build_for(syntax::TokenStream input,
                                   const TraitItem&& trait_item) = delete;

  // Out of line, like the destructor: it would make every user compile the destruction of the
  // whole syntax tree. A generator is moved, never assigned.
  DeriveGenerator(DeriveGenerator&&) noexcept;
  DeriveGenerator& operator=(DeriveGenerator&&) = delete;
  ~DeriveGenerator();

  // Setters take the generator mutably and return it. `support`, `validator` and
  // `type_bound_mapper` replace what they set; the mapper lists and the replacements append.
  DeriveGenerator& support(Support set) {
    support_ = set;
    return *this;
  }
  // The mapper and validator setters put their argument straight into an owning pointer to the
  // base (not through a `new M` owned as `M`, which would compile an owning pointer of each type).
  //
  // Each mapper makes one piece of the impl's body, in order.
  template <std::derived_from<Mapper> M>
  DeriveGenerator& inner_mapper(M mapper) {
    inner_mappers_.push_back(Owned<Mapper>(new M(std::move(mapper))));
    return *this;
  }
  // Each mapper makes code placed before the impl, inside the constant block.
  template <std::derived_from<Mapper> M>
  DeriveGenerator& outer_mapper(M mapper) {
    outer_mappers_.push_back(Owned<Mapper>(new M(std::move(mapper))));
    return *this;
  }
  // The mapper's tokens are read as where-clause predicates and added to the impl's.
  template <std::derived_from<Mapper> M>
  DeriveGenerator& type_bound_mapper(M mapper) {
    type_bound_mapper_.reset(new M(std::move(mapper)));
    return *this;
  }
  template <std::derived_from<Validator> V>
  DeriveGenerator& validator(V validator) {
    validator_.reset(new V(std::move(validator)));
    return *this;
  }
  // Renames, in the impl, the `input_index`-th input parameter among those of the kind of the
  // template's `trait_index`-th parameter to that template parameter's name. A pair out of
  // range does nothing.
  DeriveGenerator& replace_generic(std::size_t trait_index, std::size_t input_index) {
    generic_replacements_.emplace_back(trait_index, input_index);
    return *this;
  }

  // The implementation, or the first failure with a note at the call site naming the derive.
  Result<syntax::TokenStream> try_to_tokens();
  // The implementation, or the failure as compile-error invocations in its place.
  syntax::TokenStream to_tokens();

  const ItemInput& input() const { return input_; }
  const TraitItem& trait_item() const { return *trait_item_; }

 private:
  // Parses the item (a fatal stop if it fails). `trait_item` is borrowed, and kept alive by
  // `owned_trait` when the generator made it.
  static DeriveGenerator make(const syntax::TokenStream& input, const TraitItem& trait_item,
                              Owned<const TraitItem> owned_trait);
  DeriveGenerator(syntax::DeriveInput&& input, const TraitItem& trait_item,
                  Owned<const TraitItem> owned_trait,
                  std::optional<diagnostics::Diagnostic> refusal = std::nullopt);

  // Checks, mapping and assembly, without the note.
  Result<syntax::TokenStream> generate();
  Result<void> check_shape(Input input) const;
  syntax::Generics impl_generics(const syntax::Generics& input_generics) const;
  // The impl's parameters, the type's arguments and the where clause of the impl's header.
  void header_tokens(syntax::Punctuated<syntax::WherePredicate> bounds,
                     syntax::TokenStream& impl_params, syntax::TokenStream& type_args,
                     syntax::TokenStream& where_clause) const;

  ItemInput input_;
  // The error every output is, for an item too deep to parse.
  std::optional<diagnostics::Diagnostic> refusal_;
  // On the heap, so that `trait_item_` stays valid when the generator moves.
  Owned<const TraitItem> owned_trait_;
  const TraitItem* trait_item_;
  Owned<Validator> validator_;
  std::vector<Owned<Mapper>> inner_mappers_;
  std::vector<Owned<Mapper>> outer_mappers_;
  Owned<Mapper> type_bound_mapper_;
  std::vector<std::pair<std::size_t, std::size_t>> generic_replacements_;
  Support support_;
};

}  // namespace morvane::core
