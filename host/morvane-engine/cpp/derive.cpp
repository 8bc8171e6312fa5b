// The derive framework driven from Rust: generators by handle, proxies of the Rust mappers, the
// item's model and the views' questions (see derive.hpp).
//
// A node is named on the wire by its level and where it sits: the level (0 input, 1 struct,
// 2 enum, 3 variant, 4 fields, 5 field), then for a variant, for fields and for a field the
// variant's number plus one (0: the struct's or union's own fields), and for a field its
// index. A callback is asked with the proxy's role (0 inner mapper, 1 outer mapper, 2 type
// bound mapper, 3 validator, 255 the mapper of a default mapping), its index, the level (6:
// the validator's check) and the node, plus the tokens for the output level; it answers with
// the mapper's mask of levels after the call and a result: 0, a diagnostic and an empty
// stream; 1 and a stream (nothing for the validator); or 2 and the number of a piece, tokens
// the Rust side keeps (see `piece`).
#include "derive.hpp"

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/fatal.hpp"
#include "core/derived.hpp"
#include "core/ext.hpp"
#include "core/field.hpp"
#include "core/generator.hpp"
#include "core/mapper.hpp"
#include "facade.hpp"
#include "syntax/parse.hpp"
#include "syntax/symbol.hpp"

namespace morvane::host {
namespace derive_bridge {

using diagnostics::Diagnostic;
using diagnostics::Result;
using syntax::TokenStream;

// The Rust side's entry for callbacks: the context the call named, the request, and where the
// answer is (Rust's memory, valid until the next call with that context). Nonzero: the callback
// panicked and answers nothing.
using Callback = std::uint32_t (*)(void* context, const std::uint8_t* request,
                                   std::size_t request_len, const std::uint8_t** answer,
                                   std::size_t* answer_len);

enum Level : std::uint8_t { kInput, kStruct, kEnum, kVariant, kFields, kField, kCheck };
enum Role : std::uint8_t { kInner, kOuter, kTypeBound, kValidator, kDefault = 255 };

// Thrown through the engine's walk when a Rust callback panicked: the operation that made the
// call catches it and answers "unwound".
struct Unwound {};

// The callee of one call: where the callback goes and the mapper's levels.
struct Target {
  Callback callback = nullptr;
  void* context = nullptr;
  std::uint8_t mask = 0;
};

// What `derive_run` gives the generator's proxies while it runs.
struct Run {
  Callback callback;
  void* context;
  // The masks of the inner mappers, the outer mappers and the type bound mapper.
  std::vector<std::uint8_t> masks[3];
};

struct Slot {
  std::uint32_t generation = 0;
  std::unique_ptr<core::DeriveGenerator> generator;
  // The table of what the Rust side sent, between exchanges; during one, the reader `holder`
  // has it.
  std::vector<Sent> sent;
  Reader* holder = nullptr;
  Run* run = nullptr;
  // Keeps the thread's interned texts, which the generator's tokens name, alive between the
  // exchanges.
  std::unique_ptr<syntax::Symbol::Scope> texts;
  // The numbers of the pieces the Rust side keeps, as its answers named them.
  std::unordered_set<std::uint64_t> pieces;
};

// A thread's generators. Rust's generator holds tokens of one thread, so its handle is used
// on that thread alone.
std::vector<std::unique_ptr<Slot>>& slots() {
  thread_local std::vector<std::unique_ptr<Slot>> table;
  return table;
}

Slot& find(Reader& in) {
  std::uint32_t index = in.u32();
  std::uint32_t generation = in.u32();
  auto& table = slots();
  if (index >= table.size() || table[index]->generation != generation || !table[index]->generator) {
    fatal("stale derive generator handle");
  }
  return *table[index];
}

// Gives `reader` the slot's table of sent leaves for the length of an exchange, from the
// reader that has it (the exchange this one is nested in) or from the slot, and hands it back
// at the end, whatever way the exchange ends.
class Borrow {
 public:
  Borrow(Slot& slot, Reader& reader) : slot_(slot), reader_(reader), previous_(slot.holder) {
    reader.resume(previous_ ? previous_->take_sent() : std::move(slot.sent));
    slot.holder = &reader;
  }
  ~Borrow() {
    if (previous_) {
      previous_->resume(reader_.take_sent());
    } else {
      slot_.sent = reader_.take_sent();
    }
    slot_.holder = previous_;
  }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;

 private:
  Slot& slot_;
  Reader& reader_;
  Reader* previous_;
};

// --- The model of the item ---------------------------------------------------------------

template <class Node>
void write_tokens(Writer& out, const Node& node) {
  TokenStream tokens;
  node.to_tokens(tokens);
  out.stream(tokens);
}

// span, u8 raw, text: the Rust side makes the identifier itself, which costs less than a
// stream of one.
void write_ident(Writer& out, const syntax::Ident& ident) {
  out.span(ident.span());
  out.u8(ident.is_raw() ? 1 : 0);
  out.text(ident.text());
}

// u8 and the stream, or 0 when the node prints as nothing.
template <class Node>
void write_optional_tokens(Writer& out, const Node& node) {
  TokenStream tokens;
  node.to_tokens(tokens);
  out.u8(tokens.empty() ? 0 : 1);
  if (!tokens.empty()) out.stream(tokens);
}

// count, each attribute as written.
void write_attrs(Writer& out, const syntax::Attributes& attrs) {
  out.varint(attrs.size());
  for (const syntax::Attribute& attr : attrs) write_tokens(out, attr);
}

// count, each parameter (u8 kind, its name, its tokens); `<...>` as written; u8 and the where
// clause as written.
void write_generics(Writer& out, const syntax::Generics& generics) {
  out.varint(generics.params.size());
  for (const syntax::GenericParam& param : generics.params) {
    out.u8(static_cast<std::uint8_t>(core::GenericExt::kind(param)));
    write_ident(out, core::GenericParamExt::ident(param));
    write_tokens(out, param);
  }
  write_tokens(out, generics);
  out.u8(generics.where_clause ? 1 : 0);
  if (generics.where_clause) write_tokens(out, *generics.where_clause);
}

// u8 form (0 named, 1 unnamed, 2 unit), count, each field: attributes, visibility (optional
// tokens), u8 and its name, type, binding identifier.
void write_fields(Writer& out, const core::Fields& fields) {
  out.u8(static_cast<std::uint8_t>(fields.form.kind()));
  std::vector<core::Field> list = fields.iter();
  out.varint(list.size());
  for (const core::Field& field : list) {
    write_attrs(out, field->attrs);
    write_optional_tokens(out, field->vis);
    out.u8(field->ident ? 1 : 0);
    if (field->ident) write_ident(out, *field->ident);
    write_tokens(out, field->ty);
    write_ident(out, field.match_ident());
  }
}

// u8 kind (0 struct, 1 enum, 2 union), attributes, visibility (optional tokens), name,
// generics, then the fields,
// or the variants (count, each: attributes, name, u8 and the discriminant, fields).
void write_model(Writer& out, const core::ItemInput& item) {
  const core::Input input(item);
  out.u8(static_cast<std::uint8_t>(item.kind()));
  write_attrs(out, item.attrs());
  write_optional_tokens(out, item.vis());
  write_ident(out, item.ident());
  write_generics(out, item.generics());
  if (const core::StructDerived* data = input.as_struct()) {
    write_fields(out, data->fields());
  } else if (const core::EnumDerived* data = input.as_enum()) {
    std::vector<core::VariantDerived> variants = data->variants();
    out.varint(variants.size());
    for (const core::VariantDerived& variant : variants) {
      write_attrs(out, variant->attrs);
      write_ident(out, variant->ident);
      out.u8(variant->discriminant ? 1 : 0);
      if (variant->discriminant) write_tokens(out, *variant->discriminant);
      write_fields(out, variant.fields());
    }
  } else {
    write_fields(out, input.as_union()->fields());
  }
}

// --- Nodes by number -------------------------------------------------------------------------

std::uint64_t variant_number(const core::VariantDerived& variant) {
  return static_cast<std::uint64_t>(variant.node - variant.parent->variants.values().data()) + 1;
}

std::uint64_t parent_number(const core::FieldParent& parent) {
  const core::VariantDerived* variant = parent.as_variant();
  return variant ? variant_number(*variant) : 0;
}

// The nodes of one generator's item that a number names, checked.
class Nodes {
 public:
  explicit Nodes(const core::ItemInput& item) : input_(item) {}

  const core::Input& input() const { return input_; }
  const core::StructDerived& item_struct() const {
    if (!input_.as_struct()) fatal("derive node: the item is no struct");
    return *input_.as_struct();
  }
  const core::EnumDerived& item_enum() const {
    if (!input_.as_enum()) fatal("derive node: the item is no enum");
    return *input_.as_enum();
  }
  core::VariantDerived variant(std::uint64_t number) const {
    const core::EnumDerived& data = item_enum();
    if (number == 0 || number > data->variants.size()) fatal("derive node: no such variant");
    return core::VariantDerived::from(data->variants[number - 1], data);
  }
  core::Fields fields(std::uint64_t number) const {
    if (number != 0) return variant(number).fields();
    if (const core::StructDerived* data = input_.as_struct()) return data->fields();
    if (const core::UnionDerived* data = input_.as_union()) return data->fields();
    fatal("derive node: an enum has no fields of its own");
  }
  core::Field field(std::uint64_t number, std::uint64_t index) const {
    core::Fields list = fields(number);
    if (index >= list.size()) fatal("derive node: no such field");
    return list.at(index);
  }

 private:
  core::Input input_;
};

// --- Proxies of the Rust mappers ---------------------------------------------------------

// What stands for tokens that the Rust side keeps: an identifier it replaces by them when it
// reads an answer. The engine only places a mapper's tokens (but for the type bound mapper's,
// which it parses and the Rust side sends as they are), so most of a derive's output never
// crosses the wire.
constexpr std::string_view kPiece = "__morvane_piece_";

// A placeholder of the piece `index`, which the Rust side keeps; the slot notes the number, so
// that only its own placeholders are taken for pieces (`write_placed`).
TokenStream piece(Slot& slot, std::uint64_t index) {
  slot.pieces.insert(index);
  return TokenStream{syntax::Ident(std::string(kPiece) + std::to_string(index), syntax::Span())};
}

// The number of the piece whose placeholder `tree` is, if it is one of the slot's.
std::optional<std::uint64_t> piece_number(const Slot& slot, const syntax::TokenTree& tree) {
  const syntax::Ident* ident = tree.ident();
  if (!ident || ident->is_raw() || !ident->text().starts_with(kPiece)) return std::nullopt;
  std::string_view digits = ident->text().substr(kPiece.size());
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (!slot.pieces.contains(number)) return std::nullopt;
  return number;
}

bool holds_piece(const Slot& slot, const TokenStream& tokens) {
  for (const syntax::TokenTree& tree : tokens) {
    if (const syntax::Group* group = tree.group()) {
      if (holds_piece(slot, group->stream())) return true;
    } else if (piece_number(slot, tree)) {
      return true;
    }
  }
  return false;
}

// `tokens` as parts, so that the Rust side puts its pieces in as it reads, with no group to take
// apart and make again: 1 and a stream of trees that hold no piece; 2 and a piece's number; 3,
// a group that holds one (its delimiter's code and its span), its parts and 0; 0 at the end.
// The groups that hold pieces are the engine's own assembly, a few levels deep.
void write_placed(Writer& out, const Slot& slot, const TokenStream& tokens) {
  TokenStream run;
  auto flush = [&]() {
    if (run.empty()) return;
    out.u8(1);
    out.stream(run);
    run = TokenStream();
  };
  for (const syntax::TokenTree& tree : tokens) {
    const syntax::Group* group = tree.group();
    if (group && holds_piece(slot, group->stream())) {
      flush();
      out.u8(3);
      out.u8(delimiter_code(group->delimiter()));
      out.span(group->span());
      write_placed(out, slot, group->stream());
    } else if (std::optional<std::uint64_t> number =
                   group ? std::nullopt : piece_number(slot, tree)) {
      flush();
      out.u8(2);
      out.varint(*number);
    } else {
      run.push_back(tree);
    }
  }
  flush();
  out.u8(0);
}

// A Rust mapper as the engine walks it: a level in the mapper's mask goes to Rust, any other
// runs its default mapping here, through this proxy.
class RustMapper final : public core::Mapper {
 public:
  // A mapper the generator holds: its callee is the running derive's.
  RustMapper(Slot& slot, Role role, std::uint32_t index)
      : slot_(&slot), role_(role), index_(index) {}
  // The mapper of a default mapping, whose callee is `target`.
  RustMapper(Slot& slot, Target& target) : slot_(&slot), role_(kDefault), target_(&target) {}

  Result<TokenStream> map_input(core::Input input) override {
    if (!wants(kInput)) return core::input_default(*this, input);
    return call(kInput, [](Writer&) {});
  }
  Result<TokenStream> map_struct(core::StructDerived data) override {
    if (!wants(kStruct)) return core::struct_default(*this, data);
    return call(kStruct, [](Writer&) {});
  }
  Result<TokenStream> map_enum(core::EnumDerived data) override {
    if (!wants(kEnum)) return core::enum_default(*this, data);
    return call(kEnum, [](Writer&) {});
  }
  Result<TokenStream> map_variant(core::VariantDerived variant) override {
    if (!wants(kVariant)) return core::variant_default(*this, variant);
    return call(kVariant, [&](Writer& w) { w.varint(variant_number(variant)); });
  }
  Result<TokenStream> map_fields(core::Fields fields) override {
    if (!wants(kFields)) return core::fields_default(*this, fields);
    return call(kFields, [&](Writer& w) { w.varint(parent_number(fields.parent)); });
  }
  Result<TokenStream> map_field(core::Field field) override {
    if (!wants(kField)) return core::field_default(*this, field);
    return call(kField, [&](Writer& w) {
      w.varint(parent_number(field.field.parent));
      w.varint(field.index);
    });
  }

  // The validator's check: the answer is 1 with no stream on success.
  Result<void> check() {
    Result<TokenStream> result = call(kCheck, [](Writer&) {});
    if (!result) return unexpected(std::move(result).error());
    return {};
  }

 private:
  Run& run() const {
    if (!slot_->run) fatal("a derive mapper called outside its derive");
    return *slot_->run;
  }
  std::uint8_t& mask() const {
    if (target_) return target_->mask;
    std::vector<std::uint8_t>& masks = run().masks[role_];
    if (index_ >= masks.size()) fatal("derive mapper without a mask");
    return masks[index_];
  }
  bool wants(Level level) const { return (mask() >> level) & 1; }

  template <class WriteNode>
  Result<TokenStream> call(Level level, WriteNode write_node) {
    Writer request;
    request.u8(role_);
    request.varint(index_);
    request.u8(level);
    write_node(request);
    Callback callback = target_ ? target_->callback : run().callback;
    void* context = target_ ? target_->context : run().context;
    const std::uint8_t* answer = nullptr;
    std::size_t answer_len = 0;
    const std::string& bytes = request.buffer();
    if (callback(context, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                 &answer, &answer_len) != 0) {
      throw Unwound{};
    }
    Reader in(std::string_view(reinterpret_cast<const char*>(answer), answer_len));
    Borrow borrow(*slot_, in);
    std::uint8_t mask_after = in.u8();
    if (role_ != kValidator) mask() = mask_after;
    std::uint8_t tag = in.u8();
    if (tag == 0) {
      Diagnostic failure = read_diagnostic(in);
      // An empty stream follows, which takes the handles of the diagnostic's spans into the
      // table, so that the next exchange's streams start after them.
      in.stream();
      in.finish();
      return unexpected(std::move(failure));
    }
    TokenStream tokens;
    if (tag == 2) {
      tokens = piece(*slot_, in.varint());
    } else if (tag != 1) {
      fatal("malformed callback answer: result tag");
    } else if (level != kCheck) {
      tokens = in.stream();
    }
    in.finish();
    return tokens;
  }

  Slot* slot_;
  Role role_;
  std::uint32_t index_ = 0;
  Target* target_ = nullptr;
};

class RustValidator final : public core::Validator {
 public:
  explicit RustValidator(Slot& slot) : mapper_(slot, kValidator, 0) {}
  Result<void> check_input(core::Input) override { return mapper_.check(); }

 private:
  RustMapper mapper_;
};

// u8 1 and the stream as parts, or u8 0 and the diagnostic.
void write_result(Writer& out, const Slot& slot, const Result<TokenStream>& result) {
  if (result) {
    out.u8(1);
    write_placed(out, slot, *result);
  } else {
    out.u8(0);
    write_diagnostic(out, result.error());
  }
}

Target read_target(Reader& in, std::uint8_t mask) {
  Target target;
  target.mask = mask;
  target.callback = reinterpret_cast<Callback>(static_cast<std::uintptr_t>(in.varint()));
  target.context = reinterpret_cast<void*>(static_cast<std::uintptr_t>(in.varint()));
  return target;
}

}  // namespace derive_bridge

// Each operation uses the names above with a directive of its own: the engine crate compiles
// several sources as one unit, where one at namespace scope would reach the others.

void derive_build(Reader& in, Writer& out) {
  using namespace derive_bridge;
  TokenStream input = in.stream();
  TokenStream trait_template = in.stream();
  in.finish();
  auto generator = std::make_unique<core::DeriveGenerator>(
      core::DeriveGenerator::build_for(std::move(input), std::move(trait_template)));

  auto& table = slots();
  std::size_t index = 0;
  while (index < table.size() && table[index]->generator) ++index;
  if (index == table.size()) table.push_back(std::make_unique<Slot>());
  Slot& slot = *table[index];
  out.varint(index);
  out.varint(slot.generation);
  write_model(out, generator->input());
  slot.generator = std::move(generator);
  slot.sent = in.take_sent();
  slot.texts = std::make_unique<syntax::Symbol::Scope>();
}

void derive_free(Reader& in, Writer&) {
  using namespace derive_bridge;
  Slot& slot = find(in);
  in.finish();
  if (slot.holder) fatal("a derive generator freed while it runs");
  slot.generator.reset();
  slot.sent = {};
  slot.pieces = {};
  ++slot.generation;
  slot.texts.reset();
}

// Settings: 0 `support` (u8 bits); 1 a mapper (u8 role 0 inner, 1 outer, 2 type bound; its
// index on the Rust side); 2 the validator; 3 a generic replacement (two indices).
void derive_configure(Reader& in, Writer&) {
  using namespace derive_bridge;
  Slot& slot = find(in);
  core::DeriveGenerator& generator = *slot.generator;
  switch (in.u8()) {
    case 0:
      generator.support(core::Support(in.u8()));
      break;
    case 1: {
      std::uint8_t role = in.u8();
      std::uint32_t index = in.u32();
      if (role == kInner) {
        generator.inner_mapper(RustMapper(slot, kInner, index));
      } else if (role == kOuter) {
        generator.outer_mapper(RustMapper(slot, kOuter, index));
      } else if (role == kTypeBound) {
        generator.type_bound_mapper(RustMapper(slot, kTypeBound, 0));
      } else {
        fatal("derive setting: mapper role");
      }
      break;
    }
    case 2:
      generator.validator(RustValidator(slot));
      break;
    case 3: {
      std::uint64_t trait_index = in.varint();
      std::uint64_t input_index = in.varint();
      generator.replace_generic(trait_index, input_index);
      break;
    }
    default:
      fatal("derive setting: kind");
  }
  in.finish();
}

// Outcomes of a run or a default mapping: 0 a diagnostic, 1 a stream, 2 unwound (a callback
// panicked).
void derive_run(Reader& in, Writer& out) {
  using namespace derive_bridge;
  Slot& slot = find(in);
  bool emit = in.u8() != 0;
  Run run{nullptr, nullptr, {}};
  for (std::vector<std::uint8_t>& masks : run.masks) {
    std::uint32_t count = in.count();
    for (std::uint32_t i = 0; i < count; ++i) masks.push_back(in.u8());
  }
  Target target = read_target(in, 0);
  run.callback = target.callback;
  run.context = target.context;
  in.finish();
  if (slot.run) fatal("a derive generator run inside its own run");
  struct Running {
    Slot& slot;
    ~Running() { slot.run = nullptr; }
  } running{slot};
  slot.run = &run;
  Borrow borrow(slot, in);
  try {
    if (emit) {
      TokenStream tokens = slot.generator->to_tokens();
      out.u8(1);
      write_placed(out, slot, tokens);
    } else {
      write_result(out, slot, slot.generator->try_to_tokens());
    }
  } catch (const Unwound&) {
    out.buffer().clear();
    out.u8(2);
  }
}

void derive_default(Reader& in, Writer& out) {
  using namespace derive_bridge;
  Slot& slot = find(in);
  std::uint8_t level = in.u8();
  std::uint64_t number = level >= kVariant ? in.varint() : 0;
  std::uint64_t index = level == kField ? in.varint() : 0;
  std::uint8_t mask = in.u8();
  Target target = read_target(in, mask);
  in.finish();
  if (!slot.run) fatal("a default mapping outside its derive");
  Borrow borrow(slot, in);
  RustMapper mapper(slot, target);
  const Nodes nodes(slot.generator->input());
  try {
    Result<TokenStream> result = [&]() -> Result<TokenStream> {
      switch (level) {
        case kInput:
          return core::input_default(mapper, nodes.input());
        case kStruct:
          return core::struct_default(mapper, nodes.item_struct());
        case kEnum:
          return core::enum_default(mapper, nodes.item_enum());
        case kVariant:
          return core::variant_default(mapper, nodes.variant(number));
        case kFields:
          return core::fields_default(mapper, nodes.fields(number));
        case kField:
          return core::field_default(mapper, nodes.field(number, index));
        default:
          fatal("derive node: level");
      }
    }();
    write_result(out, slot, result);
  } catch (const Unwound&) {
    out.buffer().clear();
    out.u8(2);
  }
}

// Questions: 0 the node as written; 1 `match_tokens` of fields; 2 `surround` of fields, with
// the piece to surround (its number plus one, 0 for no tokens).
void derive_node(Reader& in, Writer& out) {
  using namespace derive_bridge;
  Slot& slot = find(in);
  Borrow borrow(slot, in);
  std::uint8_t question = in.u8();
  std::uint8_t level = in.u8();
  std::uint64_t number = level >= kVariant ? in.varint() : 0;
  std::uint64_t index = level == kField ? in.varint() : 0;
  const Nodes nodes(slot.generator->input());
  TokenStream tokens;
  if (question == 0) {
    switch (level) {
      case kInput:
        nodes.input().to_tokens(tokens);
        break;
      case kStruct:
        nodes.item_struct().to_tokens(tokens);
        break;
      case kEnum:
        nodes.item_enum().to_tokens(tokens);
        break;
      case kVariant:
        nodes.variant(number).to_tokens(tokens);
        break;
      case kFields:
        nodes.fields(number).to_tokens(tokens);
        break;
      case kField:
        nodes.field(number, index).to_tokens(tokens);
        break;
      default:
        fatal("derive node: level");
    }
  } else if (level != kFields) {
    fatal("derive node: a question of fields about another node");
  } else if (question == 1) {
    tokens = nodes.fields(number).match_tokens();
  } else if (question == 2) {
    std::uint64_t surrounded = in.varint();
    tokens =
        nodes.fields(number).surround(surrounded ? piece(slot, surrounded - 1) : TokenStream());
  } else {
    fatal("derive node: question");
  }
  in.finish();
  write_placed(out, slot, tokens);
}

// Operations: 0 `add_where_predicates` (stream predicates); 1 `replace` (the identifier and its
// replacement, each a stream of one identifier); 2 the impl's parameters, the type's arguments
// and the where clause (three streams). The generics are sent as `<...>` and the where clause.
void derive_generics(Reader& in, Writer& out) {
  using namespace derive_bridge;
  std::uint8_t operation = in.u8();
  auto parsed = syntax::parse_generics(in.stream());
  if (!parsed) fatal("invalid generics: " + parsed.error().to_string());
  syntax::Generics generics = std::move(parsed).value();
  auto one_ident = [&]() {
    TokenStream tokens = in.stream();
    if (tokens.size() != 1 || !tokens[0].is_ident()) fatal("derive generics: not an identifier");
    return *tokens[0].ident();
  };
  switch (operation) {
    case 0: {
      auto predicates = syntax::parse_where_predicates(in.stream());
      in.finish();
      if (!predicates) {
        out.u8(kFailure);
        write_diagnostic(out, Diagnostic(std::move(predicates).error()));
        return;
      }
      core::GenericsExt::add_where_predicates(generics, std::move(predicates).value());
      break;
    }
    case 1: {
      syntax::Ident ident = one_ident();
      syntax::Ident with = one_ident();
      in.finish();
      core::GenericsExt::replace(generics, ident, with);
      break;
    }
    case 2: {
      in.finish();
      TokenStream params, args, where_clause;
      generics.impl_generics_to_tokens(params);
      generics.type_generics_to_tokens(args);
      generics.where_clause_to_tokens(where_clause);
      out.stream(params);
      out.stream(args);
      out.stream(where_clause);
      return;
    }
    default:
      fatal("derive generics: operation");
  }
  out.u8(kValue);
  write_generics(out, generics);
}

}  // namespace morvane::host
