#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/fatal.hpp"
#include "core/from_meta/from_meta.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "tests/core_support.hpp"

namespace morvane::core::from_meta {
namespace {

using diagnostics::Result;
using syntax::Span;

struct Source : test::Attributes {
  using Attributes::Attributes;
};

// Takes the first item of a list as a bare path and remembers its name and the kind of item
// it was handed; anything else is refused.
struct Flag {
  std::string name;
  MetaItem::Kind kind = MetaItem::Kind::Path;

  static Result<Flag> from_meta(const MetaItem& item) {
    if (item.kind() != MetaItem::Kind::List) {
      return Flag{.name = std::string(item.name()->text()), .kind = item.kind()};
    }
    MORVANE_TRY_ASSIGN(MetaItem::Items items, item.list());
    if (items.empty()) return unexpected(item.expected("flag"));
    MORVANE_TRY_ASSIGN(syntax::Path path, items[0].path());
    return Flag{.name = std::string(path.segments.back().ident.text()), .kind = item.kind()};
  }
};

// The same, with a fallback.
struct Fallback {
  std::string name;
  static Result<Fallback> from_meta(const MetaItem& item) {
    MORVANE_TRY_ASSIGN(Flag flag, Flag::from_meta(item));
    return Fallback{flag.name};
  }
  static std::optional<Fallback> default_value() { return Fallback{"fallback"}; }
};

// Pins at compile time the difference that the tests without a matching attribute rest on.
static_assert(FromMeta<Flag> && FromMeta<Fallback>);
static_assert(!HasDefaultValue<Flag> && HasDefaultValue<Fallback>);

std::vector<std::string> names(const std::vector<Flag>& flags) {
  std::vector<std::string> out;
  for (const Flag& f : flags) out.push_back(f.name);
  return out;
}

TEST(FromAttr, HandsTheWholeArgumentWithItsPath) {
  Source src("#[meta(naked)] #[meta] #[meta = 1]");
  ASSERT_EQ(src.attrs.size(), 3u);
  Result<Flag> list = from_attr<Flag>(src.attrs[0]);
  ASSERT_TRUE(list.has_value());
  // The name comes from inside the list here, while `#[meta = 1]` below yields the attribute's own
  // name.
  EXPECT_EQ(list->name, "naked");
  EXPECT_EQ(list->kind, MetaItem::Kind::List);
  Result<Flag> path = from_attr<Flag>(src.attrs[1]);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->kind, MetaItem::Kind::Path);
  Result<Flag> key_value = from_attr<Flag>(src.attrs[2]);
  ASSERT_TRUE(key_value.has_value());
  EXPECT_EQ(key_value->kind, MetaItem::Kind::KeyValue);
  EXPECT_EQ(key_value->name, "meta");
}

TEST(FromAttr, ASyntaxErrorBecomesAnErrorDiagnostic) {
  Source src("#[meta(a b)]");
  ASSERT_EQ(src.attrs.size(), 1u);
  Result<Flag> flag = from_attr<Flag>(src.attrs[0]);
  ASSERT_FALSE(flag.has_value());
  EXPECT_EQ(flag.error().level(), diagnostics::Level::Error);
  EXPECT_EQ(flag.error().message(), "expected `,`");
  // `b` stands where only a comma could follow `a`, so the error points there and not at the
  // attribute.
  EXPECT_EQ(flag.error().spans(), std::vector<Span>{src.at("b)")});
}

TEST(FromAttrs, ConvertsMatchingAttributesInOrder) {
  Source src("#[meta(a)] #[other(x)] #[meta::inner(y)] #[::meta(z)] #[meta(b)]");
  // Whole paths are compared, a leading `::` included: "meta" takes neither `meta::inner` nor
  // `::meta`, which leaves two of the five attributes.
  auto flags = from_attrs<Flag>("meta", src.attrs);
  ASSERT_TRUE(flags.has_value());
  EXPECT_EQ(names(*flags), (std::vector<std::string>{"a", "b"}));

  auto nested = from_attrs<Flag>("meta::inner", src.attrs);
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(names(*nested), (std::vector<std::string>{"y"}));
  auto rooted = from_attrs<Flag>("::meta", src.attrs);
  ASSERT_TRUE(rooted.has_value());
  EXPECT_EQ(names(*rooted), (std::vector<std::string>{"z"}));
}

TEST(FromAttrs, NoneMatchingGivesTheFallbackOrNothing) {
  Source src("#[other(a)]");
  auto flags = from_attrs<Flag>("meta", src.attrs);
  // Finding no match is a success with an empty vector, not an error.
  ASSERT_TRUE(flags.has_value());
  EXPECT_TRUE(flags->empty());
  auto fallbacks = from_attrs<Fallback>("meta", src.attrs);
  ASSERT_TRUE(fallbacks.has_value());
  ASSERT_EQ(fallbacks->size(), 1u);
  EXPECT_EQ(fallbacks->front().name, "fallback");

  // A matching attribute replaces the fallback.
  Source given("#[meta(a)]");
  fallbacks = from_attrs<Fallback>("meta", given.attrs);
  ASSERT_TRUE(fallbacks.has_value());
  ASSERT_EQ(fallbacks->size(), 1u);
  EXPECT_EQ(fallbacks->front().name, "a");
}

TEST(FromAttrs, StopsAtTheFirstFailure) {
  Source src("#[meta()] #[meta(5)] #[meta(a)]");
  auto flags = from_attrs<Flag>("meta", src.attrs);
  ASSERT_FALSE(flags.has_value());
  // This is the empty list's own message; `#[meta(5)]` would fail with a path error, so the text
  // shows that the first failure was returned.
  EXPECT_EQ(flags.error().message(), "expected flag, found list \"meta\"");
  EXPECT_EQ(flags.error().spans(), std::vector<Span>{src.at("meta")});
}

TEST(OneFromAttrs, NoneOneAndTheFallback) {
  Source none("#[other(a)]");
  auto flag = one_from_attrs<Flag>("meta", none.attrs);
  ASSERT_TRUE(flag.has_value());
  // The Result tells whether the conversion worked, the optional inside it whether there was a
  // value at all.
  EXPECT_FALSE(flag->has_value());
  auto fallback = one_from_attrs<Fallback>("meta", none.attrs);
  ASSERT_TRUE(fallback.has_value());
  ASSERT_TRUE(fallback->has_value());
  EXPECT_EQ((*fallback)->name, "fallback");

  Source one("#[other(a)] #[meta(b)]");
  flag = one_from_attrs<Flag>("meta", one.attrs);
  ASSERT_TRUE(flag.has_value());
  ASSERT_TRUE(flag->has_value());
  EXPECT_EQ((*flag)->name, "b");
}

TEST(OneFromAttrs, ADuplicateIsReportedAtTheSecondBeforeAnythingIsConverted) {
  // The first is malformed: `from_attrs` reports it, `one_from_attrs` the duplicate.
  Source src("#[meta()] #[other] #[meta(a)] #[meta(b)]");
  auto one = one_from_attrs<Flag>("meta", src.attrs);
  ASSERT_FALSE(one.has_value());
  EXPECT_EQ(one.error().message(), "duplicate invocation of `meta` attribute");
  // Occurrences count from zero, so 2 is the third `#`, that of `#[meta(a)]`; `#[other]` holds
  // number 1.
  EXPECT_EQ(one.error().spans(), std::vector<Span>{src.at("#", 2)});

  auto all = from_attrs<Flag>("meta", src.attrs);
  ASSERT_FALSE(all.has_value());
  EXPECT_EQ(all.error().message(), "expected flag, found list \"meta\"");
}

TEST(AttributePath, AProgrammingErrorInTheNameIsFatal) {
  // The prefix tells which stage refused the name: an unclosed quote fails as tokens, while `a b`
  // and `1` are tokens that form no path.
  struct Case {
    std::string_view name;
    std::string_view prefix;
  };
  const Case cases[] = {
      {.name = "\"meta", .prefix = "`\"meta` contained invalid tokens: "},
      {.name = "a b", .prefix = "`a b` was not a valid path: "},
      {.name = "", .prefix = "`` was not a valid path: "},
      {.name = "1", .prefix = "`1` was not a valid path: "},
  };
  Source src("#[meta]");
  for (const Case& c : cases) {
    try {
      (void)from_attrs<Flag>(c.name, src.attrs);
      // Reached only if from_attrs returned; the failure is recorded and the loop goes on to the
      // next name.
      ADD_FAILURE() << "no fatal stop for " << c.name;
    } catch (const Fatal& fatal) {
      std::string message = fatal.what();
      EXPECT_EQ(message.substr(0, c.prefix.size()), c.prefix) << message;
      // What follows the prefix is the underlying reason; it has to be there, but its wording is
      // left open.
      EXPECT_GT(message.size(), c.prefix.size()) << "no reason given: " << message;
    }
  }
  EXPECT_THROW((void)one_from_attrs<Flag>("a b", src.attrs), Fatal);
}

}  // namespace
}  // namespace morvane::core::from_meta
