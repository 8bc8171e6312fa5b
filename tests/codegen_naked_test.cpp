/*
 * Checks how the `naked` flag is read from `#[meta(...)]` attributes, both by the general
 * attribute reader and by the shortcut `is_naked`. Tables of attribute source text drive the
 * tests: each row is parsed into a `Field`, whose `read` runs the general reader. The first two
 * tables pin down the values, messages and spans of that reader. The last one then uses it as the
 * reference for `is_naked`, so a shape added there needs no expected result.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "codegen/naked.hpp"
#include "core/from_meta/from_meta.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "tests/core_support.hpp"

namespace morvane::codegen {
namespace {

using core::from_meta::one_from_attrs;
using syntax::Span;

// `read` needs the first property. With the second, a missing attribute shows up below as an empty
// optional and not as a `Naked` that is false.
static_assert(core::from_meta::FromMeta<Naked>);
static_assert(!core::from_meta::HasDefaultValue<Naked>);

struct Field : test::Attributes {
  using Attributes::Attributes;
  diagnostics::Result<std::optional<Naked>> read() const {
    return one_from_attrs<Naked>("meta", attrs);
  }
};

// Since the flag starts out false, a true value in the next test can only come from the attribute.
TEST(Naked, DefaultIsKeyed) { EXPECT_FALSE(Naked{}.naked); }

TEST(Naked, ReadsTheFlag) {
  struct Case {
    std::string_view attrs;
    std::optional<bool> naked;  // none: no value read
  };
  const Case cases[] = {
      {.attrs = "#[meta(naked)]", .naked = true},
      {.attrs = "", .naked = std::nullopt},
      {.attrs = "#[other(naked)]", .naked = std::nullopt},
      {.attrs = "#[doc = \"x\"] #[meta(naked)] #[other]", .naked = true},
      // Only the first item is looked at.
      {.attrs = "#[meta(naked, other)]", .naked = true},
      {.attrs = "#[meta(naked, 5, x(1))]", .naked = true},
      {.attrs = "#[meta(naked,)]", .naked = true},
  };
  for (const Case& c : cases) {
    Field field(c.attrs);
    auto naked = field.read();
    ASSERT_TRUE(naked.has_value()) << c.attrs << ": " << naked.error().message();
    // Two layers are checked before the value is used: the result must not be an error, and the
    // optional inside must be filled exactly when the row expects it. The `ASSERT`s stop the test
    // before an empty one is dereferenced.
    ASSERT_EQ(naked->has_value(), c.naked.has_value()) << c.attrs;
    if (c.naked) {
      EXPECT_EQ((*naked)->naked, *c.naked) << c.attrs;
    }
  }
}

TEST(Naked, FailuresAndWhereTheyPoint) {
  struct Case {
    std::string_view attrs;
    std::string_view message;
    std::string_view at;
    // Counts from zero among the occurrences of `at`. In `#[meta(x)] #[other] #[meta]` the `#`
    // with `nth` 2 is the third attribute's, and the duplicate is what gets reported although `x`
    // alone would fail too.
    int nth = 0;
  };
  // A well-formed first item that is the wrong path is reported at `meta`. Something that can't be
  // read as a path is reported at the offending token, as with `5` or `[1]`.
  const Case cases[] = {
      {.attrs = "#[meta(naked)] #[meta(naked)]",
       .message = "duplicate invocation of `meta` attribute",
       .at = "#",
       .nth = 1},
      {.attrs = "#[meta(x)] #[other] #[meta]",
       .message = "duplicate invocation of `meta` attribute",
       .at = "#",
       .nth = 2},
      {.attrs = "#[meta]",
       .message = "expected list `#[meta(..)]`, found bare path \"meta\"",
       .at = "meta"},
      {.attrs = "#[meta = 1]",
       .message = "expected list `#[meta(..)]`, found integer literal \"meta\"",
       .at = "meta"},
      {.attrs = "#[meta()]", .message = "expected `naked`", .at = "meta"},
      {.attrs = "#[meta(other)]", .message = "expected `naked`", .at = "meta"},
      {.attrs = "#[meta(other, naked)]", .message = "expected `naked`", .at = "meta"},
      {.attrs = "#[meta(naked::x)]", .message = "expected `naked`", .at = "meta"},
      {.attrs = "#[meta(::naked)]", .message = "expected `naked`", .at = "meta"},
      {.attrs = "#[meta{other}]", .message = "expected `naked`", .at = "meta"},
      {.attrs = "#[meta(5)]", .message = "failed to parse path: expected identifier", .at = "5"},
      {.attrs = "#[meta(x(1))]", .message = "expected path, found list \"x\"", .at = "x"},
      {.attrs = "#[meta(naked[1])]", .message = "expected `,`", .at = "[1]"},
  };
  for (const Case& c : cases) {
    Field field(c.attrs);
    auto naked = field.read();
    ASSERT_FALSE(naked.has_value()) << c.attrs;
    EXPECT_EQ(naked.error().level(), diagnostics::Level::Error);
    EXPECT_EQ(naked.error().message(), c.message) << c.attrs;
    // Comparing the whole vector also demands that the error has exactly one span.
    EXPECT_EQ(naked.error().spans(), std::vector<Span>{field.at(c.at, c.nth)}) << c.attrs;
  }
}

// `is_naked` decides the common shapes itself; whatever the shape, it must say what the general
// read says, failure, message and span included.
TEST(Naked, IsNakedAgreesWithTheGeneralRead) {
  const std::string_view shapes[] = {
      "",
      "#[meta(naked)]",
      "#[meta(naked)] #[meta(naked)]",
      "#[doc = \"x\"] #[meta(naked)]",
      "#[meta(naked, other)]",
      "#[meta(other)]",
      "#[meta()]",
      "#[meta]",
      "#[meta = 1]",
      "#[meta[naked]]",
      "#[meta{naked}]",
      "#[meta(r#naked)]",
      "#[r#meta(naked)]",
      "#[::meta(naked)]",
      "#[other(naked)]",
      "#[meta(naked::x)]",
      "#[meta(naked[1])]",
  };
  for (std::string_view attrs : shapes) {
    Field field(attrs);
    auto general = field.read();
    auto fast = is_naked(field.attrs);
    ASSERT_EQ(fast.has_value(), general.has_value()) << attrs;
    if (general) {
      // No attribute and a false flag both count as false for `is_naked`. The `&&` keeps the empty
      // optional of the `""` row from being dereferenced.
      EXPECT_EQ(*fast, *general && (*general)->naked) << attrs;
    } else {
      EXPECT_EQ(fast.error().message(), general.error().message()) << attrs;
      EXPECT_EQ(fast.error().spans(), general.error().spans()) << attrs;
    }
  }
}

}  // namespace
}  // namespace morvane::codegen
