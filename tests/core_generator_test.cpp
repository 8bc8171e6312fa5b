// The derive generator: shape and generic checks, replacements, type bounds, the merge of
// generics, the output layout with its spans, the note that names the derive, and to_tokens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "core/generator.hpp"
#include "tests/core_support.hpp"

namespace morvane::core {
namespace {

using diagnostics::Diagnostic;
using diagnostics::Level;
using syntax::Ident;
using syntax::Span;
using syntax::TokenStream;
using test::Source;

TokenStream word(std::string_view text) { return TokenStream{Ident(text, Span::call_site())}; }

// Spans of these tokens belong to no Source held by the test, so this suits input whose positions
// are not checked.
TokenStream lex(std::string_view text) {
  auto lexed = syntax::lex_str(text);
  EXPECT_TRUE(lexed);
  return lexed ? std::move(lexed).value() : TokenStream();
}

// A mapper whose input level answers `tokens`.
MapperBuild answering(TokenStream tokens) {
  // The callback returns a copy and keeps its own tokens, so the same mapper can answer again when
  // a generator is run twice.
  return MapperBuild::new_().try_input_map(
      [tokens](MapperBuild&, Input) { return Result<TokenStream>(tokens); });
}

// A mapper whose input level fails with (a copy of) `diagnostic`.
MapperBuild failing(Diagnostic diagnostic) {
  return MapperBuild::new_().try_input_map(
      [d = std::move(diagnostic)](MapperBuild&, Input) -> Result<TokenStream> {
        // The captured diagnostic is const inside the callback and has to survive for a later
        // call, so a copy is handed out.
        return unexpected(Diagnostic(d));
      });
}

// What goes between `const _: () = {` and `};`.
std::string block_text(const Source& src, const TokenStream& output) {
  // The layout has nine tokens: #, the bracket group, const, _, the colon, (), =, the brace group
  // and the semicolon. The brace group is therefore index 7. Any other shape comes back as text,
  // so the failed comparison prints what was produced.
  if (output.size() != 9 || !output[7].group()) return "not the output layout: " + src.text(output);
  return src.text(output[7].group()->stream());
}

const Support kAll = Support::TYPE_GENERICS | Support::LIFETIME_GENERICS | Support::CONST_GENERICS |
                     Support::TUPLE_STRUCTS | Support::NAMED_STRUCTS | Support::ENUMS |
                     Support::UNIONS;

TEST(Support, BitsCombineAndContain) {
  EXPECT_EQ(Support().bits(), 0);
  // Seven flags of one bit each fill the low seven bits: 2^7 - 1 is 127, and UNIONS, at 64, is the
  // highest.
  EXPECT_EQ(kAll.bits(), 127);
  EXPECT_EQ(Support::UNIONS.bits(), 64);
  const Support s = Support::NAMED_STRUCTS | Support::ENUMS;
  EXPECT_TRUE(s.contains(Support::ENUMS));
  // The empty set is contained in any set, while a combined set is contained only if all of its
  // bits are present. That is why ENUMS with UNIONS fails on the next line although ENUMS alone
  // passes.
  EXPECT_TRUE(s.contains(Support()));
  EXPECT_FALSE(s.contains(Support::ENUMS | Support::UNIONS));
}

// One item, the set it is checked against, and the refusal expected. The at text is looked up in
// the item's source, so it must first occur at the token meant.
struct RefusalCase {
  const char* item;
  Support support;
  const char* message;
  const char* at;  // the first token of the refused item or parameter
};

TEST(DeriveGenerator, RefusesShapesAndGenericsOutsideTheSupportedSet) {
  const Support named = Support::NAMED_STRUCTS;
  // A struct without a body counts as a tuple struct, just like S() and S(u8). When several
  // parameters are not admitted, declaration order decides: with type generics allowed, <const N:
  // usize, T> is refused at const.
  const RefusalCase cases[] = {
      // The empty set refuses every shape.
      {"#[a] pub struct S { x: u8 }", Support(), "named structs are not supported", "#"},
      {"struct S {}", Support(), "named structs are not supported", "struct"},
      {"pub(crate) struct S;", Support(), "tuple structs are not supported", "pub"},
      {"struct S();", Support(), "tuple structs are not supported", "struct"},
      {"struct S(u8);", named, "tuple structs are not supported", "struct"},
      {"enum E {}", Support(), "enums are not supported", "enum"},
      {"union U { a: u8 }", Support(), "unions are not supported", "union"},
      // The shape is checked before the parameters.
      {"enum E<T> { A(T) }", named, "enums are not supported", "enum"},
      // The first parameter not admitted, at its own first token.
      {"struct S<'a, T> { x: &'a T }", named, "lifetime generics are not supported", "'a"},
      {"struct S<'a, #[cfg(x)] T> { x: &'a T }", named | Support::LIFETIME_GENERICS,
       "type generics are not supported", "#"},
      {"struct S<T, const N: usize> { x: T }", named | Support::TYPE_GENERICS,
       "const generics are not supported", "const"},
      {"struct S<const N: usize, T> {}", named | Support::TYPE_GENERICS,
       "const generics are not supported", "const"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.item);
    Source src(c.item);
    auto gen = DeriveGenerator::build_for(src.tokens(), lex("impl Tr"));
    int mapped = 0;
    // Counts its calls, so that a refusal can be shown to come before any mapping and not merely
    // to win over its result.
    gen.support(c.support).inner_mapper(
        MapperBuild::new_().try_input_map([&](MapperBuild&, Input) -> Result<TokenStream> {
          ++mapped;
          return TokenStream();
        }));
    auto result = gen.try_to_tokens();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().level(), Level::Error);
    EXPECT_EQ(result.error().message(), c.message);
    // Exactly one span is expected, at the first token of the item or parameter. For an item with
    // attributes or a visibility that is # or pub, not struct.
    EXPECT_EQ(result.error().spans(), std::vector<Span>{src.at(c.at)});
    EXPECT_EQ(mapped, 0);
  }
}

TEST(DeriveGenerator, AdmitsWhatTheSupportedSetHolds) {
  // Together the four items use each of the seven flags; struct S; covers the tuple flag. No
  // mapper is set, so the union goes through here, although the default mapping of a union is a
  // fatal stop.
  for (const char* item : {"struct S<'a, T, const N: usize> { x: &'a [T; N] }", "struct S;",
                           "enum E { A }", "union U { a: u8 }"}) {
    SCOPED_TRACE(item);
    auto gen = DeriveGenerator::build_for(lex(item), lex("impl Tr"));
    gen.support(kAll);
    EXPECT_TRUE(gen.try_to_tokens());
  }
}

TEST(DeriveGenerator, SettingSupportTwiceKeepsTheSecondSet) {
  auto gen = DeriveGenerator::build_for(lex("enum E { A }"), lex("impl Tr"));
  // The second call replaces the set instead of adding to it. Were the two combined, ENUMS would
  // still be in and the enum would be admitted.
  gen.support(Support::ENUMS).support(Support::NAMED_STRUCTS);
  auto result = gen.try_to_tokens();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "enums are not supported");
}

TEST(DeriveGenerator, OutputLayoutAndSpans) {
  Source item("struct Point { x: u8 }");
  Source tmpl("impl ::morvane::FromMeta");
  auto gen = DeriveGenerator::build_for(item.tokens(), tmpl.tokens());
  gen.support(Support::NAMED_STRUCTS).inner_mapper(answering(word("fn")));
  auto result = gen.try_to_tokens();
  ASSERT_TRUE(result);
  // Written tokens at the call site; the trait path keeps the template's spans, the name the
  // item's. Both sources start at offset 0, so the expected text names each file's offsets.
  auto t = [&](const char* needle, int nth = 0) { return tmpl.where(tmpl.at(needle, nth)); };
  // Each :: is two punctuation tokens with spans of their own. The needles :m and :F find the
  // second colon of each pair, so the colons are expected at 5 and 6, then at 14 and 15.
  std::string path = ":" + t("::") + ":" + t(":m") + " morvane" + t("morvane") + " :" + t("::F") +
                     ":" + t(":F") + " FromMeta" + t("FromMeta");
  TokenStream impl_part = (*result)[7].group()->stream();
  // Index 0 is impl, and the path fills 1 to 6: two colons, morvane, two colons, FromMeta. That
  // leaves for at 7, the type name at 8 and the body at 9.
  EXPECT_EQ(tmpl.show(TokenStream(
                std::vector<syntax::TokenTree>(impl_part.begin() + 1, impl_part.begin() + 7))),
            path);
  EXPECT_EQ(impl_part[8].span(), item.at("Point"));
  EXPECT_EQ(item.text(*result),
            "# [ allow ( non_snake_case ) ] const _ : () = { impl :: morvane :: FromMeta for "
            "Point { fn } } ;");
  // Covers the nine outer tokens, including the brace group itself; the tokens inside it are
  // checked separately.
  for (std::size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8}) EXPECT_TRUE((*result)[i].span().is_call_site());
  EXPECT_TRUE(impl_part[0].span().is_call_site());  // `impl`
  EXPECT_TRUE(impl_part[7].span().is_call_site());  // `for`
  EXPECT_TRUE(impl_part[9].span().is_call_site());  // the body's braces
}

TEST(DeriveGenerator, OuterCodeComesBeforeTheImplAndInnerPiecesFillItsBody) {
  std::vector<std::string> order;
  // The name is captured by value because the parameter is gone once this lambda returns, while
  // order is captured by reference and outlives the generator.
  auto recording = [&](std::string name) {
    return MapperBuild::new_().try_input_map([&order, name](MapperBuild&, Input) {
      order.push_back(name);
      return Result<TokenStream>(word(name));
    });
  };
  Source src("struct S {}");
  auto gen = DeriveGenerator::build_for(src.tokens(), lex("impl Tr"));
  // Inner and outer mappers are registered alternately to show that each list keeps its own order.
  gen.support(Support::NAMED_STRUCTS)
      .outer_mapper(recording("o1"))
      .inner_mapper(recording("i1"))
      .outer_mapper(recording("o2"))
      .inner_mapper(recording("i2"));
  auto result = gen.try_to_tokens();
  ASSERT_TRUE(result);
  EXPECT_EQ(block_text(src, *result), "o1 o2 impl Tr for S { i1 i2 }");
  // Running order differs from output order: the inner mappers run first, although the code of the
  // outer ones is placed before the impl.
  EXPECT_EQ(order, (std::vector<std::string>{"i1", "i2", "o1", "o2"}));
}

TEST(DeriveGenerator, AFailingInnerMapperStopsBeforeTheOuterMappers) {
  int outer = 0;
  auto gen = DeriveGenerator::build_for(lex("struct S {}"), lex("impl Tr"));
  // The outer mapper has nothing to do with the failure. Its counter stays at 0 because the inner
  // mappers come first and the first error ends the run.
  gen.support(Support::NAMED_STRUCTS)
      .inner_mapper(failing(diagnostics::error(Span::call_site(), "inner failed")))
      .outer_mapper(MapperBuild::new_().try_input_map([&](MapperBuild&, Input) {
        ++outer;
        return Result<TokenStream>(TokenStream());
      }));
  auto result = gen.try_to_tokens();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "inner failed");
  EXPECT_EQ(outer, 0);
}

// Logs the name of each item it is shown, then accepts or refuses it. It holds a pointer to the
// caller's vector, so entries still arrive there after the validator has been passed on as a
// temporary; the vector must outlive the generator.
class RecordingValidator final : public Validator {
 public:
  RecordingValidator(std::vector<std::string>& seen, bool fail) : seen_(&seen), fail_(fail) {}
  Result<void> check_input(Input input) override {
    // Logged before the refusal, so a failing validator leaves its trace as well.
    seen_->emplace_back(input->ident().text());
    if (fail_) return unexpected(diagnostics::error(input->span(), "refused by validator"));
    return {};
  }

 private:
  std::vector<std::string>* seen_;
  bool fail_;
};

TEST(DeriveGenerator, TheValidatorRunsAfterTheChecksAndBeforeTheMappers) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    std::vector<std::string> seen;
    Source src("struct S {}");
    auto gen = DeriveGenerator::build_for(src.tokens(), lex("impl Tr"));
    gen.support(Support::NAMED_STRUCTS)
        .validator(RecordingValidator(seen, fail))
        .inner_mapper(MapperBuild::new_().try_input_map([&](MapperBuild&, Input) {
          seen.emplace_back("mapper");
          return Result<TokenStream>(TokenStream());
        }));
    auto result = gen.try_to_tokens();
    EXPECT_EQ(result.has_value(), !fail);
    // One vector takes the entries of validator and mapper, so its order is the order of the
    // calls. A refusal leaves S alone, since the mapper is not reached.
    EXPECT_EQ(seen,
              (fail ? std::vector<std::string>{"S"} : std::vector<std::string>{"S", "mapper"}));
  }
  // Refused shapes never reach the validator.
  std::vector<std::string> seen;
  auto gen = DeriveGenerator::build_for(lex("struct S;"), lex("impl Tr"));
  gen.support(Support::NAMED_STRUCTS).validator(RecordingValidator(seen, false));
  EXPECT_FALSE(gen.try_to_tokens());
  EXPECT_TRUE(seen.empty());
}

// Each replacement pair is the index of a template parameter, then the index of an input parameter
// that takes its name. The pairs are applied in the order listed, and that order can change the
// result.
struct GenericsCase {
  const char* trait_template;
  const char* item;
  std::vector<std::pair<std::size_t, std::size_t>> replacements;
  const char* block;
};

TEST(DeriveGenerator, ImplGenericsMergeTheTemplatesAndTheInputsAfterReplacement) {
  // Two rows traced. With X and <'a, A, B: Copy>, the pair 0, 1 counts only types, so index 1 is
  // B; it becomes X, and the header keeps the template's X without the Copy bound. With 'x, 'y and
  // <'a, 'b>, the pair 0, 0 turns 'a into 'x, then 1, 0 turns that same parameter into 'y, which
  // gives S<'y, 'b> while 'x stays declared in the header.
  const GenericsCase cases[] = {
      {"impl<'x> Scan<'x>",
       "struct S<'a> { r: &'a str }",
       {{0, 0}},
       "impl < 'x > Scan < 'x > for S < 'x > {}"},
      {"impl<'x> Scan<'x>",
       "struct S<'a> { r: &'a str }",
       {},
       "impl < 'x , 'a > Scan < 'x > for S < 'a > {}"},
      // Out of range on either side: nothing changes, no error.
      {"impl<'x> Scan<'x>",
       "struct S<'a> { r: &'a str }",
       {{1, 0}, {0, 1}},
       "impl < 'x , 'a > Scan < 'x > for S < 'a > {}"},
      // The input index counts the parameters of the template parameter's kind only. Lifetimes
      // lead the header, wherever they were declared.
      {"impl<T> Scan<T>",
       "struct S<'a> { r: &'a str }",
       {{0, 0}},
       "impl < 'a , T > Scan < T > for S < 'a > {}"},
      {"impl<X> Scan<X>",
       "struct S<'a, A, B: Copy> { r: &'a B }",
       {{0, 1}},
       "impl < 'a , X , A > Scan < X > for S < 'a , A , X > {}"},
      // Later pairs see the earlier renames.
      {"impl<'x, 'y> Two<'x, 'y>",
       "struct S<'a, 'b> { a: &'a u8, b: &'b u8 }",
       {{0, 0}, {1, 0}},
       "impl < 'x , 'y , 'b > Two < 'x , 'y > for S < 'y , 'b > {}"},
      // Renames reach bounds and the where clause.
      {"impl<'x> Scan<'x>",
       "struct S<'a, T: 'a> where T: 'a { r: &'a T }",
       {{0, 0}},
       "impl < 'x , T : 'x > Scan < 'x > for S < 'x , T > where T : 'x {}"},
      // Defaults are dropped; only the header carries bounds; lifetimes come first.
      {"impl Tr", "struct S<T: Copy = u8> { x: T }", {}, "impl < T : Copy > Tr for S < T > {}"},
      {"impl Tr", "struct S<T, 'a> { x: &'a T }", {}, "impl < 'a , T > Tr for S < 'a , T > {}"},
      {"impl Tr",
       "struct S<#[a] const N: usize = 3> {}",
       {},
       "impl < # [ a ] const N : usize > Tr for S < N > {}"},
      // A name the template already declares is not declared twice, whatever its kind.
      {"impl<T> Tr<T>", "struct S<T> { x: T }", {}, "impl < T > Tr < T > for S < T > {}"},
      {"impl<'t> Tr<'t>", "struct S<t> { x: t }", {}, "impl < 't > Tr < 't > for S < t > {}"},
  };
  for (const GenericsCase& c : cases) {
    SCOPED_TRACE(std::string(c.trait_template) + " + " + c.item);
    Source src(c.item);
    std::string seen_type;
    auto gen = DeriveGenerator::build_for(src.tokens(), lex(c.trait_template));
    gen.support(kAll).inner_mapper(
        MapperBuild::new_().try_input_map([&](MapperBuild&, Input input) {
          // Records the generics at mapping time, to be compared below with those of the
          // generator's input after the run.
          seen_type = src.text(syntax::to_token_stream(input->generics()));
          return Result<TokenStream>(TokenStream());
        }));
    // Pairs are registered one by one, in table order. An index outside either list is passed on
    // as it stands, because the generator is expected to ignore it.
    for (auto [i, j] : c.replacements) gen.replace_generic(i, j);
    auto result = gen.try_to_tokens();
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(block_text(src, *result), c.block);
    // The mappers see the generics as written.
    EXPECT_EQ(seen_type, src.text(syntax::to_token_stream(gen.input().generics())));
  }
}

TEST(DeriveGenerator, AReplacedNameTakesTheTemplatesSpan) {
  Source item("struct S<'a> { r: &'a str }");
  Source tmpl("impl<'x> Scan<'x>");
  auto gen = DeriveGenerator::build_for(item.tokens(), tmpl.tokens());
  gen.support(kAll).replace_generic(0, 0);
  auto result = gen.try_to_tokens();
  ASSERT_TRUE(result);
  const TokenStream impl_part = (*result)[7].group()->stream();
  // impl < ' x > Scan < ' x > for S < ' x > {}
  ASSERT_EQ(impl_part.size(), 17u);
  const syntax::Ident* renamed = impl_part[14].ident();
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->text(), "x");
  // The name's span is that of the declaration in the template, token 3, and not that of the later
  // use in Scan<'x>.
  EXPECT_EQ(renamed->span(), tmpl.tokens()[3].span());  // the `x` of `<'x>`
}

struct BoundsCase {
  const char* item;
  const char* bounds;
  const char* block;  // or the start of the error message
};

TEST(DeriveGenerator, TypeBoundPredicatesJoinTheWhereClause) {
  // Joining adds a comma only where one is needed: T: Copy and T: Clone get one between them. A
  // trailing comma that was written is kept, whether it came from the mapper or from the item.
  const BoundsCase cases[] = {
      {"struct S<T> { x: T }", "", "impl < T > Tr for S < T > {}"},
      {"struct S<T> { x: T }", "T: Clone,", "impl < T > Tr for S < T > where T : Clone , {}"},
      {"struct S<T> where T: Copy { x: T }", "T: Clone, T: Default",
       "impl < T > Tr for S < T > where T : Copy , T : Clone , T : Default {}"},
      {"struct S<T> where T: Copy, { x: T }", "", "impl < T > Tr for S < T > where T : Copy , {}"},
      // A where clause that holds no predicate is left out of the header.
      {"struct S<T> where { x: T }", "", "impl < T > Tr for S < T > {}"},
      {"struct S<T> where { x: T }", "T: Clone", "impl < T > Tr for S < T > where T : Clone {}"},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " + " + c.bounds);
    Source src(c.item);
    auto gen = DeriveGenerator::build_for(src.tokens(), lex("impl Tr"));
    // The mapper supplies bare predicates without the word where; the generator writes that word
    // once there is a predicate to follow it.
    gen.support(kAll).type_bound_mapper(answering(lex(c.bounds)));
    auto result = gen.try_to_tokens();
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(block_text(src, *result), c.block);
  }
}

TEST(DeriveGenerator, TypeBoundsThatAreNotPredicatesAreAnErrorAtTheParsersSpan) {
  // Without its colon this is no predicate. The parser stumbles at Clone, offset 2 in this source,
  // and the error has to keep that span although the tokens came out of a mapper.
  Source bounds("T Clone");
  auto gen = DeriveGenerator::build_for(lex("struct S<T> { x: T }"), lex("impl Tr"));
  gen.support(kAll).type_bound_mapper(answering(bounds.tokens()));
  auto result = gen.try_to_tokens();
  ASSERT_FALSE(result);
  const Diagnostic& d = result.error();
  EXPECT_EQ(d.level(), Level::Error);
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  // The next check requires the parser's own message to follow it.
  EXPECT_EQ(d.message().rfind("invalid type bounds: ", 0), 0u) << d.message();
  EXPECT_GT(d.message().size(), std::string("invalid type bounds: ").size());
  EXPECT_EQ(d.spans(), std::vector<Span>{bounds.at("Clone")});
}

TEST(DeriveGenerator, AFailingTypeBoundMapperIsReturnedUnchanged) {
  Source src("struct S<T> { x: T }");
  auto gen = DeriveGenerator::build_for(src.tokens(), lex("impl Tr"));
  gen.support(kAll).type_bound_mapper(failing(diagnostics::error(src.at("x"), "no bounds")));
  auto result = gen.try_to_tokens();
  ASSERT_FALSE(result);
  // The message has no invalid type bounds prefix: that is added when the mapper's tokens do not
  // parse, not when the mapper itself fails.
  EXPECT_EQ(result.error().message(), "no bounds");
  EXPECT_EQ(result.error().spans(), std::vector<Span>{src.at("x")});
}

TEST(DeriveGenerator, TheNoteNamesTheDeriveByTheFailuresLevel) {
  const struct {
    Level level;
    const char* note;
  } cases[] = {
      {Level::Error, "error occurred while deriving `FromMeta`"},
      {Level::Warning, "warning issued by `FromMeta` derive"},
      {Level::Note, "note issued by `FromMeta` derive"},
      {Level::Help, "help provided by `FromMeta` derive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    Source src("struct S { x: u8 }");
    // The note is expected to name FromMeta alone, so the path before it and the <'static> after
    // it must both be dropped.
    auto gen = DeriveGenerator::build_for(src.tokens(), lex("impl ::morvane::FromMeta<'static>"));
    gen.support(Support::NAMED_STRUCTS)
        .inner_mapper(
            MapperBuild::new_().try_input_map([&](MapperBuild&, Input) -> Result<TokenStream> {
              // The diagnostic already has a child, which shows that the note is appended after
              // existing children and does not replace them.
              return unexpected(Diagnostic::spanned(src.at("x"), c.level, "failed")
                                    .child(Level::Help, "an earlier child"));
            }));
    auto result = gen.try_to_tokens();
    ASSERT_FALSE(result);
    const Diagnostic& d = result.error();
    EXPECT_EQ(d.level(), c.level);
    EXPECT_EQ(d.message(), "failed");
    ASSERT_EQ(d.children().size(), 2u);
    EXPECT_EQ(d.children()[0].message(), "an earlier child");
    const Diagnostic& note = d.children()[1];
    // The wording follows the level of the failure, but the child itself is a Note in each case.
    EXPECT_EQ(note.level(), Level::Note);
    EXPECT_EQ(note.message(), c.note);
    EXPECT_EQ(note.spans(), std::vector<Span>{Span::call_site()});
  }
}

TEST(DeriveGenerator, ToTokensIsTheImplementationOrOnlyTheCompileErrors) {
  // Success: exactly the tokens of try_to_tokens.
  Source src("struct S { x: u8 }");
  auto ok = DeriveGenerator::build_for(src.tokens(), lex("impl Tr"));
  ok.support(Support::NAMED_STRUCTS).inner_mapper(answering(word("body")));
  auto expected = ok.try_to_tokens();
  ASSERT_TRUE(expected);
  // The same generator runs twice here, so mapping must not use up its state. show prints offsets
  // too, which makes this a comparison of spans as well as of text.
  EXPECT_EQ(src.show(ok.to_tokens()), src.show(*expected));

  // Failure: the error's invocation at its span, then the note's at the call site; no outer
  // code survives.
  auto failed = DeriveGenerator::build_for(src.tokens(), lex("impl Tr"));
  failed.support(Support::NAMED_STRUCTS)
      .outer_mapper(answering(word("outer")))
      .type_bound_mapper(answering(lex("T Clone")));
  const TokenStream out = failed.to_tokens();
  // Each invocation takes eight tokens: two colons, core, two colons, compile_error, the
  // exclamation mark and the brace group. The error fills 0 to 7 and the note 8 to 15, so the
  // messages lie in groups 7 and 15.
  ASSERT_EQ(out.size(), 16u) << src.text(out);
  EXPECT_TRUE(out[2].is_ident("core"));
  EXPECT_TRUE(out[5].is_ident("compile_error"));
  const syntax::Literal* first = out[7].group()->stream()[0].literal();
  ASSERT_NE(first, nullptr);
  // The literal's text is its source form, so the expected prefix starts with the quote character.
  EXPECT_EQ(std::string(first->text()).rfind("\"invalid type bounds: ", 0), 0u) << first->text();
  const syntax::Literal* second = out[15].group()->stream()[0].literal();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(std::string(second->text()).find("error occurred while deriving `Tr`"),
            std::string::npos);
  EXPECT_TRUE(out[8].span().is_call_site());
}

TEST(DeriveGenerator, ARefusedEnumIsTwoInvocationsAtTheItemAndAtTheCallSite) {
  Source src("enum E { A }");
  auto gen = DeriveGenerator::build_for(src.tokens(), lex("impl ::morvane::FromMeta"));
  gen.support(Support::NAMED_STRUCTS);
  const TokenStream out = gen.to_tokens();
  ASSERT_EQ(out.size(), 16u) << src.text(out);
  // The whole first invocation carries the span of the item's first token, and the second the call
  // site, so the compiler reports each message at its own place.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(out[i].span(), src.at("enum")) << i;
  for (std::size_t i = 8; i < 16; ++i) EXPECT_TRUE(out[i].span().is_call_site()) << i;
  EXPECT_EQ(src.text(TokenStream(std::vector<syntax::TokenTree>(out.begin(), out.begin() + 8))),
            ":: core :: compile_error ! { \"enums are not supported\" }");
  const syntax::Literal* note = out[15].group()->stream()[0].literal();
  ASSERT_NE(note, nullptr);
  EXPECT_NE(std::string(note->text()).find("error occurred while deriving `FromMeta`"),
            std::string::npos);
}

// An item nested deeper than the parser holds is valid Rust all the same: its derive is an
// error at the item, never a stop, and no mapper runs.
TEST(DeriveGenerator, AnItemTooDeepToParseIsAnErrorAtTheItem) {
  std::string deep = "#[doc = \"x\"] pub struct S { x: ";
  // Each & wraps the type in one more reference, which gives 100,000 levels. The attribute in
  // front makes # the first token, and that is where the error must point.
  for (int i = 0; i < 100'000; ++i) deep += "&";
  Source src(deep + "u8 }");
  auto gen = DeriveGenerator::build_for(src.tokens(), lex("impl Tr"));
  gen.support(Support::NAMED_STRUCTS).inner_mapper(answering(word("body")));
  auto result = gen.try_to_tokens();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "nesting is too deep");
  EXPECT_EQ(result.error().spans(), std::vector<Span>{src.at("#")});
  // The single child is the note naming the derive, so this failure passes through the same path
  // as the others. Unlike malformed input, it does not stop build_for.
  ASSERT_EQ(result.error().children().size(), 1u);
}

TEST(DeriveGenerator, MalformedTemplateOrInputIsAFatalStop) {
  // In the second row both halves are malformed, and the message shows which one is reported. The
  // last row is refused because a second item follows a complete one.
  const struct {
    const char* item;
    const char* trait_template;
    const char* message_start;
  } cases[] = {
      {"struct S {}", "struct X", "invalid impl token stream: "},
      // The template is parsed first.
      {"fn f() {}", "impl Tr for", "invalid impl token stream: "},
      {"fn f() {}", "impl Tr", "invalid derive input: "},
      {"struct S {} struct T {}", "impl Tr", "invalid derive input: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    try {
      (void)DeriveGenerator::build_for(lex(c.item), lex(c.trait_template));
      // Reached only when build_for returns normally, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "no fatal stop";
    } catch (const Fatal& fatal) {
      const std::string message = fatal.what();
      EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
      EXPECT_GT(message.size(), std::string(c.message_start).size());
    }
  }
}

TEST(TraitItem, ParseKeepsThePathAndNamesItsLastSegment) {
  const TraitItem t = TraitItem::parse(lex("impl<'x, T> ::a::Scan<'x, T>"));
  // An empty source, used only for its text function; the printed tokens come from the parsed
  // template.
  Source none("");
  EXPECT_EQ(none.text(syntax::to_token_stream(t.trait_path)), ":: a :: Scan < 'x , T >");
  // The name is the bare last segment, without a:: or the arguments, which is the form the
  // derive's note quotes.
  EXPECT_EQ(t.trait_name.text(), "Scan");
  EXPECT_EQ(t->generics.params.size(), 2u);
}

}  // namespace
}  // namespace morvane::core
