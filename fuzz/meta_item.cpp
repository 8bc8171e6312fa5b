// Fuzzes the meta item reader on any token stream: as an item (`attr(a, b = 2)`) and as an
// outer attribute (`#[attr(...)]`). Either reads or fails with a message; an item that read
// prints back to exactly the tokens it was read from, and every accessor answers on it.
#include "core/from_meta/meta_item.hpp"

#include <vector>

#include "fuzz/common.hpp"

namespace {

using morvane::core::from_meta::MetaItem;
using namespace morvane::syntax;

// Walks an item and its nested items with a stack, asking each everything it answers.
void visit(const MetaItem& root) {
  std::vector<const MetaItem*> work{&root};
  while (!work.empty()) {
    const MetaItem* item = work.back();
    work.pop_back();
    (void)item->description();
    (void)item->span();
    (void)item->name();
    (void)item->is_bare();
    (void)item->path();
    (void)item->parse_value("path");
    if (auto items = item->list()) {
      for (const MetaItem& nested : *items) work.push_back(&nested);
    }
  }
}

template <class Read>
void check(const TokenStream& tokens, Read read, bool exact) {
  auto result = read(tokens);
  if (!result) {
    if (result.error().message().empty()) morvane::fuzz::fail("syntax error without a message");
    return;
  }
  visit(*result);
  TokenStream printed = result->to_token_stream();
  if (exact && print(printed) != print(tokens)) morvane::fuzz::fail("an item prints differently");
  morvane::fuzz::check_prints(printed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input is one derive's worth of texts, freed when it is done, as the host does.
  morvane::syntax::Symbol::Scope texts;
  TokenStream tokens;
  if (!morvane::fuzz::input_tokens(data, size, tokens)) return 0;
  check(
      tokens, [](const TokenStream& t) { return MetaItem::from_tokens(t); }, true);
  check(
      tokens, [](const TokenStream& t) { return MetaItem::from_attribute_tokens(t); }, false);
  return 0;
}
