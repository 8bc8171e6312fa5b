// The item grammar: every form parses and prints back to the same tokens with the same spans,
// the parts that consumers read are where they should be, and malformed input gives the
// documented message at the right place.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "syntax/expr.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "tools/readable/dump.hpp"
#include "tools/readable/print.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::syntax {
namespace {

// Lexes `text` as a file of its own, so every token has a distinct position.
TokenStream lex(std::string_view text) {
  // The counter lives across calls, so the inputs become case1.rs, case2.rs and so on. Two streams
  // lexed in one test therefore belong to different files, even when their text is equal.
  static int n = 0;
  const SourceFile& file = SourceMap::global().add("case" + std::to_string(++n) + ".rs", text);
  LexResult tokens = lex_file(file);
  // This function returns a value, and ASSERT_TRUE works only in functions returning void, so a
  // lexing error is recorded with EXPECT. The caller then receives an empty stream and carries on,
  // and may fail a second time on it.
  EXPECT_TRUE(tokens) << text;
  return tokens ? *tokens : TokenStream();
}

// A fixed sequence of pseudo-random numbers (xorshift): each call gives one below `n`, the same
// on every run.
struct Shuffle {
  // The state must not start at zero, because shifts and exclusive-ors of zero stay zero and each
  // call would then return 0.
  std::uint64_t state;
  // `n` has to be at least 1, since it is the divisor, and the result lies between 0 and n - 1.
  // Each call advances the state, so adding or removing one call in a test changes all the inputs
  // generated after it.
  std::uint64_t operator()(std::uint64_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state % n;
  }
};

// A span that the source map cannot place gives the word `call_site`. The failure tables use that
// for errors at the very end of the input, where there is no token to point at.
std::string position(Span span) {
  auto loc = SourceMap::global().locate(span);
  if (!loc) return "call_site";
  return std::to_string(loc->line) + ":" + std::to_string(loc->column);
}

// The parse functions return different types, so a table cannot simply hold pointers to them. The
// tables store one of these values and parse_print chooses the function.
enum class Entry {
  DeriveInput,
  ItemImpl,
  Type,
  Generics,
  WherePredicates,
  Attributes,
  PathType,
  PathMod
};

// Parses `tokens` with `entry` and prints the result back; the error text on failure.
ParseResult<TokenStream> parse_print(Entry entry, const TokenStream& tokens) {
  // The lambda is generic because each parser returns its own result type. Its return type is
  // written out because it returns an error in one place and a stream in another, and both must
  // convert to the same ParseResult.
  auto printed = [](auto result) -> ParseResult<TokenStream> {
    // The error is moved on unchanged, so the tests can still check both its message and its span.
    if (!result) return unexpected(std::move(result).error());
    TokenStream out;
    using T = std::decay_t<decltype(*result)>;
    // `if constexpr` is needed here: a vector of attributes has no to_tokens member, so with a
    // plain `if` the last branch would not compile for it.
    if constexpr (std::is_same_v<T, std::vector<Attribute>>) {
      attrs_to_tokens(*result, out);
    } else if constexpr (std::is_same_v<T, Generics>) {
      result->to_tokens(out);
      // Generics::to_tokens writes the `<...>` list without the where clause, which in an item may
      // come much later, as in `struct S<T>(T) where T: Copy;`. Without this call `<T> where T:`
      // would print back as `<T>` and the round trip would fail.
      if (result->where_clause) result->where_clause->to_tokens(out);
    } else {
      result->to_tokens(out);
    }
    return out;
  };
  switch (entry) {
    case Entry::DeriveInput:
      return printed(parse_derive_input(tokens));
    case Entry::ItemImpl:
      return printed(parse_item_impl(tokens));
    case Entry::Type:
      return printed(parse_type(tokens));
    case Entry::Generics:
      return printed(parse_generics(tokens));
    case Entry::WherePredicates:
      return printed(parse_where_predicates(tokens));
    case Entry::Attributes:
      return printed(parse_outer_attributes(tokens));
    case Entry::PathType:
      // The two styles differ in generic arguments: the type style reads `a::b<T>::c` and `Fn(u8,
      // u16)`, while the mod style stops at the `<` of `a::b<T>`, which is then an unexpected
      // token.
      return printed(parse_path(tokens, PathStyle::Type));
    case Entry::PathMod:
      return printed(parse_path(tokens, PathStyle::Mod));
  }
  // Every enumerator returns inside the switch, so this line is reached only by a value outside
  // the enum. It would count as a successful parse of nothing.
  return TokenStream();
}

struct RoundTrip {
  Entry entry;
  std::string_view text;
};

// Every grammar form: parsing then printing gives back the same tokens, spacing, positions
// and group delimiter positions (the listing of `morvane lex` compares all of that).
TEST(Parse, EveryFormPrintsBackItsOwnTokens) {
  // Several rows hold forms that are easy to lose: a where predicate with no bounds (`T:`), a
  // trailing `+` in `T +`, an empty `<>` after `impl`, and trailing commas. `impl <T as X>::Y {}`
  // sits beside `impl<T> S<T>` because a `<` after `impl` may open either a qualified type or the
  // generics.
  const RoundTrip cases[] = {
      // derive inputs
      {Entry::DeriveInput, "struct S;"},
      {Entry::DeriveInput, "struct S {}"},
      {Entry::DeriveInput, "struct S();"},
      {Entry::DeriveInput, "pub struct S { pub x: u8, pub(crate) y: Vec<u8>, }"},
      {Entry::DeriveInput,
       "struct S(pub u8, pub(self) u16, pub(super) u32, pub(in crate::a) u64);"},
      {Entry::DeriveInput, "struct S(pub (u8, u16));"},
      {Entry::DeriveInput, "struct S<T>(T) where T: Copy;"},
      {Entry::DeriveInput, "struct S<T> where T: Copy { x: T }"},
      {Entry::DeriveInput, "struct S<T> where T: Copy;"},
      {Entry::DeriveInput,
       "#[derive(Clone)] #[doc = \"x\"] /// doc\nstruct S { #[meta(naked)] first: u8 }"},
      {Entry::DeriveInput, "enum E { A, B(u8, u16), C { x: u8, y: u16 }, D = 3, }"},
      {Entry::DeriveInput, "enum E { #[a] A = 1 << 2, B = -1, C = 1 >> 2 | X::Y as isize }"},
      {Entry::DeriveInput, "enum E<'a, T: 'a> where T: Clone { A(&'a T) }"},
      {Entry::DeriveInput, "enum E {}"},
      {Entry::DeriveInput, "union U { a: u8, b: f32 }"},
      {Entry::DeriveInput, "union U<T: Copy> where T: Send { a: T }"},
      {Entry::DeriveInput, "struct r#type { r#match: u8 }"},
      // generics
      {Entry::Generics, "<'a, 'b: 'a + 'static, T: ?Sized + Clone + 'a = u8, const N: usize = 3>"},
      {Entry::Generics, "<T: for<'a> Fn(&'a u8) -> u8, U: (Clone) + (?Sized)>"},
      {Entry::Generics, "<#[cfg(x)] 'a, #[a] T, #[b] const N: bool = true,>"},
      {Entry::Generics, "<const N: i32 = -1, const M: usize = { 1 + 2 }, const K: usize = N>"},
      {Entry::Generics,
       "<T> where T: Iterator<Item = u8> + 'static, for<'a> &'a T: IntoIterator, 'a: 'b,"},
      {Entry::Generics, "<T: Trait<Assoc: Clone, N = 3, Gat<'a> = &'a u8>>"},
      {Entry::Generics, "<T: ~const Drop + use<'a, T>>"},
      {Entry::Generics, "<T> where [T; 2]: Sized, <T as Iterator>::Item: Copy"},
      {Entry::Generics, "<T> where T:"},
      // types
      {Entry::Type, "Vec<u8>"},
      {Entry::Type, "::std::collections::HashMap<K, V>"},
      {Entry::Type, "<T as Trait<U>>::Assoc::Inner"},
      {Entry::Type, "<T>::Assoc"},
      {Entry::Type, "&'a mut [u8]"},
      {Entry::Type, "&&T"},
      {Entry::Type, "*const *mut u8"},
      {Entry::Type, "[u8; 4 * N]"},
      {Entry::Type, "[u8; size_of::<T>() >> 1]"},
      {Entry::Type, "()"},
      {Entry::Type, "(u8,)"},
      {Entry::Type, "(u8, (u16, u32), ())"},
      {Entry::Type, "(u8)"},
      {Entry::Type, "fn()"},
      {Entry::Type, "for<'a> unsafe extern \"C\" fn(x: &'a u8, _: u16, ...) -> !"},
      {Entry::Type, "extern fn(u8) -> u8"},
      {Entry::Type, "impl Iterator<Item = u8> + Send"},
      {Entry::Type, "Box<dyn Fn(u8) -> u8 + Send + Sync + 'static>"},
      {Entry::Type, "Box<dyn for<'a> Fn(&'a u8)>"},
      {Entry::Type, "!"},
      {Entry::Type, "_"},
      {Entry::Type, "my_macro!(a b c)"},
      {Entry::Type, "a::b![x]"},
      {Entry::Type, "Self"},
      {Entry::Type, "crate::a::B<'static, { N + 1 }, 3, -4, true>"},
      {Entry::Type, "Vec::<u8>"},
      {Entry::Type, "FnMut() -> Option<Box<dyn Error>>"},
      // what may follow a path segment: `::`, `::<`, `<`, `(`, `!` and `+` continue the type,
      // anything else ends it
      {Entry::Type, "Option<Vec<u8>>"},
      {Entry::Type, "a::b::<T>::c<U>::d"},
      {Entry::Type, "Vec<u8>::Item"},
      {Entry::Type, "Trait + Send + 'a"},
      {Entry::Type, "Fn(u8) -> u8 + Send"},
      {Entry::Type, "HashMap<K, m!{x}, a::b!(y), Box<Trait + Send>, T +, Self>"},
      {Entry::Type, "Vec<a::b<c>::d, 'a, <T as X>::Y, (), [u8; 2], &T, dyn A + B>"},
      {Entry::Type, "Iterator<Item = u8, Item<'a> = T, N = 3, Item: Clone + 'a>"},
      {Entry::DeriveInput, "struct S { x: a::b!(), y: u8 + }"},
      // impl items
      {Entry::ItemImpl, "impl ::morvane::FromMeta for Foo {}"},
      {Entry::ItemImpl, "impl<'x> Scan<'x> for Foo {}"},
      {Entry::ItemImpl, "#[a] unsafe impl<T: Send> !Sync for S<T> where T: Copy { fn f() {} }"},
      {Entry::ItemImpl, "impl<T> S<T> { const X: u8 = 1; }"},
      {Entry::ItemImpl, "impl <T as X>::Y {}"},
      {Entry::ItemImpl, "impl<> X for Y {}"},
      // where predicates
      {Entry::WherePredicates, ""},
      {Entry::WherePredicates, "T: Clone,"},
      {Entry::WherePredicates, "T: Clone, 'a: 'b, for<'c> F: Fn(&'c u8)"},
      // attributes
      {Entry::Attributes,
       "#[a] #[a::b] #[::a(1, 2)] #[a[x]] #[a{y}] #[a = \"s\"] #[unsafe(no_mangle)]"},
      // paths
      {Entry::PathType, "a::b<T>::c"},
      {Entry::PathType, "Fn(u8, u16)"},
      {Entry::PathMod, "::a::b::c"},
      {Entry::PathMod, "self::x"},
      {Entry::PathMod, "super::crate::Self"},
  };
  for (const RoundTrip& c : cases) {
    TokenStream tokens = lex(c.text);
    auto printed = parse_print(c.entry, tokens);
    // A form that does not parse ends the test, because there is nothing to print. A form that
    // parses but prints differently is recorded by the EXPECT below, and the loop goes on.
    ASSERT_TRUE(printed) << c.text << "\n  " << printed.error().message() << " at "
                         << position(printed.error().span());
    // dump includes positions and spacing, so the parser has to keep the tokens it read. Printing
    // a fresh comma with the same text would still fail here. The Rust text appears just in the
    // message, as it is easier to read than a listing.
    EXPECT_EQ(dump(*printed), dump(tokens)) << c.text << "\n  printed: " << to_rust_text(*printed);
  }
}

// Which words are keywords, and in which edition: the keyword tests of `Symbol` (comparisons
// of indices) against the classes and editions of the list, and the plain-identifier test.
TEST(Parse, KeywordsByEdition) {
  const Edition editions[] = {Edition::Rust2015, Edition::Rust2018, Edition::Rust2021,
                              Edition::Rust2024};
  // The expected answers are computed from each entry's class and edition, so a word added to
  // kKeywords is tested in all four editions without a change here.
  for (const Keyword& k : kKeywords) {
    const Symbol word = Symbol::intern(k.text);
    // Weak words are left out on purpose: they have a class in the list, yet is_keyword must say
    // false for them in every edition.
    const bool keyword_class = k.kind == KeywordClass::Path || k.kind == KeywordClass::Strict ||
                               k.kind == KeywordClass::Reserved;
    for (Edition e : editions) {
      // A word counts from its edition onwards, which relies on Edition comparing in order of age.
      // A strict word with `since` Rust2018 is thus no keyword in 2015 and a keyword in the three
      // later editions.
      const bool keyword = keyword_class && k.since <= e;
      EXPECT_EQ(word.is_keyword(e), keyword) << k.text;
      // `_` needs its own condition because it is no plain identifier, whatever its class says.
      // The raw form a few lines below is a plain identifier in all cases, keyword or not.
      EXPECT_EQ(is_plain_ident(Ident(k.text, Span()), e), !keyword && k.text != "_") << k.text;
    }
    // Called without an edition, the test must answer for 2021, which the calls without an
    // argument elsewhere depend on.
    EXPECT_EQ(word.is_keyword(), word.is_keyword(Edition::Rust2021)) << k.text;
    EXPECT_EQ(word.is_path_keyword(), k.kind == KeywordClass::Path) << k.text;
    EXPECT_EQ(word.has_raw_form(), k.kind != KeywordClass::Path && k.text != "_") << k.text;
    EXPECT_EQ(word.is_weak_keyword(), k.kind == KeywordClass::Weak) << k.text;
    EXPECT_TRUE(is_plain_ident(Ident::new_raw(k.text, Span()))) << k.text;
    // The address is compared, not the contents: as_keyword has to lead to this very entry of the
    // list.
    EXPECT_EQ(word.as_keyword(), &k) << k.text;
  }
  // What later editions reserve: identifiers in 2015, and `gen` in 2024 only.
  EXPECT_FALSE(Symbol::keyword("async").is_keyword(Edition::Rust2015));
  EXPECT_TRUE(Symbol::keyword("try").is_keyword(Edition::Rust2018));
  EXPECT_FALSE(Symbol::keyword("gen").is_keyword(Edition::Rust2021));
  EXPECT_TRUE(Symbol::keyword("gen").is_keyword(Edition::Rust2024));
  // Near misses of real keywords: one letter short (`sel`, `tru`), one too many (`selfs`, `ass`),
  // or another case (`Struct`). `r#as` is interned here as plain text, prefix included, and so is
  // no keyword. The newest edition is used because words are only added from one edition to the
  // next, so it has the largest set.
  for (std::string_view name : {"a", "Struct", "structs", "selfs", "sel", "metas", "r#as", "auto",
                                "ass", "tru", "name_1"}) {
    const Symbol word = Symbol::intern(name);
    EXPECT_FALSE(word.is_keyword(Edition::Rust2024) || word.is_reserved_word(Edition::Rust2024) ||
                 word.is_path_keyword() || word.is_weak_keyword() || word.as_keyword())
        << name;
    EXPECT_TRUE(word.has_raw_form()) << name;
    EXPECT_FALSE(Symbol::find_keyword(name)) << name;
    EXPECT_TRUE(is_plain_ident(Ident(name, Span()))) << name;
  }
  EXPECT_EQ(Symbol::find_keyword("union"), Symbol::keyword("union"));
  EXPECT_FALSE(Symbol().is_keyword() || Symbol().is_reserved_word() || Symbol().as_keyword());
}

// A derive reads the host's item with 2015's keywords: a word that a later edition reserves
// is a name where a name stands, and `dyn` before a bound is still a trait object, as the
// compiler reads a 2015 crate. The engine's own reading, 2021's, refuses those names.
TEST(Parse, DeriveInputInEdition2015) {
  // Each later keyword stands once where a name is expected: as generic parameter, lifetime, field
  // name, path segment and macro name. `dyn` appears both as a name (`dyn::T`, `Vec<dyn>`) and in
  // front of a bound (`dyn Tr`), so the parser has to decide by what follows it.
  TokenStream tokens =
      lex("struct K<async, 'try> where async: await { async: u8, await: Vec<async>, dyn: dyn::T, "
          "try: Box<dyn Tr + 'try>, f: &'try (dyn Tr), g: Vec<dyn>, h: dyn Tr, i: [u8; try!(N)], "
          "j: Box<dyn ?Sized>, k: Box<dyn for<'x> Fn(&'x u8)>, l: Box<dyn ~const Tr> }");
  ParseResult<DeriveInput> parsed = parse_derive_input(tokens, Edition::Rust2015);
  ASSERT_TRUE(parsed) << parsed.error().message() << " at " << position(parsed.error().span());
  EXPECT_EQ(dump(to_token_stream(*parsed)), dump(tokens));
  const Punctuated<Field>& fields = *parsed->as_struct()->fields.list();
  // These are the kinds of the outermost types. `Box<dyn ?Sized>` therefore counts as a path, and
  // what lies inside it is covered by the round trip above. Of the two bare uses, `dyn::T` must be
  // a path and `dyn Tr` a trait object.
  const std::pair<std::string_view, Type::Kind> want[] = {
      {"async", Type::Kind::Path},    {"await", Type::Kind::Path},  {"dyn", Type::Kind::Path},
      {"try", Type::Kind::Path},      {"f", Type::Kind::Reference}, {"g", Type::Kind::Path},
      {"h", Type::Kind::TraitObject}, {"i", Type::Kind::Array},     {"j", Type::Kind::Path},
      {"k", Type::Kind::Path},        {"l", Type::Kind::Path},
  };
  // The sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(fields.size(), std::size(want));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].ident->text(), want[i].first);
    EXPECT_EQ(fields[i].ty.kind(), want[i].second) << want[i].first;
  }
  // The same words also have to work in expressions, here as the discriminants of an enum.
  EXPECT_TRUE(
      parse_derive_input(lex("enum E { A = async, B = await, C = async {} }"), Edition::Rust2015));

  // Without an edition the parser uses the later keywords, so this input, which 2015 would accept,
  // is refused. It shows that the argument makes the difference.
  ParseResult<DeriveInput> strict = parse_derive_input(lex("struct K { async: u8 }"));
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().message(), "expected identifier, found keyword `async`");
}

struct Failure {
  Entry entry;
  std::string_view text;
  std::string_view message;
  std::string_view at;  // LINE:COL, or call_site
};

TEST(Parse, MalformedInputGivesTheMessageAtTheToken) {
  // An error at the end of a group points to the closing delimiter: `struct S { x: }` gives 1:15,
  // the `}`. At the end of the whole input the place is `call_site`. Several type rows parse a
  // valid beginning and fail on what is left: in `Vec<u8>>` the type ends at column 7 and the
  // second `>` at 8 is the unexpected token.
  const Failure cases[] = {
      {Entry::DeriveInput, "struct S { x: u8 y: u8 }", "expected `,`", "1:18"},
      {Entry::DeriveInput, "struct S { x u8 }", "expected `:`", "1:14"},
      {Entry::DeriveInput, "struct S { pub: u8 }", "expected identifier", "1:15"},
      {Entry::DeriveInput, "struct S { pub pub: u8 }", "expected identifier, found keyword `pub`",
       "1:16"},
      {Entry::DeriveInput, "struct S { pub x u8 }", "expected `:`", "1:18"},
      {Entry::DeriveInput, "struct S { x: }", "unexpected end of input, expected type", "1:15"},
      {Entry::DeriveInput, "struct S",
       "unexpected end of input, expected one of: `where`, parentheses, curly braces, `;`",
       "call_site"},
      {Entry::DeriveInput, "struct S<T> where T: Copy",
       "unexpected end of input, expected curly braces or `;`", "call_site"},
      {Entry::DeriveInput, "struct S(u8)", "unexpected end of input, expected `where` or `;`",
       "call_site"},
      {Entry::DeriveInput, "struct S(u8) where T: Copy", "unexpected end of input, expected `;`",
       "call_site"},
      {Entry::DeriveInput, "fn f() {}", "expected one of: `struct`, `enum`, `union`", "1:1"},
      {Entry::DeriveInput, "struct 3 {}", "expected identifier", "1:8"},
      {Entry::DeriveInput, "struct type {}", "expected identifier, found keyword `type`", "1:8"},
      {Entry::DeriveInput, "struct S {} extra", "unexpected token", "1:13"},
      {Entry::DeriveInput, "enum E { A B }", "expected `,`", "1:12"},
      {Entry::DeriveInput, "enum E { A = }", "unexpected end of input, expected expression",
       "1:14"},
      {Entry::DeriveInput, "struct S<T { }", "expected `,` or `>`", "1:12"},
      {Entry::DeriveInput, "struct S<3> {}", "expected one of: lifetime, identifier, `const`",
       "1:10"},
      {Entry::DeriveInput, "struct S { x: Vec<u8 }", "unexpected end of input, expected `,` or `>`",
       "1:22"},
      {Entry::DeriveInput, "#[a b] struct S;", "unexpected token", "1:5"},
      {Entry::DeriveInput, "# struct S;", "expected square brackets", "1:3"},
      {Entry::Type, "*u8", "expected `const` or `mut`", "1:2"},
      {Entry::Type, "[u8; ]", "unexpected end of input, expected expression", "1:6"},
      {Entry::Type, "dyn 3", "expected trait bound", "1:5"},
      {Entry::Type, "fn(u8 u16)", "expected `,`", "1:7"},
      {Entry::Type, "<T as X>", "unexpected end of input, expected `::`", "call_site"},
      {Entry::Type, "struct", "expected type, found keyword `struct`", "1:1"},
      {Entry::Type, "", "unexpected end of input, expected type", "call_site"},
      {Entry::WherePredicates, "T Clone", "expected `:`", "1:3"},
      {Entry::WherePredicates, "T: Clone U: Copy", "expected `,`", "1:10"},
      {Entry::ItemImpl, "impl &X for Y {}", "expected a trait path", "1:6"},
      {Entry::ItemImpl, "impl !X {}", "expected `for`", "1:9"},
      {Entry::ItemImpl, "impl X for Y", "unexpected end of input, expected `where` or curly braces",
       "call_site"},
      {Entry::Type, "a!=b", "unexpected token", "1:2"},
      {Entry::Type, "a<=b", "unexpected token", "1:2"},
      {Entry::Type, "a! b", "unexpected token", "1:2"},
      {Entry::Type, "a::<b>! ()", "unexpected token", "1:7"},
      {Entry::Type, "a::", "unexpected end of input, expected identifier", "call_site"},
      {Entry::Type, "a:b", "unexpected token", "1:2"},
      {Entry::Type, "Vec<u8; 2>", "expected `,` or `>`", "1:7"},
      {Entry::Type, "Vec<u8 u16>", "expected `,` or `>`", "1:8"},
      {Entry::Type, "Vec<u8>>", "unexpected token", "1:8"},
      {Entry::Type, "Vec<::>", "expected identifier", "1:7"},
      {Entry::Type, "Option<Fn(u8) = T>", "expected `,` or `>`", "1:15"},
      {Entry::DeriveInput, "struct S { x: u8 = 3 }", "expected `,`", "1:18"},
      {Entry::PathMod, "a::", "unexpected end of input, expected identifier", "call_site"},
      {Entry::PathMod, "true", "expected identifier, found keyword `true`", "1:1"},
      {Entry::PathMod, "a::b<T>", "unexpected token", "1:5"},
  };
  for (const Failure& c : cases) {
    auto printed = parse_print(c.entry, lex(c.text));
    // Input that parses against expectation has no error for the next lines to read, so the test
    // stops and shows what was understood.
    ASSERT_FALSE(printed) << c.text << " parsed as " << to_rust_text(*printed);
    EXPECT_EQ(printed.error().message(), c.message) << c.text;
    EXPECT_EQ(position(printed.error().span()), c.at) << c.text;
  }
}

TEST(Parse, DeriveInputModel) {
  // One declaration uses an attribute, a restricted visibility, all three kinds of parameter, two
  // defaults and a where clause after the fields, so a single parse fills most of the model.
  auto input = parse_derive_input(
      lex("#[a] pub(crate) struct S<'a, T: Copy = u8, const N: usize = 3>(&'a T) where T: 'a;"));
  ASSERT_TRUE(input) << input.error().message();
  EXPECT_EQ(input->kind(), DeriveInput::Kind::Struct);
  EXPECT_EQ(input->ident().text(), "S");
  EXPECT_EQ(position(input->span()), "1:1");  // the attribute's `#`
  // `pub(crate)` is kept as a restricted visibility whose path is `crate`, so consumers tell it
  // from `pub` by the kind and read the scope from the path.
  EXPECT_EQ(input->vis().kind, Visibility::Kind::Restricted);
  EXPECT_TRUE(input->vis().path.is_ident("crate"));
  const Generics& g = input->generics();
  ASSERT_EQ(g.params.size(), 3u);
  EXPECT_EQ(g.params[0].kind(), GenericParam::Kind::Lifetime);
  // The name of a lifetime is stored without its quote, so `'a` reads as `a`. Code that compares
  // names has to look at the kind as well to tell it from a type called `a`.
  EXPECT_EQ(g.params[0].ident().text(), "a");
  EXPECT_EQ(g.params[1].kind(), GenericParam::Kind::Type);
  EXPECT_EQ(to_rust_text(to_token_stream(*g.params[1].as_type()->default_type)), "u8");
  EXPECT_EQ(g.params[2].kind(), GenericParam::Kind::Const);
  EXPECT_EQ(to_rust_text(to_token_stream(*g.params[2].as_const()->default_value)), "3");
  ASSERT_TRUE(g.where_clause);
  EXPECT_EQ(g.where_clause->predicates.size(), 1u);
  const ItemStruct* s = input->as_struct();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->fields.kind(), Fields::Kind::Unnamed);
  ASSERT_EQ(s->fields.size(), 1u);
  // A tuple field has no name, so `ident` is empty and must be tested before it is read.
  EXPECT_FALSE(s->fields.list()->front().ident);
  EXPECT_EQ(s->fields.list()->front().ty.kind(), Type::Kind::Reference);
  // The `;` after a tuple struct is kept as a token of its own; without it the item could not
  // print back to what was read.
  EXPECT_TRUE(s->semi);

  auto e = parse_derive_input(lex("enum E { A = 1, B(u8), C { x: u8 } }"));
  ASSERT_TRUE(e);
  const ItemEnum* data = e->as_enum();
  ASSERT_TRUE(data);
  ASSERT_EQ(data->variants.size(), 3u);
  // The discriminant holds the expression without the `=`. The variants B and C that follow show
  // the unnamed and named field lists inside an enum.
  EXPECT_EQ(to_rust_text(to_token_stream(*data->variants[0].discriminant)), "1");
  EXPECT_EQ(data->variants[1].fields.kind(), Fields::Kind::Unnamed);
  EXPECT_EQ(data->variants[2].fields.kind(), Fields::Kind::Named);
  EXPECT_EQ(data->variants[2].fields.list()->front().ident->text(), "x");
}

TEST(Parse, ImplGenericsTypeArgumentsAndWhereClause) {
  // The parameters are out of order on purpose. The impl list must put `'a` before `T` and drop
  // the defaults, and the argument list keeps bare names, so `T: Copy = u8` turns into `T: Copy`
  // in one and `T` in the other.
  auto input = parse_derive_input(
      lex("struct S<T: Copy = u8, 'a, const N: usize = 3> where T: 'a { x: T }"));
  ASSERT_TRUE(input);
  TokenStream impl, args, where;
  input->generics().impl_generics_to_tokens(impl);
  input->generics().type_generics_to_tokens(args);
  input->generics().where_clause_to_tokens(where);
  EXPECT_EQ(to_rust_text(impl), "<'a, T: Copy, const N: usize>");
  EXPECT_EQ(to_rust_text(args), "<'a, T, N>");
  EXPECT_EQ(to_rust_text(where), "where T: 'a");

  // A `where` with no predicates is valid input, but both writers must then add nothing: no empty
  // `<>` and no dangling `where`.
  auto plain = parse_derive_input(lex("struct S where;"));
  ASSERT_TRUE(plain);
  TokenStream none;
  plain->generics().impl_generics_to_tokens(none);
  plain->generics().where_clause_to_tokens(none);
  EXPECT_TRUE(none.empty());
}

TEST(Parse, RenamesEveryIdentifierOfGenerics) {
  // The name `a` appears as a lifetime, an associated type, an array element and length, a const
  // parameter, its default and inside the where clause. It also stands in `#[x(a)]`, which must
  // stay as it is, because attribute arguments are plain tokens and not part of the syntax tree.
  auto g = parse_generics(lex(
      "<'a, T: 'a + Tr<'a, a = [a; a]>, #[x(a)] const a: usize = a> where T: 'a, a: Fn(a) -> a"));
  ASSERT_TRUE(g) << g.error().message();
  // The callback gets a reference to the stored identifier and overwrites it in place. It passes
  // on the old span, so errors about the renamed code still point to the place in the source.
  // Lifetimes arrive here without the quote, which is why one comparison covers `'a` and `a`.
  for_each_ident_mut(*g, [](Ident& i) {
    if (i.text() == "a") i = Ident("x", i.span());
  });
  TokenStream out;
  g->to_tokens(out);
  g->where_clause->to_tokens(out);
  EXPECT_EQ(
      to_rust_text(out),
      "<'x, T: 'x + Tr<'x, x = [x; x]>, #[x(x)] const x: usize = x> where T: 'x, x: Fn(x) -> x");
}

TEST(Parse, ImplItemParts) {
  auto item = parse_item_impl(
      lex("unsafe impl<'x, T> ::m::Scan<'x> for Foo<T> where T: Copy { fn f() {} }"));
  ASSERT_TRUE(item) << item.error().message();
  EXPECT_TRUE(item->unsafe_token);
  ASSERT_TRUE(item->trait_path);
  // The last segment names the trait itself; in `::m::Scan<'x>` the earlier ones are just the way
  // to it. The leading `::` is recorded separately from the segments.
  EXPECT_EQ(item->trait_path->segments.back().ident.text(), "Scan");
  EXPECT_TRUE(item->trait_path->leading_colon);
  EXPECT_EQ(item->generics.params.size(), 2u);
  EXPECT_EQ(to_rust_text(item->self_ty.to_token_stream()), "Foo<T>");
  // The body is kept as the tokens between the braces and is not parsed into items, so its
  // contents are not checked here.
  EXPECT_EQ(to_rust_text(item->body), "fn f() {}");

  // Without `for`, the type after `impl` is the self type and there is no trait. An empty
  // trait_path is how callers recognise an inherent impl.
  auto inherent = parse_item_impl(lex("impl Foo {}"));
  ASSERT_TRUE(inherent);
  EXPECT_FALSE(inherent->trait_path);
}

TEST(Parse, AttributeMetaForms) {
  auto attrs =
      parse_outer_attributes(lex("#[a::b] #[meta(naked, x = 1)] #[doc = \"text\"] #![inner]"));
  ASSERT_FALSE(attrs);  // an inner attribute is not an outer one
  // The result variable is reused: the failed parse above gives no list at all, not even the three
  // outer attributes before the inner one.
  attrs = parse_outer_attributes(lex("#[a::b] #[meta(naked, x = 1)] #[doc = \"text\"] #[b{}]"));
  ASSERT_TRUE(attrs);
  ASSERT_EQ(attrs->size(), 4u);
  EXPECT_EQ((*attrs)[0].meta.kind(), Meta::Kind::Path);
  // The path on the right was built in code and has no place in the source, so equality has to
  // look at the names and not at the spans. The next line shows that a leading `::` does count:
  // `a::b` and `::a::b` are different paths.
  EXPECT_EQ((*attrs)[0].path(), Path::make({"a", "b"}));
  EXPECT_FALSE((*attrs)[0].path() == Path::make({"a", "b"}, true));
  const MetaList* list = (*attrs)[1].meta.list();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->delimiter, Delimiter::Parenthesis);
  // The arguments stay as raw tokens without their parentheses; reading `naked` and `x = 1` is
  // left to whoever knows the attribute.
  EXPECT_EQ(to_rust_text(list->tokens), "naked, x = 1");
  EXPECT_EQ(position(list->delim_span.open), "1:15");
  const MetaNameValue* nv = (*attrs)[2].meta.name_value();
  ASSERT_TRUE(nv);
  EXPECT_EQ(to_rust_text(to_token_stream(*nv->value)), "\"text\"");
  EXPECT_EQ((*attrs)[3].meta.list()->delimiter, Delimiter::Brace);
  EXPECT_EQ(position((*attrs)[1].span()), "1:9");

  TokenBuffer buffer(lex("#![inner] #![doc = \"x\"] struct"));
  // This overload reads from a stream and stops at the first thing that is no inner attribute, so
  // `struct` is still there afterwards. The overload that takes a TokenStream instead fails on
  // leftover tokens.
  ParseStream input(buffer);
  auto inner = parse_inner_attributes(input);
  ASSERT_TRUE(inner);
  ASSERT_EQ(inner->size(), 2u);
  EXPECT_EQ((*inner)[0].style(), Attribute::Style::Inner);
  EXPECT_TRUE(input.peek_keyword("struct"));
}

TEST(Parse, PathStrTellsLexAndSyntaxErrorsApart) {
  auto ok = parse_path_str("a::b");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, Path::make({"a", "b"}));
  // An open string fails in the lexer before there are any tokens, while `a b` below lexes well
  // and fails because `b` is left over after the path. The two kinds let a caller tell these cases
  // apart.
  auto lex_error = parse_path_str("\"open");
  ASSERT_FALSE(lex_error);
  EXPECT_EQ(lex_error.error().kind, PathStrError::Kind::Lex);
  auto syntax_error = parse_path_str("a b");
  ASSERT_FALSE(syntax_error);
  EXPECT_EQ(syntax_error.error().kind, PathStrError::Kind::Syntax);
  EXPECT_EQ(syntax_error.error().message, "unexpected token");
}

// A substituted `$ty` reaches a derive as a none-delimited group: in type position it is one
// type; elsewhere the parser looks through it.
TEST(Parse, NoneDelimitedGroups) {
  // This is lexed separately, so its tokens carry positions from another file, as substituted
  // tokens may. The struct on the next line has a gap after `x:` where the group will go.
  TokenStream ty = lex("Vec<u8>");
  TokenStream input = lex("struct S { x: , y: u8 }");
  std::vector<TokenTree> trees;
  for (const TokenTree& t : input) {
    if (const Group* g = t.group()) {
      std::vector<TokenTree> inner(g->stream().begin(), g->stream().end());
      // The group goes in after `x` and `:`, giving `x : «Vec<u8>» , y : u8`. That moves `y` from
      // index 3 to 4, which is the index the next statement uses, so the two must stay in this
      // order. The group takes the span of the `:`, column 13.
      inner.insert(inner.begin() + 2, Group(Delimiter::None, ty, inner[1].span()));
      inner[4] = Group(Delimiter::None, TokenStream{inner[4]}, inner[4].span());  // «y»
      // The braces are rebuilt around the changed contents with all three original spans, so
      // positions in the struct stay those of the source.
      trees.push_back(
          Group(g->delimiter(), TokenStream(inner), g->span(), g->span_open(), g->span_close()));
    } else {
      trees.push_back(t);
    }
  }
  auto parsed = parse_derive_input(TokenStream(trees));
  ASSERT_TRUE(parsed) << parsed.error().message();
  const Punctuated<Field>& fields = *parsed->as_struct()->fields.list();
  ASSERT_EQ(fields.size(), 2u);
  // The type remains a group with the path inside, so code that looks for a path has to unwrap
  // `elem` first. For the field name `y` the group is already gone.
  ASSERT_EQ(fields[0].ty.kind(), Type::Kind::Group);
  EXPECT_EQ(fields[0].ty.get_if<TypeGroup>()->elem->kind(), Type::Kind::Path);
  EXPECT_EQ(fields[1].ident->text(), "y");
  // The type keeps its invisible group; the identifier read through one does not.
  std::string printed = dump(to_token_stream(*parsed));
  // Column 13 belongs to the group placed around the type and column 17 to the one around `y`. One
  // `open` entry must therefore appear and the other must not.
  EXPECT_NE(printed.find("1:13 open \u2205"), std::string::npos);
  EXPECT_EQ(printed.find("1:17 open"), std::string::npos);
}

// The structure of a type as text: for a path type its segments, separators and `<...>` lists,
// each token with its position and spacing; any other type as its kind and tokens.
std::string shape(const Type& ty);

// The letter after the character gives the spacing, `j` for joint and `a` for alone, followed by
// the position: the `<` of `Vec<u8>` reads `<a@1:4`.
std::string shape(const Punct& p) {
  return std::string(1, p.as_char()) + (p.is_joint() ? "j" : "a") + "@" + position(p.span());
}

// Calls the overload for types on each generic argument, which calls back here for paths, so
// nested lists are written out in full. `Vec<u8>` gives `Vec@1:1<<a@1:4 [K u8@1:5]>a@1:7>`, where
// K stands for the number of the argument's kind.
std::string shape(const Path& path) {
  std::string out = path.leading_colon ? "lead " : "";
  for (std::size_t i = 0; i < path.segments.size(); ++i) {
    const PathSegment& seg = path.segments[i];
    out += seg.ident.to_string() + "@" + position(seg.ident.span());
    // Of a parenthesised list such as `Fn(u8)` only its presence is written, so two paths that
    // differ inside the parentheses have the same shape.
    if (seg.arguments.kind == PathArguments::Kind::Parenthesized) out += "(..)";
    if (const auto& args = seg.arguments.angle_bracketed) {
      if (args->colon2) out += "turbofish ";
      out += "<" + shape(args->lt) + " ";
      for (std::size_t j = 0; j < args->args.size(); ++j) {
        const GenericArgument& arg = args->args[j];
        out += "[" + std::to_string(static_cast<int>(arg.kind)) + " " + shape(arg.ty) + "]";
        // There is no separator after the last argument unless the source has a trailing comma, so
        // the pointer may be null. Writing it when present makes `Vec<u8>` and `Vec<u8,>` differ.
        if (const Punct* sep = args->args.punct_after(j)) out += shape(*sep) + " ";
      }
      out += shape(args->gt) + ">";
    }
    if (const Punct2* sep = path.segments.punct_after(i))
      out += " " + shape(sep->first) + shape(sep->second) + " ";
  }
  return out;
}

std::string shape(const Type& ty) {
  if (const TypePath* p = ty.as_path()) return (p->qself ? "qself " : "") + shape(p->path);
  return "kind " + std::to_string(static_cast<int>(ty.kind())) + " " +
         to_rust_text(to_token_stream(ty));
}

// A type is read as a type (the reader every field type goes through) into the same nodes as
// the generic argument grammar reads it into (a name and what follows it), whatever its shape:
// the common paths and every near miss of them.
TEST(Parse, TypesReadAlikeAsTypesAndAsGenericArguments) {
  // The last rows go on after the type: `A<B>>`, `a<=b`, `Vec<u8> x`. Both readers accept them
  // because a stream may have tokens left, and the test then compares where each one stopped.
  const std::string_view cases[] = {
      "u8",
      "r#type",
      "Option<Vec<u8>>",
      "HashMap<K, V>",
      "std::path::PathBuf",
      "a::b<c::D<E>, F>::g",
      "Vec<Vec<Vec<u8>>>",
      "Result<(), E>",
      "Vec<u8,>",
      "Vec<>",
      "Vec::<u8>",
      "a::b::<T>",
      "Vec<&'a str>",
      "Option<Self>",
      "Fn(u8) -> u8",
      "A<Fn(u8)>",
      "Trait + Send",
      "Box<Trait + Send>",
      "m!(x)",
      "A<m![y]>",
      "A<B = C>",
      "A<B: C>",
      "A<'a>",
      "A<3>",
      "Vec<u8>::Item",
      "a::b",
      "Vec<<T as X>::Y>",
      "A<B>>",
      "a<=b",
      "Vec<u8> x",
      "Vec<u8>(x)",
      "a::b c",
      "Vec<u8>;",
  };
  for (std::string_view text : cases) {
    TokenStream tokens = lex(text);
    TokenBuffer buffer(tokens);
    // Both streams start at the beginning of the same buffer and move independently, so neither
    // reading affects the other and their cursors can be compared at the end.
    ParseStream as_type(buffer), as_arg(buffer);
    ParseResult<Type> ty = parse_type(as_type);
    ParseResult<GenericArgument> arg = parse_generic_argument(as_arg);
    ASSERT_TRUE(ty && arg) << text;
    // The `ty` of an argument is worth comparing only if the argument was read as a type, so any
    // other kind ends the test first.
    ASSERT_EQ(arg->kind, GenericArgument::Kind::Type) << text;
    EXPECT_EQ(shape(*ty), shape(arg->ty)) << text;
    EXPECT_TRUE(as_type.cursor() == as_arg.cursor()) << text;
  }
}

// A field's path type prints as it was read; its copies are deep, and a change through its
// nodes is what it prints from then on.
TEST(Parse, PathTypeCopiesAndChanges) {
  auto input = parse_derive_input(lex("struct S { a: Option<Vec<u8>>, b: a::B<C, D> }"));
  ASSERT_TRUE(input) << input.error().message();
  const Punctuated<Field>& fields = *input->as_struct()->fields.list();
  const Type& a = fields[0].ty;
  EXPECT_EQ(a.kind(), Type::Kind::Path);
  EXPECT_EQ(position(a.span()), "1:15");
  // The copy is changed below while `a` still refers to the field in the parsed struct. If the two
  // shared nodes, the change would show in both.
  Type copy = a;
  EXPECT_EQ(dump(to_token_stream(copy)), dump(to_token_stream(a)));
  EXPECT_EQ(to_rust_text(to_token_stream(copy)), "Option<Vec<u8>>");

  // The change is made directly in the nodes, without telling the type about it. Printing must
  // therefore follow the nodes and not tokens kept from parsing. The original still prints
  // `Option`.
  copy.as_path()->path.segments[0].ident = Ident("Box", Span::call_site());
  EXPECT_EQ(to_rust_text(to_token_stream(copy)), "Box<Vec<u8>>");
  EXPECT_EQ(to_rust_text(to_token_stream(a)), "Option<Vec<u8>>");
  Type b = fields[1].ty;
  // Each identifier of the type is visited, in the path and in its arguments alike, so `a::B<C,
  // D>` becomes `a2::B2<C2, D2>`. The callback builds the new name before it replaces the old one.
  for_each_ident_mut(b, [](Ident& i) { i = Ident(std::string(i.text()) + "2", i.span()); });
  EXPECT_EQ(to_rust_text(to_token_stream(b)), "a2::B2<C2, D2>");
  EXPECT_EQ(to_rust_text(to_token_stream(fields[1].ty)), "a::B<C, D>");

  // A long path is no nesting.
  std::string long_path = "a";
  // Segments follow one another and do not nest, so the depth limit must not count them. One name
  // and 15,000 times `::a` make 15,001 names and 30,000 colons, which are the 45,001 tokens
  // expected below.
  for (int i = 0; i < 15000; ++i) long_path += "::a";
  ParseResult<Type> huge = parse_type(lex(long_path));
  ASSERT_TRUE(huge);
  EXPECT_EQ(to_token_stream(*huge).size(), 45001u);
  EXPECT_EQ(huge->as_path()->path.segments.size(), 15001u);

  // Tokens read through an invisible group read as the generic argument grammar reads them.
  std::vector<TokenTree> trees;
  for (const TokenTree& t : lex("Vec<u8>")) trees.push_back(t);
  // An empty invisible group is put between `Vec` and `<`. Both readers have to look past it to
  // see that arguments follow, and it must not appear in the printed type.
  trees.insert(trees.begin() + 1, Group(Delimiter::None, TokenStream(), trees[0].span()));
  TokenBuffer buffer{TokenStream(trees)};
  ParseStream as_type(buffer), as_arg(buffer);
  ParseResult<Type> ty = parse_type(as_type);
  ParseResult<GenericArgument> arg = parse_generic_argument(as_arg);
  ASSERT_TRUE(ty && arg);
  EXPECT_EQ(shape(*ty), shape(arg->ty));
  EXPECT_EQ(to_rust_text(to_token_stream(*ty)), "Vec<u8>");
}

// Random runs of the tokens path types are made of, and of those that end or spoil one: a type
// is read as a type as the generic argument grammar (which reads a name first, then decides)
// reads it, to the same nodes, the same end, or the same error.
TEST(Parse, RandomPathTokensReadAlikeAsTypesAndAsGenericArguments) {
  // Beside names and separators the list has words that end a type (`;`, `-`), change its form
  // (`!`, `+`, `(x)`) or make it invalid, so that successes and errors both get compared.
  const char* words[] = {"A", "u8", "r#type", "dyn", "Self", "<",  ">", ">>", ",", "::",
                         "!", "+",  ";",      "(x)", "[y]",  "'a", "1", "<=", "-"};
  Shuffle next{0x2545f4914f6cdd1du};
  for (int round = 0; round < 3000; ++round) {
    // One input in four starts inside an open `Vec<`, the others with a complete name, and zero to
    // nine words follow. The spaces keep neighbouring words from merging, so joint puncts come
    // only from words such as `::` and `>>`.
    std::string text = next(4) == 0 ? "Vec<" : "A";
    for (std::uint64_t i = 0, len = next(10); i < len; ++i) {
      text += ' ';
      text += words[next(std::size(words))];
    }
    TokenStream tokens = lex(text);
    TokenBuffer buffer(tokens);
    ParseStream as_type(buffer), as_arg(buffer);
    ParseResult<Type> ty = parse_type(as_type);
    ParseResult<GenericArgument> arg = parse_generic_argument(as_arg);
    // Both readers have to agree on success first; after that, looking at one of them is enough to
    // choose between comparing errors and comparing nodes.
    ASSERT_EQ(ty.has_value(), arg.has_value()) << text;
    if (!ty) {
      EXPECT_EQ(ty.error().message(), arg.error().message()) << text;
      EXPECT_EQ(position(ty.error().span()), position(arg.error().span())) << text;
      continue;
    }
    ASSERT_EQ(arg->kind, GenericArgument::Kind::Type) << text;
    EXPECT_EQ(shape(*ty), shape(arg->ty)) << text;
    // The shape leaves out what is inside parentheses, so the full listing is compared as well.
    EXPECT_EQ(dump(to_token_stream(*ty)), dump(to_token_stream(arg->ty))) << text;
    EXPECT_TRUE(as_type.cursor() == as_arg.cursor()) << text;
  }
}

// Nesting as deep as the compiler takes in real items parses, whatever reads the inner type,
// optimized or not. Under AddressSanitizer a level takes several times the stack.
TEST(Parse, DeepItemsTheCompilerTakes) {
  // Larger stack frames under the sanitizer would make these depths fail for a reason that has
  // nothing to do with the parser's limit.
  if (kSanitized) GTEST_SKIP() << "the stack budget holds these depths without AddressSanitizer";
  auto repeat = [](std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // 999 additions after the first `1` make a sum of 1,000 terms. It is long but has no brackets,
  // and it is used both as an array length and as a discriminant.
  std::string sum = "1" + repeat(" + 1", 999);
  // The three `Vec<` rows differ just in the innermost type: a name, a reference and a macro call.
  // The way the inner type is read must not reduce the depth that can be reached.
  const std::string cases[] = {
      "struct S { x: Deep<" + repeat("(", 2000) + "u8" + repeat(")", 2000) + "> }",
      "struct S { x: " + repeat("Vec<", 300) + "u8" + repeat(">", 300) + " }",
      "struct S { x: " + repeat("Vec<", 300) + "&u8" + repeat(">", 300) + " }",
      "struct S { x: " + repeat("Vec<", 300) + "m!()" + repeat(">", 300) + " }",
      "struct S { x: " + repeat("&", 2000) + "u8 }",
      "struct S { x: [u8; " + sum + "] }",
      "enum E { A = " + sum + " }",
  };
  for (const std::string& text : cases) {
    auto parsed = parse_derive_input(lex(text));
    // The error is read only when the expectation fails, because the streamed text is not
    // evaluated otherwise. The input is cut to 40 characters, as it can be thousands long.
    EXPECT_TRUE(parsed) << text.substr(0, 40) << ": " << parsed.error().message();
  }
}

TEST(Parse, WherePredicatesAndAppending) {
  auto preds = parse_where_predicates(lex("T: Clone, U: Copy,"));
  ASSERT_TRUE(preds);
  EXPECT_EQ(preds->size(), 2u);
  EXPECT_TRUE(preds->trailing_punct());
  // The clause has to exist in the source, since the loop below dereferences it without a test,
  // and its last predicate has no trailing comma.
  auto g = parse_generics(lex("<T> where T: Debug"));
  ASSERT_TRUE(g);
  // The comma given to push goes between the previous predicate and the new one. Two pushes onto
  // `T: Debug` therefore print two commas and none at the end, although the parsed list had a
  // trailing one.
  for (const WherePredicate& p : *preds)
    g->where_clause->predicates.push(p, Punct(',', Span::call_site()));
  TokenStream out;
  g->where_clause_to_tokens(out);
  EXPECT_EQ(to_rust_text(out), "where T: Debug, T: Clone, U: Copy");
}

// Every kind of nesting stops at the limit with a message, whatever the depth of the input.
TEST(Parse, DeepNestingIsAnErrorNotACrash) {
  const int depth = 100'000;
  // With n = 2, the parts `Vec<`, `u8` and `>` give `Vec<Vec<u8>>`. `close` may be empty, as it is
  // for prefixes such as `&` and `-`.
  auto repeat = [](std::string_view open, std::string_view mid, std::string_view close, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += mid;
    for (int i = 0; i < n; ++i) s += close;
    return s;
  };
  // Each row nests through a different part of the grammar: generic arguments, tuples, references,
  // arrays, bounds, qualified paths, expressions, casts and unary operators. A recursive route
  // that did not count its depth would overflow the stack on its row.
  const std::string cases[] = {
      "struct S { x: " + repeat("Vec<", "u8", ">", depth) + " }",
      "struct S { x: " + repeat("(", "u8", ")", depth) + " }",
      "struct S { x: " + repeat("&", "u8", "", depth) + " }",
      "struct S { x: " + repeat("[", "u8", "; 1]", depth) + " }",
      "struct S<T: " + repeat("Fn(", "A", ")", depth) + "> {}",
      "struct S<T: " + repeat("Tr<Item: ", "A", ">", depth) + "> {}",
      "struct S { x: " + repeat("<", "T", " as A>::B", depth) + " }",
      "struct S { x: [u8; " + repeat("(", "1", ")", depth) + "] }",
      "struct S { x: [u8; " + repeat("1 as [u8; ", "1", "]", depth) + "] }",
      "enum E { A = " + repeat("-", "1", "", depth) + " }",
  };
  for (const std::string& text : cases) {
    auto parsed = parse_derive_input(lex(text));
    ASSERT_FALSE(parsed) << text.substr(0, 40);
    // The message is compared because a plain failure would prove little: any syntax error in the
    // generated text would also make the parse fail.
    EXPECT_EQ(parsed.error().message(), "nesting is too deep") << text.substr(0, 40);
  }
  // Real code nests far less than the limit.
  auto fine = parse_derive_input(lex("struct S { x: " + repeat("Vec<", "u8", ">", 60) + " }"));
  EXPECT_TRUE(fine);
}

// A fixture of hard, real-looking definitions: parse, print, compare, item by item.
TEST(Parse, FixtureRoundTrip) {
  std::ifstream in(std::string(MORVANE_SOURCE_DIR) + "/tests/fixtures/items.rs");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  // The text is registered as a file so that the failure messages below can give a line and column
  // in the fixture.
  const SourceFile& file = SourceMap::global().add("items.rs", text.str());
  LexResult tokens = lex_file(file);
  ASSERT_TRUE(tokens) << tokens.error().message;
  TokenBuffer buffer(*tokens);
  ParseStream input(buffer);
  int items = 0;
  // Each pass parses exactly one item from the shared stream and so moves it forward. A failed
  // parse leaves the test through an ASSERT, so the loop cannot stay at the same token.
  while (!input.is_empty()) {
    // A fork remembers where the item begins, attributes included; the comparison at the end of
    // the pass needs that place.
    ParseStream start = input.fork();
    bool is_impl = false;
    {
      // The first word of an item is hidden behind its attributes, so a second fork skips them and
      // looks. `input` does not move, and the real parser still sees the attributes. An item that
      // starts with `unsafe` is taken for an impl.
      ParseStream probe = input.fork();
      (void)parse_outer_attributes(probe);
      is_impl = probe.peek_keyword("impl") || probe.peek_keyword("unsafe");
    }
    TokenStream printed;
    if (is_impl) {
      auto item = parse_item_impl(input);
      ASSERT_TRUE(item) << item.error().message() << " at " << position(item.error().span());
      item->to_tokens(printed);
    } else {
      auto item = parse_derive_input(input);
      ASSERT_TRUE(item) << item.error().message() << " at " << position(item.error().span());
      item->to_tokens(printed);
    }
    std::vector<TokenTree> original;
    // Walks from the start of the item to where the parser stopped, one whole tree at a time, and
    // collects exactly the tokens the item consumed. This also catches a parser that takes too
    // many or too few tokens.
    for (Cursor c = start.cursor(); !(c == input.cursor()); c = c.skip())
      original.push_back(*c.token_tree()->first);
    EXPECT_EQ(dump(printed), dump(TokenStream(original)));
    ++items;
  }
  // Without a minimum an empty fixture would pass, because the loop would never run.
  EXPECT_GE(items, 10);
}

}  // namespace
}  // namespace morvane::syntax

namespace morvane::syntax {
namespace {

// Random token soup from the grammar's own words, groups balanced, nested up to a few levels:
// every entry point returns a value or an error, and an error always has a message.
TEST(Parse, RandomTokensGiveValuesOrErrors) {
  const char* words[] = {"struct", "enum", "union",  "impl",  "where", "for",  "<",     ">",
                         ",",      ":",    "::",     ";",     "=",     "'a",   "T",     "u8",
                         "+",      "?",    "&",      "*",     "!",     "#",    "dyn",   "fn",
                         "->",     "1",    "-",      "pub",   "crate", "in",   "const", "mut",
                         "as",     "_",    "extern", "\"C\"", "...",   "Self", "use",   "~"};
  Shuffle next{0x9e3779b97f4a7c15u};
  // A std::function is used because the lambda has to call itself by name. It captures by
  // reference, so all levels draw from the same generator and append to the string they are given.
  std::function<void(std::string&, int)> soup = [&](std::string& s, int depth) {
    std::uint64_t len = next(12);
    for (std::uint64_t i = 0; i < len; ++i) {
      // The three extra values stand for the three bracket pairs. Values below the number of words
      // choose a word.
      std::uint64_t r = next(std::size(words) + 3);
      // Groups are opened at depths 0 to 3, so they nest at most four deep. At depth 4 the three
      // extra values fall through to the other branch, where the remainder turns them into the
      // first three words.
      if (r >= std::size(words) && depth < 4) {
        const char* pairs[] = {"()", "[]", "{}"};
        const char* p = pairs[r - std::size(words)];
        s += p[0];
        soup(s, depth + 1);
        s += p[1];
      } else {
        s += words[r % std::size(words)];
      }
      // The space keeps words apart, so that `<` followed by `>` remains two separate puncts and
      // `1` followed by `u8` does not become one literal.
      s += ' ';
    }
  };
  const Entry entries[] = {Entry::DeriveInput, Entry::ItemImpl,        Entry::Type,
                           Entry::Generics,    Entry::WherePredicates, Entry::Attributes,
                           Entry::PathType};
  int parsed = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    // A third of the inputs start like a struct and a third like an impl, which gets the parsers
    // past their first word more often. For the value 2 nothing is added.
    std::uint64_t start = next(3);
    if (start == 0) text = "struct S ";
    if (start == 1) text = "impl ";
    soup(text, 0);
    auto tokens = lex_str(text);
    // Text that does not lex has no tokens to parse, so it is skipped and not counted as a
    // failure.
    if (!tokens) continue;
    // The same tokens go to each entry point, whether or not the text was meant for it, so a
    // parser also meets input written for another form. All must return, with a value or with an
    // error.
    for (Entry e : entries) {
      auto r = parse_print(e, *tokens);
      if (r) {
        ++parsed;
        // What parses prints back to the same tokens.
        EXPECT_EQ(dump(*r), dump(*tokens)) << text;
      } else {
        EXPECT_FALSE(r.error().message().empty()) << text;
      }
    }
  }
  // The round trip is compared only for inputs that parse. If none did, the loop would pass
  // without having compared anything, so at least one success is required.
  EXPECT_GT(parsed, 0);
}

}  // namespace
}  // namespace morvane::syntax
