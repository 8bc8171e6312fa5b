// The derive input model: the owned item, its views, field lists and field patterns.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/derived.hpp"
#include "core/field.hpp"
#include "syntax/parse.hpp"
#include "tests/core_support.hpp"

namespace morvane::core {
namespace {

using syntax::TokenStream;
using test::Source;

// `ADD_FAILURE` records the parse error but does not stop the test, so callers must check the
// result with `ASSERT_TRUE` before they dereference it.
std::optional<ItemInput> parse_item(const Source& src) {
  auto parsed = syntax::parse_derive_input(src.tokens());
  if (!parsed) {
    ADD_FAILURE() << "does not parse: " << parsed.error().to_string();
    return std::nullopt;
  }
  return std::move(parsed).value();
}

// Works for whatever offers `to_tokens`, which lets the tests print the owned item, its view, a
// field list and a single field the same way.
template <class T>
TokenStream tokens_of(const T& node) {
  TokenStream out;
  node.to_tokens(out);
  return out;
}

// `first_token` is searched for in `source`, and its first occurrence has to be the start of the
// item, since the item's span is compared with that place.
struct ItemCase {
  const char* source;
  ItemInput::Kind kind;
  const char* name;
  const char* first_token;
};

TEST(ItemInput, PrintsTheItemAsWrittenAndIsSpannedAtItsFirstToken) {
  const ItemCase cases[] = {
      {"#[a] pub struct S<T> where T: Copy { x: T }", ItemInput::Kind::Struct, "S", "#"},
      {"pub(crate) struct S<'a>(&'a u8) where u8: Copy;", ItemInput::Kind::Struct, "S", "pub"},
      {"struct Unit;", ItemInput::Kind::Struct, "Unit", "struct"},
      {"enum E<'a> where 'a: 'a { A(&'a u8), B { x: u8 } = 3, C }", ItemInput::Kind::Enum, "E",
       "enum"},
      {"/// doc\nunion U { a: u8, b: u16 }", ItemInput::Kind::Union, "U", "/// doc"},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.source);
    Source src(c.source);
    auto item = parse_item(src);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind(), c.kind);
    EXPECT_EQ(item->ident().text(), c.name);
    EXPECT_EQ(item->span(), src.at(c.first_token));
    // `show` lists positions along with the text, so this comparison fails if a token is lost,
    // reordered or given another span.
    EXPECT_EQ(src.show(tokens_of(*item)), src.show(src.tokens()));

    const Input input(*item);
    EXPECT_EQ(input.kind(), c.kind);
    // Compares addresses, not contents: the view must refer to the very item it was made from, so
    // the item has to outlive it.
    EXPECT_EQ(&*input, &*item);
    EXPECT_EQ(input->ident().text(), c.name);
    EXPECT_EQ(src.show(tokens_of(input)), src.show(src.tokens()));
  }
}

// A unit struct has no delimiters to reuse, so `match_tokens` and `surround` give nothing, the
// latter even when handed tokens to wrap. Printing still produces a group, placed at the item's
// first token: `pub` is at offset 0, hence `(@0)`.
TEST(Fields, UnitStructHasNoFieldsAndPrintsAsEmptyParenthesesAtTheItem) {
  Source src("pub struct S;");
  auto item = parse_item(src);
  ASSERT_TRUE(item);
  const Fields fields = Input(*item).as_struct()->fields();
  EXPECT_FALSE(fields.are_named());
  EXPECT_EQ(fields.fields(), nullptr);
  EXPECT_TRUE(fields.iter().empty());
  EXPECT_TRUE(fields.match_tokens().empty());
  EXPECT_TRUE(fields.surround(src.tokens()).empty());
  EXPECT_EQ(src.show(tokens_of(fields)), "(@0)");
  EXPECT_EQ(fields.parent.kind(), FieldParent::Kind::Struct);
}

// The parentheses are placed at the variant and not at the enum, so each unit variant gets its own
// position.
TEST(Fields, UnitVariantPrintsAsEmptyParenthesesAtTheVariant) {
  Source src("enum E { A(u8), #[x] B, C }");
  auto item = parse_item(src);
  ASSERT_TRUE(item);
  auto variants = Input(*item).as_enum()->variants();
  ASSERT_EQ(variants.size(), 3u);
  // The variant's first token: its attribute, else its name.
  EXPECT_EQ(src.show(tokens_of(variants[1].fields())), "(" + src.where(src.at("#")) + ")");
  EXPECT_EQ(src.show(tokens_of(variants[2].fields())), "(" + src.where(src.at("C")) + ")");
  EXPECT_EQ(variants[2].fields().parent.kind(), FieldParent::Kind::Variant);
}

// Empty braces differ from a unit struct although both have no fields: `fields()` is non-null and
// the pattern keeps its braces. In `struct S {}` the brace is at offset 9, hence `{@9}`.
TEST(Fields, EmptyBracesAreNamedAndBindNothing) {
  Source src("struct S {}");
  auto item = parse_item(src);
  ASSERT_TRUE(item);
  const Fields fields = Input(*item).as_struct()->fields();
  EXPECT_TRUE(fields.are_named());
  ASSERT_NE(fields.fields(), nullptr);
  EXPECT_TRUE(fields.iter().empty());
  EXPECT_EQ(src.show(fields.match_tokens()), "{@9}");
  EXPECT_EQ(src.show(tokens_of(fields)), "{@9}");
}

TEST(Fields, MatchTokensBindEveryFieldOfAVariant) {
  Source src("enum E { A(u8, u16), B { x: u8, y: u16 }, C, D() }");
  auto item = parse_item(src);
  ASSERT_TRUE(item);
  auto variants = Input(*item).as_enum()->variants();
  ASSERT_EQ(variants.size(), 4u);
  // Finds the nth occurrence, counted from 0. Longer needles pick out one place: `{ x` is the
  // brace of B, where a plain `{` would find the enum's.
  auto at = [&](const char* needle, int nth = 0) { return src.where(src.at(needle, nth)); };

  // Bindings take the field's span; `:` and `,` are written at the call site.
  EXPECT_EQ(src.show(variants[0].fields().match_tokens()),
            "(" + at("(u8") + " __0" + at("u8") + " , __1" + at("u16") + " )");
  // A named field is written as `x : __x`, with both names at the position of the field.
  EXPECT_EQ(src.show(variants[1].fields().match_tokens()), "{" + at("{ x") + " x" + at("x") +
                                                               " : __x" + at("x") + " , y" +
                                                               at("y") + " : __y" + at("y") + " }");
  // C has no delimiters and gives no pattern tokens, while D, equally without fields, keeps its
  // written `()`.
  EXPECT_TRUE(variants[2].fields().match_tokens().empty());
  EXPECT_EQ(src.show(variants[3].fields().match_tokens()), "(" + at("()") + ")");
}

// The inner `z` is at the call site, so it is listed without a position. The listing also shows no
// position for the closing delimiter, which is why the closing spans are checked on the group
// itself.
TEST(Fields, SurroundKeepsTheWrittenGroupsSpans) {
  Source src("enum E { A(u8), B { x: u8 } }");
  auto item = parse_item(src);
  ASSERT_TRUE(item);
  auto variants = Input(*item).as_enum()->variants();
  const TokenStream inner{syntax::Ident("z", syntax::Span::call_site())};

  const TokenStream paren = variants[0].fields().surround(inner);
  ASSERT_EQ(paren.size(), 1u);
  const syntax::Group* p = paren[0].group();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->delimiter(), syntax::Delimiter::Parenthesis);
  EXPECT_EQ(p->span_open(), src.at("(u8"));
  EXPECT_EQ(p->span_close(), src.at(")"));
  EXPECT_EQ(src.show(paren), "(" + src.where(src.at("(u8")) + " z )");

  const TokenStream brace = variants[1].fields().surround(inner);
  ASSERT_EQ(brace.size(), 1u);
  const syntax::Group* b = brace[0].group();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->delimiter(), syntax::Delimiter::Brace);
  EXPECT_EQ(b->span_open(), src.at("{ x"));
  // `} }` starts at the brace that closes B; the second brace in it closes the enum.
  EXPECT_EQ(b->span_close(), src.at("} }"));
}

// The binding is the field's name after `__`, but its span is where the whole field starts: at an
// attribute, else at the visibility, else at the name. `r#type` loses its raw prefix and becomes
// `__type`, while the span still points at `r#type`.
TEST(Field, MatchIdentIsSpannedAtTheFieldsFirstToken) {
  Source src("struct S { #[meta(naked)] first: u8, pub second: u8, third: u8, r#type: u8 }");
  auto item = parse_item(src);
  ASSERT_TRUE(item);
  auto fields = Input(*item).as_struct()->fields().iter();
  ASSERT_EQ(fields.size(), 4u);
  const struct {
    const char* binding;
    const char* first_token;
  } expected[] = {
      {"__first", "#"}, {"__second", "pub"}, {"__third", "third"}, {"__type", "r#type"}};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(expected[i].binding);
    EXPECT_EQ(fields[i].index, i);
    const syntax::Ident binding = fields[i].match_ident();
    EXPECT_EQ(binding.to_string(), expected[i].binding);
    EXPECT_EQ(binding.span(), src.at(expected[i].first_token));
  }
}

// Indices restart in each variant: x is the third field of the enum but has index 0 in B.
TEST(Field, IndexCountsWithinItsListAndParentsLeadBackToTheInput) {
  Source src("enum E { A(u8, u16), B { x: u8 } }");
  auto item = parse_item(src);
  ASSERT_TRUE(item);
  auto variants = Input(*item).as_enum()->variants();
  auto a = variants[0].fields().iter();
  auto b = variants[1].fields().iter();
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[1].index, 1u);
  EXPECT_EQ(a[1].match_ident().to_string(), "__1");
  EXPECT_EQ(b[0].index, 0u);
  EXPECT_EQ(b[0]->ident->text(), "x");

  // Climbs from the field to its variant, then to the enum, then to the input. The last step is
  // again a comparison of addresses, so the chain must end at the same item and not at an equal
  // copy.
  const VariantDerived* parent = (*b[0]).parent.as_variant();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ((*parent)->ident.text(), "B");
  EXPECT_EQ(parent->parent->ident.text(), "E");
  EXPECT_EQ(parent->parent.parent, &*item);
  // `: u8` and `u8 }` select the tokens inside B, because a plain `u8` would find the field of A
  // first.
  EXPECT_EQ(src.show(tokens_of(b[0])), "x" + src.where(src.at("x")) + " :" +
                                           src.where(src.at(": u8")) + " u8" +
                                           src.where(src.at("u8 }")));
}

}  // namespace
}  // namespace morvane::core
