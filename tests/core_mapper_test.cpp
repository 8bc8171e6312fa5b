// Mappers: dispatch of `MapperBuild`'s callbacks and the default mapping of every level.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "core/mapper.hpp"
#include "syntax/parse.hpp"
#include "tests/core_support.hpp"

namespace morvane::core {
namespace {

using diagnostics::Diagnostic;
using syntax::Ident;
using syntax::Span;
using syntax::TokenStream;
using test::Source;

// A parsed snippet and its input view.
struct Parsed {
  // A parse failure leaves item empty, since a constructor cannot use ASSERT. Tests therefore
  // assert p.item before they call input, which dereferences it.
  explicit Parsed(const char* text) : src(text) {
    auto parsed = syntax::parse_derive_input(src.tokens());
    if (!parsed) {
      ADD_FAILURE() << "does not parse: " << parsed.error().to_string();
      return;
    }
    item.emplace(std::move(parsed).value());
  }
  Input input() const { return Input(*item); }

  Source src;
  std::optional<ItemInput> item;
};

// Tokens made here sit at the call site, which show prints without an offset; only tokens taken
// from a snippet show one.
TokenStream word(std::string_view text) { return TokenStream{Ident(text, Span::call_site())}; }

TEST(MapperBuild, WithoutCallbacksEveryStructMapsToAnEmptyBraceGroup) {
  // A field with no callback maps to no tokens, so two fields, none, a tuple struct and a unit
  // struct all end as the same empty group.
  for (const char* text :
       {"struct S { a: u8, b: u16 }", "struct S {}", "struct S(u8);", "struct S;"}) {
    SCOPED_TRACE(text);
    Parsed p(text);
    ASSERT_TRUE(p.item);
    MapperBuild mapper;
    auto result = mapper.map_input(p.input());
    ASSERT_TRUE(result);
    EXPECT_EQ(p.src.show(*result), "{}");
  }
}

TEST(MapperBuild, WithoutCallbacksAnEnumWithoutVariantsIsAnEmptyMatch) {
  Parsed p("enum E {}");
  ASSERT_TRUE(p.item);
  auto result = MapperBuild::new_().map_input(p.input());
  ASSERT_TRUE(result);
  // With no variants there are no arms, yet the match is still written. The plain text also shows
  // that its tokens sit at the call site.
  EXPECT_EQ(p.src.show(*result), "match self {}");
}

TEST(EnumDefault, OneArmPerVariantWithItsPatternAndMappedTokens) {
  Parsed p("enum E { A(u8), B, C { x: u8 } }");
  ASSERT_TRUE(p.item);
  auto mapper = MapperBuild::new_().try_variant_map([](MapperBuild&, VariantDerived v) {
    // The word names its variant, so vA, vB and vC in the result tie each arm to the callback that
    // filled it.
    return Result<TokenStream>(word("v" + std::string(v->ident.text())));
  });
  auto result = enum_default(mapper, *p.input().as_enum());
  ASSERT_TRUE(result);
  auto at = [&](const char* needle) { return p.src.where(p.src.at(needle)); };
  const std::string e = "E" + at("E");
  // Pattern tokens point into the item: E at 5, A at 9, B at 16, C at 19. A tuple field has no
  // name, so its binding __0 takes the span of its type, u8 at 11. A named field is bound as x :
  // __x, and both take the span of x at 23.
  EXPECT_EQ(p.src.show(*result), "match self { " + e + " :: A" + at("A") + " (" + at("(") + " __0" +
                                     at("u8") + " ) => { vA } , " + e + " :: B" + at("B") +
                                     " => { vB } , " + e + " :: C" + at("C") + " {" + at("{ x") +
                                     " x" + at("x") + " : __x" + at("x") + " } => { vC } }");
}

TEST(EnumDefault, FirstFailingVariantEndsTheMapping) {
  Parsed p("enum E { A, B, C }");
  ASSERT_TRUE(p.item);
  std::vector<std::string> mapped;
  auto mapper = MapperBuild::new_().try_variant_map(
      [&](MapperBuild&, VariantDerived v) -> Result<TokenStream> {
        // Recorded before the check, so the list shows each variant that was reached: A and B, but
        // not C.
        mapped.emplace_back(v->ident.text());
        if (v->ident.text() == "B") return unexpected(diagnostics::error(v->span(), "no B"));
        return word("ok");
      });
  auto result = mapper.map_input(p.input());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "no B");
  EXPECT_EQ(result.error().spans(), std::vector<Span>{p.src.at("B")});
  EXPECT_EQ(mapped, (std::vector<std::string>{"A", "B"}));
}

TEST(FieldsDefault, FirstFailingFieldEndsTheMapping) {
  Parsed p("struct S { a: u8, b: u8, c: u8 }");
  ASSERT_TRUE(p.item);
  std::vector<std::size_t> mapped;
  auto mapper =
      MapperBuild::new_().try_field_map([&](MapperBuild&, Field f) -> Result<TokenStream> {
        mapped.push_back(f.index);
        // Indexes start at 0, so the field refused is b. The list 0, 1 shows that c was not mapped
        // after it.
        if (f.index == 1) return unexpected(diagnostics::error(f.span(), "bad field"));
        return word("f");
      });
  auto result = mapper.map_input(p.input());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "bad field");
  EXPECT_EQ(mapped, (std::vector<std::size_t>{0, 1}));
}

TEST(FieldsDefault, FieldTokensFollowEachOtherInOneBraceGroup) {
  Parsed p("struct S { a: u8, b: u8 }");
  ASSERT_TRUE(p.item);
  auto mapper = MapperBuild::new_().try_field_map([](MapperBuild&, Field f) {
    // Two tokens per field and no separator from the mapper: the semicolons in the result come
    // from this callback. match_ident is the binding name, __a for a, the same form that the
    // patterns of an enum use.
    return Result<TokenStream>(TokenStream{f.match_ident(), syntax::Punct(';', Span::call_site())});
  });
  auto result = mapper.map_input(p.input());
  ASSERT_TRUE(result);
  EXPECT_EQ(p.src.text(*result), "{ __a ; __b ; }");
}

TEST(MapperBuild, OutputWrapsTheInputsTokensAndIsSkippedOnFailure) {
  Parsed p("struct S { a: u8 }");
  ASSERT_TRUE(p.item);
  int outputs = 0;
  bool fail = false;
  // One mapper serves three runs, switched by the fail flag, which the callback reads by reference
  // at each call.
  auto mapper = MapperBuild::new_()
                    .with_output([&](MapperBuild&, TokenStream body) {
                      ++outputs;
                      TokenStream out = word("fn");
                      out.extend(body);
                      return out;
                    })
                    .try_fields_map([&](MapperBuild&, Fields) -> Result<TokenStream> {
                      if (fail) return unexpected(diagnostics::error(Span::call_site(), "no"));
                      // What a fields callback returns is used as it stands. The braces belong to
                      // the default it replaces, so the result reads fn body and not fn { body }.
                      return word("body");
                    });
  auto ok = mapper.map_input(p.input());
  ASSERT_TRUE(ok);
  EXPECT_EQ(p.src.text(*ok), "fn body");
  EXPECT_EQ(outputs, 1);

  fail = true;
  auto failed = mapper.map_input(p.input());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "no");
  EXPECT_EQ(outputs, 1);

  // The output callback applies to `map_input` only.
  fail = false;
  // Goes in below map_input, so the fields callback answers but the output callback is passed over
  // and its count stays at 1.
  auto fields = mapper.map_struct(*p.input().as_struct());
  ASSERT_TRUE(fields);
  EXPECT_EQ(p.src.text(*fields), "body");
  EXPECT_EQ(outputs, 1);
}

TEST(MapperBuild, ANestedCallOfTheSameLevelRunsItsDefault) {
  Parsed p("enum E { A(u8, u16) }");
  ASSERT_TRUE(p.item);
  int field_calls = 0, variant_calls = 0, fields_calls = 0;
  auto mapper = MapperBuild::new_()
                    .try_field_map([&](MapperBuild& m, Field f) -> Result<TokenStream> {
                      ++field_calls;
                      // The field callback is out of its slot while it runs, so this call reaches
                      // the default, which gives no tokens. If it were still in place, the call
                      // would recurse without end.
                      MORVANE_TRY_ASSIGN(TokenStream nested, m.map_field(f));
                      EXPECT_TRUE(nested.empty());
                      return word("f");
                    })
                    .try_variant_map([&](MapperBuild& m, VariantDerived v) -> Result<TokenStream> {
                      ++variant_calls;
                      // The default of the variant level descends to the fields callback.
                      MORVANE_TRY_ASSIGN(TokenStream nested, m.map_variant(v));
                      TokenStream out = word("v");
                      out.extend(nested);
                      return out;
                    })
                    .try_fields_map([&](MapperBuild& m, Fields fields) -> Result<TokenStream> {
                      ++fields_calls;
                      TokenStream out = word("fields");
                      // Calls the default directly, which writes the braces and goes back through
                      // m for each field, so the field callback still runs.
                      MORVANE_TRY_ASSIGN(auto tokens, fields_default(m, fields));
                      out.extend(std::move(tokens));
                      return out;
                    });
  auto result = mapper.map_input(p.input());
  ASSERT_TRUE(result);
  // Traced from outside in: the enum default writes the match and the pattern, the variant
  // callback adds v, its nested call reaches the fields callback, which adds fields, and the
  // default under that adds { f f }, one f for each of u8 and u16.
  EXPECT_EQ(p.src.text(*result), "match self { E :: A ( __0 , __1 ) => { v fields { f f } } }");
  EXPECT_EQ(field_calls, 2);
  EXPECT_EQ(variant_calls, 1);
  EXPECT_EQ(fields_calls, 1);
}

TEST(MapperBuild, CallbacksAreBackInTheirSlotsAfterFailureAndSuccess) {
  Parsed p("struct S { a: u8 }");
  ASSERT_TRUE(p.item);
  int calls = 0;
  auto mapper = MapperBuild::new_().try_field_map([&](MapperBuild&, Field) -> Result<TokenStream> {
    // The first call fails on purpose. If the failure path did not put the callback back, the next
    // run would give an empty group instead of { x }.
    if (++calls == 1) return unexpected(diagnostics::error(Span::call_site(), "first"));
    return word("x");
  });
  EXPECT_FALSE(mapper.map_input(p.input()));
  auto second = mapper.map_input(p.input());
  ASSERT_TRUE(second);
  EXPECT_EQ(p.src.text(*second), "{ x }");
  auto third = mapper.map_input(p.input());
  ASSERT_TRUE(third);
  EXPECT_EQ(calls, 3);
}

TEST(MapperBuild, ASetterReplacesAndDestroysThePreviousCallback) {
  Parsed p("struct S {}");
  ASSERT_TRUE(p.item);
  auto first = std::make_shared<int>(0);
  // Watches the state owned by the first callback. The init capture moves the only shared_ptr into
  // it, so the weak pointer expires exactly when that callback is destroyed.
  std::weak_ptr<int> first_alive = first;
  auto mapper = MapperBuild::new_()
                    .with_output([first = std::move(first)](MapperBuild&, TokenStream) {
                      return word("first");
                    })
                    .with_output([](MapperBuild&, TokenStream) { return word("second"); });
  // Checked before anything is mapped: replacing the callback must destroy it at once, not at the
  // next run or together with the mapper.
  EXPECT_TRUE(first_alive.expired());
  auto result = mapper.map_input(p.input());
  ASSERT_TRUE(result);
  EXPECT_EQ(p.src.text(*result), "second");
}

TEST(MapperBuild, CallbacksMayOwnMoveOnlyState) {
  Parsed p("struct S { a: u8, b: u8 }");
  ASSERT_TRUE(p.item);
  auto mapper = MapperBuild::new_().try_field_map(
      [count = std::make_unique<int>(0)](MapperBuild&, Field) mutable -> Result<TokenStream> {
        return word("n" + std::to_string((*count)++));
      });
  MapperBuild moved = std::move(mapper);
  auto result = moved.map_input(p.input());
  ASSERT_TRUE(result);
  // The counter goes on from field to field, and the move of the mapper before the run does not
  // disturb it.
  EXPECT_EQ(p.src.text(*result), "{ n0 n1 }");
}

// A callable as small as a pointer is kept inside the callback and moved as bytes (the
// dispatch moves it out of its slot and back on every call): its state must travel with it.
TEST(MapperBuild, SmallCallbacksKeepTheirOwnStateAcrossMovesAndCalls) {
  Parsed p("struct S { a: u8, b: u8 }");
  ASSERT_TRUE(p.item);
  auto mapper = MapperBuild::new_().try_field_map(
      [count = 0](MapperBuild&, Field) mutable -> Result<TokenStream> {
        return word("n" + std::to_string(count++));
      });
  MapperBuild moved = std::move(mapper);
  auto first = moved.map_input(p.input());
  auto second = moved.map_input(p.input());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(p.src.text(*first), "{ n0 n1 }");
  // The second run goes on at 2, so the state changed during the first run is what came back to
  // the slot. A callback restored from an earlier copy would give n0 n1 again.
  EXPECT_EQ(p.src.text(*second), "{ n2 n3 }");
}

TEST(InputDefault, AUnionIsAFatalStop) {
  Parsed p("union U { a: u8 }");
  ASSERT_TRUE(p.item);
  MapperBuild mapper;
  // A union is not an ordinary error result: the default throws Fatal, so the test needs a catch
  // and cannot look at a returned diagnostic.
  try {
    (void)mapper.map_input(p.input());
    ADD_FAILURE() << "no fatal stop";
  } catch (const Fatal& fatal) {
    EXPECT_STREQ(fatal.what(), "not implemented: union mapping is unimplemented");
  }
}

TEST(MapperRef, ForwardsEveryCallToTheReferencedMapper) {
  Parsed p("struct S { a: u8 }");
  ASSERT_TRUE(p.item);
  int calls = 0;
  auto mapper = MapperBuild::new_().try_field_map([&](MapperBuild&, Field) {
    ++calls;
    return Result<TokenStream>(word("x"));
  });
  // The reference leads to the caller's own mapper, whose callback does the counting; the mapper
  // must live as long as ref is used.
  MapperRef ref(mapper);
  auto result = ref.map_input(p.input());
  ASSERT_TRUE(result);
  EXPECT_EQ(p.src.text(*result), "{ x }");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace morvane::core
