#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/from_meta/meta_item.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::core::from_meta {
namespace {

using syntax::Delimiter;
using syntax::Span;
using syntax::TokenStream;
using syntax::TokenTree;

// A snippet of source in the source map, so that every token has a span of its own.
struct Source {
  // Points at the entry held by the global source map, so at() searches the very text that was
  // lexed.
  const syntax::SourceFile* file;
  TokenStream tokens;

  // Uses EXPECT because a fatal assertion returns from its function and cannot be used in a
  // constructor.
  explicit Source(std::string_view text) : file(&syntax::SourceMap::global().add("t.rs", text)) {
    syntax::LexResult lexed = syntax::lex_file(*file);
    EXPECT_TRUE(lexed.has_value()) << text;
    // If lexing failed, the value must not be read; tokens stays empty and the failure is already
    // recorded.
    if (lexed) tokens = std::move(lexed).value();
  }
  // The span of the `nth` occurrence of `needle`.
  Span at(std::string_view needle, int nth = 0) const {
    // Occurrences count from zero: in `#[a] #[b]`, at("#", 1) searches again from offset 1 and
    // stops at offset 5. Only the start of the match goes into the span, so callers may lengthen
    // the needle, as in "l(" or "k =", to pick out one place.
    std::size_t pos = file->text().find(needle);
    while (nth-- > 0) pos = file->text().find(needle, pos + 1);
    EXPECT_NE(pos, std::string_view::npos) << needle;
    return file->span_at(pos);
  }
  std::vector<syntax::Attribute> attrs() const {
    syntax::ParseResult<std::vector<syntax::Attribute>> attrs =
        syntax::parse_outer_attributes(tokens);
    EXPECT_TRUE(attrs.has_value()) << (attrs ? "" : attrs.error().message());
    // On a parse error the result is an empty vector, so callers check the size before they use
    // front().
    return attrs ? std::move(attrs).value() : std::vector<syntax::Attribute>{};
  }
};

// The two strings run in parallel: index 0 is the pair `()`, 1 is `{}` and 2 is `[]`.
constexpr std::string_view kOpen = "({[", kClose = ")}]";  // in `Delimiter` order

// The tokens as text: a space between trees, none after a joint punctuation and none around
// `::`, so paths read as written.
std::string text(const TokenStream& tokens) {
  std::string out;
  // True when the next tree must follow without a space; it starts true so that the text has no
  // leading space.
  bool glue = true;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenTree& tree = tokens[i];
    // A `::` arrives as two `:` tokens, the first one joint. Both are consumed here, and the jump
    // past the spacing code below keeps `a::b` from becoming `a ::b`. The bound on i + 1 has to
    // come before the lookahead.
    if (tree.is_punct(':') && tree.punct()->is_joint() && i + 1 < tokens.size() &&
        tokens[i + 1].is_punct(':')) {
      out += "::";
      ++i;
      glue = true;
      continue;
    }
    if (!glue) out += ' ';
    glue = false;
    if (const syntax::Ident* ident = tree.ident()) {
      out += ident->to_string();
    } else if (const syntax::Literal* literal = tree.literal()) {
      out += literal->text();
    } else if (const syntax::Punct* punct = tree.punct()) {
      out += punct->as_char();
      // A joint punctuation is tied to its successor, so `==` stays together, whereas the minus in
      // `-1` is not joint and prints as `- 1`.
      glue = punct->is_joint();
    } else {
      // A tree that is no identifier, literal or punctuation is a group, so the pointer is not
      // checked.
      const syntax::Group& group = *tree.group();
      auto d = static_cast<std::size_t>(group.delimiter());
      // A none-delimited group has no brackets to print and no entry in the tables; only its
      // contents appear.
      if (d < 3) out += kOpen[d];
      out += text(group.stream());
      if (d < 3) out += kClose[d];
    }
  }
  return out;
}

std::string text(const syntax::Path& path) { return text(path.to_token_stream()); }

// The tree of an item in a compact form: a path as written, `{tokens}`, `key = {value}`, and
// a list as its path and delimited items, each followed by its stored `,`.
std::string shape(const MetaItem& item) {
  switch (item.kind()) {
    case MetaItem::Kind::Path:
      return text(*item.as_path());
    case MetaItem::Kind::Tokens:
      return "{" + text(*item.as_tokens()) + "}";
    case MetaItem::Kind::KeyValue: {
      const MetaItem::KeyValue& kv = *item.as_key_value();
      return text(kv.path) + " = {" + text(kv.value) + "}";
    }
    case MetaItem::Kind::List: {
      const MetaItem::List& list = *item.as_list();
      // Indexes the bracket tables without the check that text() makes, so a list must have one of
      // the three real delimiters.
      auto d = static_cast<std::size_t>(list.delimiter);
      std::string out = text(list.path);
      out += kOpen[d];
      for (std::size_t i = 0; i < list.items.size(); ++i) {
        if (i) out += ' ';
        out += shape(list.items[i].item);
        // The comma belongs to the item before it, so `a,,b` is three items: `a` with a comma, an
        // empty one with a comma, and `b` without. It renders as `a, {}, b`.
        if (list.items[i].comma) out += ',';
      }
      out += kClose[d];
      return out;
    }
  }
  // Each of the four kinds returns above; this text equals no expected shape.
  return "?";
}

// Token for token: kind, text, spacing, delimiter and every span.
testing::AssertionResult same_tokens(const TokenStream& a, const TokenStream& b,
                                     std::string where = "") {
  // Equal sizes are settled first because the loop indexes both streams with the same i.
  if (a.size() != b.size())
    return testing::AssertionFailure() << where << "sizes differ: " << a.size() << " vs "
                                       << b.size() << " (" << text(a) << " | " << text(b) << ")";
  for (std::size_t i = 0; i < a.size(); ++i) {
    const TokenTree &x = a[i], &y = b[i];
    // The position grows with the recursion, so "[1][0]" means the first token inside the second
    // tree.
    std::string at = where + "[" + std::to_string(i) + "]";
    // The kinds must agree before anything else is compared: the branches below test only x and
    // dereference the matching accessor of y.
    if (x.kind() != y.kind() || x.span() != y.span())
      return testing::AssertionFailure() << at << " kind or span differs";
    if (const syntax::Group* g = x.group()) {
      const syntax::Group* h = y.group();
      // A group has spans for its opening and closing delimiters besides the span compared above,
      // and printing must keep all three.
      if (g->delimiter() != h->delimiter() || g->span_open() != h->span_open() ||
          g->span_close() != h->span_close())
        return testing::AssertionFailure() << at << " group differs";
      // The first difference found inside a group ends the whole comparison.
      if (auto r = same_tokens(g->stream(), h->stream(), at); !r) return r;
    } else if (const syntax::Punct* p = x.punct()) {
      if (p->as_char() != y.punct()->as_char() || p->spacing() != y.punct()->spacing())
        return testing::AssertionFailure() << at << " punct differs";
    } else if (const syntax::Ident* id = x.ident()) {
      if (!(*id == *y.ident())) return testing::AssertionFailure() << at << " ident differs";
    } else if (x.literal()->text() != y.literal()->text()) {
      return testing::AssertionFailure() << at << " literal differs";
    }
  }
  return testing::AssertionSuccess();
}

// The item of the one attribute in `src`.
syntax::ParseResult<MetaItem> convert(const Source& src) {
  std::vector<syntax::Attribute> attrs = src.attrs();
  EXPECT_EQ(attrs.size(), 1u);
  // EXPECT_EQ does not leave the function, so an empty vector has to be caught before front(). The
  // error returned makes the caller's own check fail too.
  if (attrs.empty()) return unexpected(syntax::Error(Span::call_site(), "no attribute"));
  return MetaItem::try_from(attrs.front().meta);
}

// For tests that need no positions: src is gone on return, and with it the means to look up spans.
MetaItem item_of(std::string_view attr) {
  Source src(attr);
  syntax::ParseResult<MetaItem> item = convert(src);
  EXPECT_TRUE(item.has_value()) << attr << ": " << (item ? "" : item.error().message());
  return item ? std::move(item).value() : MetaItem(TokenStream{});
}

// ---- reading and printing ----------------------------------------------------------------

TEST(MetaItemTryFrom, ReadsEveryShapeAndPrintsItBack) {
  struct Case {
    std::string_view attr;
    std::string_view shape;
  };
  // Some rules the rows fix: `()` holds no items, a trailing comma adds none, two commas in a row
  // enclose an empty item, and `a =` has an empty value. Commas inside a bracketed value, as in `a
  // = (1, 2)`, do not split the list.
  const Case cases[] = {
      {.attr = "#[attr]", .shape = "attr"},
      {.attr = "#[a::b::c]", .shape = "a::b::c"},
      {.attr = "#[::a::b]", .shape = "::a::b"},
      {.attr = "#[attr()]", .shape = "attr()"},
      {.attr = "#[attr(a,)]", .shape = "attr(a,)"},
      {.attr = "#[attr(a, b)]", .shape = "attr(a, b)"},
      {.attr = "#[attr(a,,b)]", .shape = "attr(a, {}, b)"},
      {.attr = "#[attr(,)]", .shape = "attr({},)"},
      {.attr = "#[attr(a = 1, 2)]", .shape = "attr(a = {1}, {2})"},
      {.attr = "#[attr(a =, b = )]", .shape = "attr(a = {}, b = {})"},
      {.attr = "#[attr(x(1))]", .shape = "attr(x({1}))"},
      {.attr = "#[attr(x(y(z = 1), w), v,)]", .shape = "attr(x(y(z = {1}), w), v,)"},
      {.attr = "#[attr(true, false, -1, 1 2)]", .shape = "attr({true}, {false}, {- 1}, {1 2})"},
      {.attr = "#[attr(\"x\", 'c', b\"y\", 1.5)]",
       .shape = "attr({\"x\"}, {'c'}, {b\"y\"}, {1.5})"},
      {.attr = "#[attr(self, crate::x, Self, super::y)]",
       .shape = "attr(self, crate::x, Self, super::y)"},
      {.attr = "#[attr(r#type = 1)]", .shape = "attr(r#type = {1})"},
      // Keywords are keys, names and path segments; `true` and `false` stay values.
      {.attr = "#[attr(type = 1, fn, match(x), async::await = 2, ::impl)]",
       .shape = "attr(type = {1}, fn, match(x), async::await = {2}, ::impl)"},
      {.attr = "#[attr(true = 1, false(x))]", .shape = "attr({true = 1}, {false (x)})"},
      {.attr = "#[attr(a = (1, 2), b = [x, y], c = f(1, 2))]",
       .shape = "attr(a = {(1 , 2)}, b = {[x , y]}, c = {f (1 , 2)})"},
      {.attr = "#[attr(a = b::c, d = 1 + 2)]", .shape = "attr(a = {b::c}, d = {1 + 2})"},
      // A path cut short is read as tokens, all of them.
      {.attr = "#[attr(a::\"x\", b)]", .shape = "attr({a::\"x\"}, b)"},
      {.attr = "#[attr{a, b = 1}]", .shape = "attr{a, b = {1}}"},
      {.attr = "#[attr[a(b)]]", .shape = "attr[a(b)]"},
      {.attr = "#[attr = \"x\"]", .shape = "attr = {\"x\"}"},
      {.attr = "#[attr = 1 + f(2, 3)]", .shape = "attr = {1 + f (2 , 3)}"},
  };
  for (const Case& c : cases) {
    Source src(c.attr);
    // The attribute is kept, rather than going through convert, because its own tokens are the
    // reference for the printed item below.
    std::vector<syntax::Attribute> attrs = src.attrs();
    ASSERT_EQ(attrs.size(), 1u) << c.attr;
    syntax::ParseResult<MetaItem> item = MetaItem::try_from(attrs.front().meta);
    // The message operands are evaluated only when the assertion fails, which is when error() may
    // be read.
    ASSERT_TRUE(item.has_value()) << c.attr << ": " << item.error().message();
    EXPECT_EQ(shape(*item), c.shape) << c.attr;
    // Printing gives back the attribute's argument, token for token and span for span.
    TokenStream written;
    attrs.front().meta.to_tokens(written);
    // The shape alone could match while a span or a comma was lost, so the item is also compared
    // as a stream of tokens.
    EXPECT_TRUE(same_tokens(item->to_token_stream(), written)) << c.attr;
  }
}

TEST(MetaItemTryFrom, ReportsTheSyntaxErrorAtItsToken) {
  struct Case {
    std::string_view attr;
    std::string_view message;
    std::string_view at;  // the text at the error's span
  };
  // The error is expected at the innermost place that went wrong: in `a(b(c d))` it is the `d`,
  // not one of the lists around it.
  const Case cases[] = {
      // Only parentheses make a nested list; the group is left where a `,` is expected.
      {.attr = "#[attr(x[1])]", .message = "expected `,`", .at = "[1]"},
      {.attr = "#[attr(x{1})]", .message = "expected `,`", .at = "{1}"},
      {.attr = "#[attr(a(b c))]", .message = "expected `,`", .at = "c))"},
      {.attr = "#[attr(a(b(c d)), e)]", .message = "expected `,`", .at = "d)"},
      // A value that prints with a top-level comma.
      {.attr = "#[attr = |a, b| a]", .message = "unexpected token", .at = ", b|"},
  };
  for (const Case& c : cases) {
    // Both the error's span and the expected one must come from one registered source, so src is
    // kept and item_of is not used.
    Source src(c.attr);
    syntax::ParseResult<MetaItem> item = convert(src);
    // Dereferencing item in the message is valid, since the message is built only when it does
    // hold a value.
    ASSERT_FALSE(item.has_value()) << c.attr << " read as " << shape(*item);
    EXPECT_EQ(item.error().message(), c.message) << c.attr;
    EXPECT_EQ(item.error().span(), src.at(c.at)) << c.attr;
  }
}

TEST(MetaItemParse, StopsBeforeTheCommaThatEndsTheItem) {
  Source src("a = 1 + 2, b(c,), \"x\"");
  // Declared before the stream that reads from it, and therefore destroyed after it.
  syntax::TokenBuffer buffer(src.tokens);
  syntax::ParseStream input(buffer);
  syntax::ParseResult<MetaItem> first = MetaItem::parse(input);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(shape(*first), "a = {1 + 2}");
  // The comma is left unread: the caller decides whether it separates two items.
  EXPECT_TRUE(input.peek_punct(','));

  // Starts over from the first token, as the stream above already stands at a comma.
  syntax::TokenBuffer all(src.tokens);
  syntax::ParseStream whole(all);
  auto items = MetaItem::parse_sequence(whole);
  ASSERT_TRUE(items.has_value());
  // The comma in `b(c,)` belongs to the nested list, so only the two outer commas separate items.
  // The last item, "x", has none after it.
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ(shape((*items)[1].item), "b(c,)");
  EXPECT_TRUE((*items)[1].comma);
  EXPECT_FALSE((*items)[2].comma);
  EXPECT_TRUE(whole.is_empty());
}

TEST(MetaItemParse, FromTokensTakesExactlyOneItem) {
  // The temporary Source ends with this statement while the item is used after it, so the item may
  // not depend on that object.
  auto item = MetaItem::from_tokens(Source("attr(a, b = 2)").tokens);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(shape(*item), "attr(a, b = {2})");

  Source two("a, b");
  auto rest = MetaItem::from_tokens(two.tokens);
  ASSERT_FALSE(rest.has_value());
  EXPECT_EQ(rest.error().message(), "unexpected token");
  // `a` is a complete item, so what is left over starts at the comma and is reported there.
  EXPECT_EQ(rest.error().span(), two.at(","));
}

TEST(MetaItemParse, FromAttributeTokens) {
  auto item = MetaItem::from_attribute_tokens(Source("#[attr{a = 1}]").tokens);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(shape(*item), "attr{a = {1}}");

  // Without the surrounding `#[..]` the tokens are an item but not an attribute.
  EXPECT_FALSE(MetaItem::from_attribute_tokens(Source("attr(a)").tokens).has_value());
  Source two("#[a] #[b]");
  auto second = MetaItem::from_attribute_tokens(two.tokens);
  ASSERT_FALSE(second.has_value());
  // Exactly one attribute is accepted; the error points at the `#` that begins the second.
  EXPECT_EQ(second.error().span(), two.at("#", 1));
}

TEST(MetaItemParse, DeepNestingIsAnErrorNotACrash) {
  std::string attr = "#[attr(";
  for (int i = 0; i < 100'000; ++i) attr += "a(";
  // Closes every `a(` and then the outer list, so the depth is the only thing wrong with the
  // input.
  attr += std::string(100'000, ')') + ")]";
  Source src(attr);
  // Source and attrs() expect lexing and attribute parsing to succeed even at this depth, so the
  // limit has to be reported by try_from. Without a limit, descending one call per level could
  // exhaust the stack.
  syntax::ParseResult<MetaItem> item = convert(src);
  ASSERT_FALSE(item.has_value());
  EXPECT_EQ(item.error().message(), "nesting is too deep");
}

// ---- accessors ---------------------------------------------------------------------------

TEST(MetaItemAccessors, ByKind) {
  struct Case {
    std::string_view attr;  // the first item of the list is looked at
    const char* attr_path;  // null: none
    // The last segment of attr_path, `c` for `a::b::c`; it is compared only in rows that have an
    // attr_path.
    const char* name;
    // The item's own tokens or the value after `=`; null for a path and for a list.
    const char* tokens;
    // True for a path or plain tokens standing alone, false once there is a key or a list.
    bool bare;
  };
  const Case cases[] = {
      {.attr = "#[x(a::b::c)]",
       .attr_path = "a::b::c",
       .name = "c",
       .tokens = nullptr,
       .bare = true},
      {.attr = "#[x(\"s\")]",
       .attr_path = nullptr,
       .name = nullptr,
       .tokens = "\"s\"",
       .bare = true},
      {.attr = "#[x()]", .attr_path = nullptr, .name = nullptr, .tokens = nullptr, .bare = false},
      {.attr = "#[x(k::v = 1 2)]",
       .attr_path = "k::v",
       .name = "v",
       .tokens = "1 2",
       .bare = false},
      {.attr = "#[x(l(m))]", .attr_path = "l", .name = "l", .tokens = nullptr, .bare = false},
  };
  for (const Case& c : cases) {
    MetaItem outer = item_of(c.attr);
    ASSERT_NE(outer.as_list(), nullptr) << c.attr;
    // `#[x()]` stands for the list itself, whose path is `x`.
    bool whole = outer.as_list()->items.empty();
    // Binds to outer or to an item inside it without a copy, so outer must outlive the reference.
    // front() is reached only when the list has items.
    const MetaItem& item = whole ? outer : outer.as_list()->items.front().item;
    // This row is checked against fixed values and leaves before the table's columns, whose nulls
    // do not describe the list itself.
    if (whole) {
      EXPECT_EQ(text(*item.attr_path()), "x");
      EXPECT_EQ(item.name()->text(), "x");
      EXPECT_EQ(item.tokens(), nullptr);
      EXPECT_FALSE(item.is_bare());
      continue;
    }
    if (c.attr_path) {
      ASSERT_NE(item.attr_path(), nullptr) << c.attr;
      EXPECT_EQ(text(*item.attr_path()), c.attr_path) << c.attr;
      EXPECT_EQ(item.name()->text(), c.name) << c.attr;
    } else {
      EXPECT_EQ(item.attr_path(), nullptr) << c.attr;
      EXPECT_EQ(item.name(), nullptr) << c.attr;
    }
    if (c.tokens) {
      ASSERT_NE(item.tokens(), nullptr) << c.attr;
      EXPECT_EQ(text(*item.tokens()), c.tokens) << c.attr;
    } else {
      EXPECT_EQ(item.tokens(), nullptr) << c.attr;
    }
    EXPECT_EQ(item.is_bare(), c.bare) << c.attr;
  }
}

TEST(MetaItemAccessors, SpanIsTheFirstTokensOrTheCallSite) {
  Source src("#[attr(::a::b, 7 8, k = 1, l(m), , n)]");
  auto item = convert(src);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->span(), src.at("attr"));
  const auto& items = item->as_list()->items;
  // The gap between the two commas counts as an item, which makes six.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].item.span(), src.at("::a"));
  EXPECT_EQ(items[1].item.span(), src.at("7"));
  EXPECT_EQ(items[2].item.span(), src.at("k ="));
  EXPECT_EQ(items[3].item.span(), src.at("l("));
  // The empty item has no token to point at, so its span is the call site.
  EXPECT_EQ(items[4].item.span(), Span::call_site());
  EXPECT_EQ(items[5].item.span(), src.at("n)"));
}

TEST(MetaItemAccessors, ListIteratesItemsInOrder) {
  MetaItem item = item_of("#[attr(a, b = 1, c(d),)]");
  auto list = item.list();
  ASSERT_TRUE(list.has_value());
  std::vector<std::string> seen;
  // Iterating yields the items themselves, without the comma flags that as_list()->items carries;
  // the trailing comma adds no fourth item.
  for (const MetaItem& nested : *list) seen.push_back(shape(nested));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b = {1}", "c(d)"}));
}

// ---- descriptions and messages -----------------------------------------------------------

TEST(MetaItemDescription, FollowsTheValueThenTheKind) {
  struct Case {
    std::string_view item;  // one item of a list
    std::string_view description;
  };
  // A value that is one expression is described by what it is, with or without a key. When it is
  // not, as with `1 2`, the description falls back to the item's kind: "tokens" alone, "key/value
  // pair" after a key. A path without a key counts as a path, not as an expression.
  const Case cases[] = {
      {.item = "\"x\"", .description = "string literal"},
      {.item = "r#\"x\"#", .description = "string literal"},
      {.item = "b\"x\"", .description = "byte string literal"},
      {.item = "b'x'", .description = "byte literal"},
      {.item = "'c'", .description = "character literal"},
      {.item = "7", .description = "integer literal"},
      {.item = "7u8", .description = "integer literal"},
      {.item = "1.5", .description = "float literal"},
      {.item = "true", .description = "boolean literal"},
      {.item = "false", .description = "boolean literal"},
      {.item = "c\"x\"", .description = "unknown literal"},
      // A suffix the compiler rejects leaves the literal unclassified.
      {.item = "1u7", .description = "literal"},
      {.item = "\"s\"x", .description = "literal"},
      {.item = "-1", .description = "non-literal expression"},
      {.item = "1 + 2", .description = "non-literal expression"},
      {.item = "(1)", .description = "non-literal expression"},
      {.item = "1 2", .description = "tokens"},
      {.item = "", .description = "tokens"},
      {.item = "a", .description = "path"},
      {.item = "a::b", .description = "path"},
      {.item = "a(b)", .description = "list"},
      {.item = "k = \"x\"", .description = "string literal"},
      {.item = "k = 2", .description = "integer literal"},
      {.item = "k = a::b", .description = "non-literal expression"},
      {.item = "k = f(1)", .description = "non-literal expression"},
      {.item = "k = ", .description = "key/value pair"},
      {.item = "k = 1 2", .description = "key/value pair"},
  };
  for (const Case& c : cases) {
    // The added comma lets the row without any text through: `attr(,)` holds one empty item, while
    // `attr()` would hold none.
    std::string attr = "#[attr(" + std::string(c.item) + ",)]";
    MetaItem item = item_of(attr);
    ASSERT_NE(item.as_list(), nullptr) << attr;
    ASSERT_EQ(item.as_list()->items.size(), 1u) << attr;
    EXPECT_EQ(item.as_list()->items.front().item.description(), c.description) << attr;
  }
  // The same descriptions hold for a whole attribute argument, not only for items in a list.
  EXPECT_EQ(item_of("#[attr = \"x\"]").description(), "string literal");
  EXPECT_EQ(item_of("#[attr]").description(), "path");
  EXPECT_EQ(item_of("#[attr()]").description(), "list");
  // A literal handed on by `macro_rules!` sits in a none-delimited group.
  using syntax::Delimiter, syntax::Group, syntax::Literal;
  MetaItem passed_on(
      syntax::TokenStream{Group(Delimiter::None, syntax::TokenStream{Literal::string("x")})});
  EXPECT_EQ(passed_on.description(), "string literal");
}

TEST(MetaItemExpected, NamesWhatWasWantedAndWhatWasFound) {
  struct Case {
    std::string_view item;
    std::string_view what;
    std::string_view message;
  };
  // The message is put together from the wanted text, "bare" if the item has neither key nor list,
  // its description, and its name in quotes if it has one. So `a::b` ends in "b", the last
  // segment, and `1 2` ends after "tokens".
  const Case cases[] = {
      {.item = "naked",
       .what = "string literal",
       .message = "expected string literal, found bare path \"naked\""},
      {.item = "a::b", .what = "x", .message = "expected x, found bare path \"b\""},
      {.item = "\"x\"", .what = "path", .message = "expected path, found bare string literal"},
      {.item = "1 2", .what = "path", .message = "expected path, found bare tokens"},
      {.item = "size = 4",
       .what = "flag",
       .message = "expected flag, found integer literal \"size\""},
      {.item = "k = 1 2", .what = "flag", .message = "expected flag, found key/value pair \"k\""},
      {.item = "l(m)", .what = "flag", .message = "expected flag, found list \"l\""},
      {.item = "r#type", .what = "flag", .message = "expected flag, found bare path \"r#type\""},
  };
  for (const Case& c : cases) {
    Source src("#[attr(" + std::string(c.item) + ")]");
    auto outer = convert(src);
    ASSERT_TRUE(outer.has_value()) << c.item;
    const MetaItem& item = outer->as_list()->items.front().item;
    diagnostics::Diagnostic d = item.expected(c.what);
    EXPECT_EQ(d.level(), diagnostics::Level::Error);
    EXPECT_EQ(d.message(), c.message) << c.item;
    // There is a single span, that of the item's first token, even when the item is longer.
    EXPECT_EQ(d.spans(), std::vector<Span>{item.span()}) << c.item;
    EXPECT_TRUE(d.children().empty());
  }
}

TEST(MetaItemList, NamesTheListThatWasExpected) {
  struct Case {
    std::string_view attr;
    bool first;  // look at the list's first item, not the whole item
    std::string_view message;
  };
  // The list in the message is named after the last segment of the item's path, so `a::b` asks for
  // `#[b(..)]`. The literal has no name of its own, and its message says `attr`.
  const Case cases[] = {
      {.attr = "#[attr(size = 4)]",
       .first = true,
       .message = "expected list `#[size(..)]`, found integer literal \"size\""},
      {.attr = "#[attr(\"x\")]",
       .first = true,
       .message = "expected list `#[attr(..)]`, found bare string literal"},
      {.attr = "#[attr(a::b)]",
       .first = true,
       .message = "expected list `#[b(..)]`, found bare path \"b\""},
      {.attr = "#[meta]",
       .first = false,
       .message = "expected list `#[meta(..)]`, found bare path \"meta\""},
      {.attr = "#[meta = 1]",
       .first = false,
       .message = "expected list `#[meta(..)]`, found integer literal \"meta\""},
  };
  for (const Case& c : cases) {
    MetaItem outer = item_of(c.attr);
    // front() below is reached through as_list(), so a null must end the test here; whole-item
    // rows are not lists and skip the check.
    if (c.first) {
      ASSERT_NE(outer.as_list(), nullptr) << c.attr;
    }
    const MetaItem& item = c.first ? outer.as_list()->items.front().item : outer;
    auto list = item.list();
    ASSERT_FALSE(list.has_value()) << c.attr;
    EXPECT_EQ(list.error().message(), c.message) << c.attr;
    EXPECT_EQ(list.error().spans(), std::vector<Span>{item.span()}) << c.attr;
  }
}

TEST(MetaItemPath, OfEachKind) {
  Source src("#[attr(a::b, k = other::path, \"x\", k = \"y\", l(m), k =, ::c)]");
  auto outer = convert(src);
  ASSERT_TRUE(outer.has_value());
  const auto& items = outer->as_list()->items;
  // The trailing `k =` with nothing before its comma still counts as an item with an empty value,
  // so `::c` has index 6.
  ASSERT_EQ(items.size(), 7u);

  auto path = items[0].item.path();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(text(*path), "a::b");
  // For a key/value the path is read from the value and the key plays no part: the result is
  // `other::path`, not `k`.
  path = items[1].item.path();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(text(*path), "other::path");
  path = items[6].item.path();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(text(*path), "::c");

  // A literal is no path: the parser's message at the literal.
  path = items[2].item.path();
  ASSERT_FALSE(path.has_value());
  EXPECT_EQ(path.error().message(), "failed to parse path: expected identifier");
  EXPECT_EQ(path.error().spans(), std::vector<Span>{src.at("\"x\"")});
  path = items[3].item.path();
  ASSERT_FALSE(path.has_value());
  EXPECT_EQ(path.error().message(), "failed to parse path: expected identifier");
  EXPECT_EQ(path.error().spans(), std::vector<Span>{src.at("\"y\"")});

  // A list has no value to parse, so the refusal is the message of expected(), placed at the
  // list's name.
  path = items[4].item.path();
  ASSERT_FALSE(path.has_value());
  EXPECT_EQ(path.error().message(), "expected path, found list \"l\"");
  EXPECT_EQ(path.error().spans(), std::vector<Span>{src.at("l(")});

  // Here there is a value but it is empty, so the parser runs and reports the end of its input.
  path = items[5].item.path();
  ASSERT_FALSE(path.has_value());
  EXPECT_EQ(path.error().message(),
            "failed to parse path: unexpected end of input, expected identifier");
}

// A value is read as a path whole, or refused where it stops being one: never cut short.
TEST(MetaItemPath, ReadsTheWholeValueOrRefusesIt) {
  struct Case {
    const char* attr;
    const char* message;
    const char* at;
  };
  const Case cases[] = {
      {"#[attr(k = x<T>)]", "failed to parse path: unexpected token", "<"},
      {"#[attr(k = x())]", "failed to parse path: unexpected token", "()"},
      {"#[attr(k = x::<u8>)]", "failed to parse path: expected identifier", "<"},
      {"#[attr(k = std::vec::Vec<u8>)]", "failed to parse path: unexpected token", "<"},
  };
  for (const Case& c : cases) {
    Source src(c.attr);
    auto outer = convert(src);
    ASSERT_TRUE(outer.has_value()) << c.attr;
    auto path = outer->as_list()->items[0].item.path();
    ASSERT_FALSE(path.has_value()) << c.attr;
    EXPECT_EQ(path.error().message(), c.message) << c.attr;
    EXPECT_EQ(path.error().spans(), std::vector<Span>{src.at(c.at)}) << c.attr;
  }
}

// An element of a list of values that carries a key: the error is at the key, naming it.
TEST(MetaItemUnexpectedKey, NamesTheKeyAtIt) {
  Source src("#[attr(a, b::k = 1)]");
  auto outer = convert(src);
  ASSERT_TRUE(outer.has_value());
  diagnostics::Diagnostic error = outer->as_list()->items[1].item.unexpected_key();
  EXPECT_EQ(error.message(), "unexpected key `k` in a list of values");
  EXPECT_EQ(error.spans(), std::vector<Span>{src.at("b::")});
}

// A fragment that a `macro_rules!` macro passes on arrives in a none-delimited group; as a
// value it is what the group holds.
TEST(MetaItemValue, SeesThroughNoneDelimitedGroups) {
  Source src("a::b 7");
  const TokenStream& t = src.tokens;
  // The source lexes to `a`, `:`, `:`, `b` and `7`, so the first four trees are the path and t[4]
  // is the number.
  TokenStream path{t[0], t[1], t[2], t[3]};
  TokenStream wrapped{syntax::Group(Delimiter::None, path, src.at("a"))};
  // Two layers, so that removing only the outermost group would not be enough.
  TokenStream twice{syntax::Group(Delimiter::None, wrapped, src.at("a"))};
  MetaItem item(twice);
  ASSERT_NE(item.value(), nullptr);
  EXPECT_EQ(text(*item.value()), "a::b");
  // The item itself keeps its groups, so it prints back as it was.
  EXPECT_TRUE(same_tokens(item.to_token_stream(), twice));
  auto read = item.path();
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(text(*read), "a::b");
  EXPECT_EQ(read->span(), src.at("a"));
  // A group beside other tokens is part of the value.
  TokenStream beside{syntax::Group(Delimiter::None, path, src.at("a")), t[4]};
  // The group is not alone here, so it stays closed and the value has two trees: the group and
  // `7`.
  EXPECT_EQ(MetaItem(beside).value()->size(), 2u);
  // A path item has no value, which is a null pointer rather than an empty stream.
  EXPECT_EQ(MetaItem(syntax::Path::from_ident(*t[0].ident())).value(), nullptr);
}

TEST(MetaItemParseValue, NamesTheExpectation) {
  MetaItem outer = item_of("#[attr(k = 1, j)]");
  ASSERT_NE(outer.as_list(), nullptr);
  ASSERT_EQ(outer.as_list()->items.size(), 2u);
  const MetaItem& k = outer.as_list()->items[0].item;
  auto value = k.parse_value("type path");
  ASSERT_FALSE(value.has_value());
  // The caller's text names what was being parsed; the parser's own reason follows it.
  EXPECT_EQ(value.error().message(), "failed to parse type path: expected identifier");
  const MetaItem& j = outer.as_list()->items[1].item;
  // `j` would be a valid path, but parse_value reads only a value, and a bare path has none. That
  // gives the message of expected(), where path() would have returned the path.
  value = j.parse_value("type path");
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error().message(), "expected type path, found bare path \"j\"");
}

}  // namespace
}  // namespace morvane::core::from_meta
