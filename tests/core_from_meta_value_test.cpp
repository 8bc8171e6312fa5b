/*
 * Checks the conversions that turn the value of one attribute into a string, bool, char, integer
 * or float. Each test builds a MetaItem, by parsing an attribute or by hand from tokens, and gives
 * it to convert, which runs the conversion chosen by Type and folds value or error into one
 * string. That string holds the error's offset, so one comparison covers both message and
 * position. Offsets count from the start of the Source snippet, so an item must be converted with
 * the Source that its spans came from.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/from_meta/value.hpp"
#include "core_support.hpp"

namespace morvane::core::from_meta {
namespace {

using syntax::Delimiter;
using syntax::Span;
using syntax::TokenStream;

// Chooses the conversion and, for numbers, the width and sign. A new enumerator needs its own case
// in convert; without one the answer is "?", which matches no expected text.
enum class Type { String, Bool, Char, U8, U32, U128, I8, I32, F32, F64 };

// The conversion's answer as text: `Ok(VALUE)` or `Err(MESSAGE @OFFSET)`, the offset being
// where the error points in the snippet.
std::string convert(const test::Source& src, const MetaItem& item, Type type) {
  // Takes the first span of an error, so a conversion that fails must give at least one. For #[a =
  // 1] read as a string that span is the 1, six characters in, which prints as @6.
  auto shown = [&](auto result, auto&& value_text) -> std::string {
    if (result) return "Ok(" + value_text(*result) + ")";
    const diagnostics::Diagnostic& d = result.error();
    return "Err(" + d.message() + " " + src.where(d.spans().front()) + ")";
  };
  // Integers and floats come back as text, so a 128-bit value is compared digit for digit without
  // a C++ type that could hold it.
  auto as_is = [](const std::string& s) { return s; };
  switch (type) {
    case Type::String:
      return shown(string_value(item), as_is);
    case Type::Bool:
      return shown(bool_value(item), [](bool b) { return std::string(b ? "true" : "false"); });
    case Type::Char:
      // Printed as the decimal code point, so 'x' reads 120 in the tables.
      return shown(char_value(item), [](char32_t c) { return std::to_string(c); });
    case Type::U8:
      // The braces hold signedness, width in bits and the type name that the error messages quote.
      return shown(integer_value(item, {false, 8, "u8"}), as_is);
    case Type::U32:
      return shown(integer_value(item, {false, 32, "u32"}), as_is);
    case Type::U128:
      return shown(integer_value(item, {false, 128, "u128"}), as_is);
    case Type::I8:
      return shown(integer_value(item, {true, 8, "i8"}), as_is);
    case Type::I32:
      return shown(integer_value(item, {true, 32, "i32"}), as_is);
    case Type::F32:
      return shown(float_value(item, {true, 32, "f32"}), as_is);
    case Type::F64:
      return shown(float_value(item, {true, 64, "f64"}), as_is);
  }
  return "?";
}

// The item of the one attribute in `src`.
MetaItem item_of(const test::Source& src) {
  syntax::ParseResult<std::vector<syntax::Attribute>> attrs =
      syntax::parse_outer_attributes(src.tokens());
  EXPECT_TRUE(attrs && attrs->size() == 1);
  syntax::ParseResult<MetaItem> item = MetaItem::try_from(attrs->front().meta);
  EXPECT_TRUE(item.has_value());
  // The failed parse is already recorded by the EXPECT above. ASSERT cannot be used in a function
  // that returns a value, so an empty item stands in.
  return item ? std::move(item).value() : MetaItem(TokenStream{});
}

TEST(Values, ConvertOrSayWhatWasExpectedAtTheValue) {
  struct Case {
    std::string_view attr;
    Type type;
    std::string want;
  };
  // Integer rows sit on the edges of a range: 255 is the last u8, -128 the last i8 downwards, and
  // 4294967296 is 2^32, one past u32. Offsets tell key from value: in #[rank = 1.5] the key is at
  // 2 and the value at 9, while #[rank] has no value and so reports 2.
  const Case cases[] = {
      {"#[a = \"x\\ty\"]", Type::String, "Ok(x\ty)"},
      {"#[a = 1]", Type::String, "Err(expected string literal, found integer literal @6)"},
      {"#[a]", Type::String, "Err(expected string literal, found path `a` @2)"},
      {"#[a(x)]", Type::String, "Err(expected string literal, found list `a(..)` @2)"},
      {"#[format = fmt(a, b)]", Type::String, "Err(expected string literal, found expression @11)"},
      {"#[a = x::y]", Type::String, "Err(expected string literal, found path `x::y` @6)"},
      {"#[flag]", Type::Bool, "Ok(true)"},
      {"#[a = false]", Type::Bool, "Ok(false)"},
      {"#[a = 1]", Type::Bool, "Err(expected boolean literal, found integer literal @6)"},
      {"#[a = 'x']", Type::Char, "Ok(120)"},
      {"#[a = \"x\"]", Type::Char, "Err(expected character literal, found string literal @6)"},
      // Numbers: the type is named, and the error is at the value, not at the key.
      {"#[rank = \"high\"]", Type::U32,
       "Err(expected integer literal for `u32`, found string literal @9)"},
      {"#[rank = 4294967296]", Type::U32, "Err(integer literal out of range for `u32` @9)"},
      {"#[rank = -1]", Type::U32,
       "Err(expected integer literal for `u32`, found `-1`: `u32` cannot be negative @9)"},
      {"#[rank = 1.5]", Type::U32,
       "Err(expected integer literal for `u32`, found float literal @9)"},
      {"#[rank]", Type::U32, "Err(expected integer literal for `u32`, found path `rank` @2)"},
      {"#[a = 255]", Type::U8, "Ok(255)"},
      {"#[a = 5u16]", Type::U8, "Err(mismatched literal suffix: expected `u8`, found `u16` @6)"},
      {"#[a = -128]", Type::I8, "Ok(-128)"},
      {"#[a = -129]", Type::I8, "Err(integer literal out of range for `i8` @6)"},
      {"#[a = 340282366920938463463374607431768211455]", Type::U128,
       "Ok(340282366920938463463374607431768211455)"},
      // One past 128 bits is no integer literal to the syntax tree, but it is out of range.
      {"#[a = 340282366920938463463374607431768211456]", Type::U128,
       "Err(integer literal out of range for `u128` @6)"},
      {"#[a = 1.5]", Type::F32, "Ok(1.5)"},
      {"#[a = 1e40]", Type::F32, "Err(float literal out of range for `f32` @6)"},
      {"#[a = \"1\"]", Type::F64, "Err(expected float literal for `f64`, found string literal @6)"},
      // Too small for the type: zero, as the compiler rounds the literal; subnormals are kept.
      {"#[a = 1e-50]", Type::F32, "Ok(0)"},
      {"#[a = -1e-50]", Type::F32, "Ok(-0)"},
      {"#[a = 0.000000000000000000000000000000000000000000000000001]", Type::F32, "Ok(0)"},
      {"#[a = 1e-40]", Type::F32, "Ok(1e-40)"},
      {"#[a = 1e-400]", Type::F64, "Ok(0)"},
      {"#[a = 1e400]", Type::F64, "Err(float literal out of range for `f64` @6)"},
      {"#[a = 340282366920938463463374607431768211456]", Type::F64, "Ok(3.402823669209385e+38)"},
  };
  for (const Case& c : cases) {
    test::Source src(c.attr);
    EXPECT_EQ(convert(src, item_of(src), c.type), c.want) << c.attr;
  }
}

// A `macro_rules!` macro passes a fragment on in a none-delimited group (`$s:literal`,
// `$n:expr`): every conversion reads the literal it holds, positional or keyed.
TEST(Values, ReadThroughNoneDelimitedGroups) {
  // The tokens start at offsets 0, 6, 8, 10, 12, 17, 21 and 25. The expected errors below use 6,
  // the minus, and 25, the last string.
  test::Source src("\"GET\" - 3 7 true 'c' 2.5 \"x\"");
  const TokenStream& t = src.tokens();
  auto group = [&](TokenStream content) {
    // The span is read before content is moved into the group. The content must hold at least one
    // token.
    Span span = content[0].span();
    return TokenStream{syntax::Group(Delimiter::None, std::move(content), span)};
  };
  struct Case {
    MetaItem item;
    Type type;
    std::string want;
  };
  syntax::Punct eq('=', syntax::Spacing::Alone, Span::call_site());
  auto keyed = [&](TokenStream value) {
    return MetaItem(MetaItem::KeyValue{syntax::Path::make({"k"}), eq, std::move(value)});
  };
  std::vector<Case> cases;
  // Positional: the group itself is the whole item, with no key or equals sign before it.
  cases.push_back({MetaItem(group({t[0]})), Type::String, "Ok(GET)"});
  cases.push_back({MetaItem(group({t[1], t[2]})), Type::I32, "Ok(-3)"});
  cases.push_back({keyed(group({t[1], t[2]})), Type::I32, "Ok(-3)"});
  // Two groups around one literal, as when a fragment is passed through two macros.
  cases.push_back({keyed(group(group({t[3]}))), Type::U8, "Ok(7)"});
  // Here the minus stands outside and only the 7 is grouped. Indexing with [0] takes the group
  // token out of its stream so that it can follow the minus.
  cases.push_back({keyed({t[1], group({t[3]})[0]}), Type::I32, "Ok(-7)"});
  cases.push_back({keyed(group({t[4]})), Type::Bool, "Ok(true)"});
  cases.push_back({keyed(group({t[5]})), Type::Char, "Ok(99)"});
  cases.push_back({keyed(group({t[6]})), Type::F64, "Ok(2.5)"});
  // The error points at what the group holds.
  cases.push_back({keyed(group({t[7]})), Type::U8,
                   "Err(expected integer literal for `u8`, found string literal @25)"});
  // The message joins sign and digits to -3, and the error points at the minus at 6, not at the 3
  // at 8.
  cases.push_back(
      {keyed(group({t[1], t[2]})), Type::U8,
       "Err(expected integer literal for `u8`, found `-3`: `u8` cannot be negative @6)"});
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(convert(src, cases[i].item, cases[i].type), cases[i].want) << "case " << i;
}

// A negative number the host made as one literal token (`Literal::i32_unsuffixed(-3)` writes
// `-3`) is negative, as `- 3` is; a `-` before it negates it again.
TEST(Values, NegativeLiteralsOfTheHost) {
  // Supplies a real minus token and, through x, a span at offset 2 for the literals made below.
  test::Source src("- x");
  syntax::Punct eq('=', syntax::Spacing::Alone, Span::call_site());
  auto keyed = [&](TokenStream value) {
    return MetaItem(MetaItem::KeyValue{syntax::Path::make({"k"}), eq, std::move(value)});
  };
  const Span at = src.tokens()[1].span();
  const syntax::Literal three = syntax::Literal::from_source("-3", at);
  const syntax::Literal half = syntax::Literal::from_source("-0.5", at);
  const syntax::Literal hex = syntax::Literal::from_source("-0x10", at);
  EXPECT_EQ(convert(src, keyed({three}), Type::I32), "Ok(-3)");
  // The separate minus meets a literal that already carries one, so the two signs cancel: -(-3) is
  // 3.
  EXPECT_EQ(convert(src, keyed({src.tokens()[0], three}), Type::I32), "Ok(3)");
  EXPECT_EQ(convert(src, keyed({three}), Type::U8),
            "Err(expected integer literal for `u8`, found `-3`: `u8` cannot be negative @2)");
  EXPECT_EQ(convert(src, keyed({half}), Type::F64), "Ok(-0.5)");
  EXPECT_EQ(convert(src, keyed({src.tokens()[0], half}), Type::F64), "Ok(0.5)");
  // A hexadecimal integer literal is accepted for a float too, and keeps its sign: -0x10 is -16.
  EXPECT_EQ(convert(src, keyed({hex}), Type::F32), "Ok(-16)");
}

}  // namespace
}  // namespace morvane::core::from_meta
