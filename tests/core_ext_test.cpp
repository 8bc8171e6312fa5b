// Generic-parameter operations: kinds, names, renaming and added where predicates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ext.hpp"
#include "syntax/parse.hpp"
#include "tests/core_support.hpp"

namespace morvane::core {
namespace {

using syntax::Generics;
using syntax::TokenStream;
using test::Source;

// Returns the generics by value, so a test can modify them while `src` stays as written. A parse
// error is recorded and yields empty generics, with which the test goes on.
Generics generics_of(const Source& src) {
  auto parsed = syntax::parse_derive_input(src.tokens());
  if (!parsed) {
    ADD_FAILURE() << "does not parse: " << parsed.error().to_string();
    return {};
  }
  return parsed->generics();
}

// The where clause is printed separately because `Generics::to_tokens` leaves it out; without the
// second call a missed rename there would go unseen.
std::string show_generics(const Source& src, const Generics& generics) {
  TokenStream out;
  generics.to_tokens(out);
  if (generics.where_clause) generics.where_clause->to_tokens(out);
  return src.show(out);
}

// One parameter of each kind, with bounds and defaults that must not affect the kind or the name.
TEST(GenericExt, KindAndNameOfEachParameter) {
  Source src("struct S<'a: 'b, T: Copy = u8, const N: usize = 3>;");
  Generics generics = generics_of(src);
  ASSERT_EQ(generics.params.size(), 3u);
  EXPECT_EQ(GenericExt::kind(generics.params[0]), GenericKind::Lifetime);
  EXPECT_EQ(GenericExt::kind(generics.params[1]), GenericKind::Type);
  EXPECT_EQ(GenericExt::kind(generics.params[2]), GenericKind::Const);
  // A lifetime's name has no apostrophe.
  EXPECT_EQ(GenericParamExt::ident(generics.params[0]).to_string(), "a");
  EXPECT_EQ(GenericParamExt::ident(generics.params[1]).to_string(), "T");
  EXPECT_EQ(GenericParamExt::ident(generics.params[2]).to_string(), "N");
}

// `'a` occurs as the declaration, as the bound of T and in the where clause, and all three must
// change.
TEST(GenericsExt, ReplaceRenamesEveryPlaceWithTheReplacementsSpan) {
  Source src("struct S<'a, T: 'a> where T: 'a;");
  Source with_src("x");
  const syntax::Ident with = *with_src.tokens()[0].ident();
  Generics generics = generics_of(src);
  // The name to look for is read from a temporary copy, which lives until the call ends, so it
  // does not lie inside the generics being renamed.
  GenericsExt::replace(generics, GenericParamExt::ident(Generics(generics).params[0]), with);

  // `x` comes from another snippet, which `src` lists as `@?`; its span is checked below.
  const std::string x = "x@?";
  auto at = [&](const char* needle, int nth = 0) { return src.where(src.at(needle, nth)); };
  // Only the identifier is replaced. Each apostrophe keeps its written position, so `'a` becomes
  // `'` at the old place followed by `x` with its own span.
  EXPECT_EQ(show_generics(src, generics),
            "<" + at("<") + " '" + at("'a") + x + " ," + at(",") + " T" + at("T") + " :" + at(":") +
                " '" + at("'a", 1) + x + " >" + at(">") + " where" + at("where") + " T" +
                at("T", 1) + " :" + at(": 'a;") + " '" + at("'a", 2) + x);
}

// The name must match whole and in rawness: looking for `Tr` changes the second bound of T, but
// neither `r#Tr` nor `Tr2`.
TEST(GenericsExt, ReplaceComparesRawnessAndKeepsOtherNames) {
  Source src("struct S<T: r#Tr + Tr, U: Tr2>;");
  Generics generics = generics_of(src);
  const syntax::Ident tr("Tr", syntax::Span::call_site());
  const syntax::Ident to("New", syntax::Span::call_site());
  GenericsExt::replace(generics, tr, to);
  TokenStream out;
  generics.to_tokens(out);
  std::string text;
  // Collects just the identifiers, each followed by a space, so punctuation does not matter to the
  // expected text.
  for (const auto& tree : out) {
    if (const syntax::Ident* i = tree.ident()) text += i->to_string() + " ";
  }
  EXPECT_EQ(text, "T r#Tr New U Tr2 ");
}

struct PredicateCase {
  const char* item;
  const char* predicates;
  const char* where_clause;  // as listed by `Source::text`; empty for none
};

TEST(GenericsExt, AddWherePredicates) {
  const PredicateCase cases[] = {
      {"struct S<T>;", "", ""},
      {"struct S<T>;", "T: Clone, u8: Copy,", "where T : Clone , u8 : Copy ,"},
      {"struct S<T> where T: Copy;", "T: Clone", "where T : Copy , T : Clone"},
      // (A `,` right before `;` would be joint, and listed glued to what follows.)
      {"struct S<T> where T: Copy, ;", "T: Clone", "where T : Copy , T : Clone"},
      // A where clause without predicates gets them without a leading comma.
      {"struct S<T> where;", "T: Clone", "where T : Clone"},
  };
  for (const PredicateCase& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " + " + c.predicates);
    Source src(c.item);
    Generics generics = generics_of(src);
    const bool had_where = generics.where_clause.has_value();
    auto lexed = syntax::lex_str(c.predicates);
    ASSERT_TRUE(lexed);
    auto predicates = syntax::parse_where_predicates(*lexed);
    ASSERT_TRUE(predicates) << predicates.error().to_string();
    GenericsExt::add_where_predicates(generics, *predicates);
    // With no predicates to add, no where clause may appear. The `continue` also keeps the checks
    // below from dereferencing a clause that is absent.
    if (*c.where_clause == '\0') {
      EXPECT_EQ(generics.where_clause.has_value(), had_where);
      continue;
    }
    ASSERT_TRUE(generics.where_clause);
    TokenStream out;
    generics.where_clause->to_tokens(out);
    EXPECT_EQ(src.text(out), c.where_clause);
    // An existing `where` keeps its written span, and only a newly made one is at the call site.
    EXPECT_EQ(out[0].span(), had_where ? src.at("where") : syntax::Span::call_site());
  }
}

// The first call finds the written trailing comma and uses it as the separator, leaving two
// predicates and no comma at the end. The second call must therefore add one, which makes two
// commas between three predicates.
TEST(GenericsExt, AddedSeparatorIsAtTheCallSiteAndAWrittenOneIsKept) {
  Source src("struct S<T> where T: Copy,;");
  Generics generics = generics_of(src);
  auto predicates = syntax::parse_where_predicates(*syntax::lex_str("T: Clone"));
  ASSERT_TRUE(predicates);
  GenericsExt::add_where_predicates(generics, *predicates);
  GenericsExt::add_where_predicates(generics, *predicates);
  const auto& puncts = generics.where_clause->predicates.puncts();
  ASSERT_EQ(puncts.size(), 2u);
  // `,;` locates the trailing comma of the source, so the order of the two spans shows that the
  // written comma stayed in front and the added one came after it.
  EXPECT_EQ(puncts[0].span(), src.at(",;"));
  EXPECT_EQ(puncts[1].span(), syntax::Span::call_site());
  EXPECT_EQ(generics.where_clause->predicates.size(), 3u);
}

}  // namespace
}  // namespace morvane::core
