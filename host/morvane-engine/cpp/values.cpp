// The values that attribute arguments convert into: strings, booleans, characters, integers
// and floats, for the facade's `FromMeta` implementations of those Rust types. The conversions
// themselves are the engine's (core/from_meta/value.hpp); this is their wire.
//
// On the wire the wanted type is a class byte (`MORVANE_VALUE_CLASS` of wire.def); an integer
// adds u8 signed, u8 bits and the type's name, a float u8 bits and its name. The answer is a
// result: a string as text, a bool as u8, a char as its code point, integers and floats as
// decimal text that Rust's `str::parse` reads back exactly, a literal and tokens as a stream.
#include <cstdint>
#include <string>

#include "common/fatal.hpp"
#include "core/from_meta/value.hpp"
#include "facade.hpp"

namespace morvane::host {
namespace {

using core::from_meta::MetaItem;
using diagnostics::Diagnostic;
using diagnostics::Result;

struct Wanted {
  // The value types, from the list both sides share (wire.def).
  enum Class : std::uint8_t {
#define MORVANE_VALUE_CLASS(name, code) name = code,
#include "wire.def"
  } kind = String;
  bool is_signed = false;
  unsigned bits = 0;
  std::string name;
};

}  // namespace

void meta_value(Reader& in, Writer& out) {
  MetaItem item = read_item(in);
  Wanted wanted;
  wanted.kind = static_cast<Wanted::Class>(in.u8());
  if (wanted.kind == Wanted::Integer) {
    wanted.is_signed = in.u8() != 0;
    wanted.bits = in.u8();
    wanted.name = in.text();
    if (wanted.bits < 8 || wanted.bits > 128) fatal("malformed bridge input: integer width");
  } else if (wanted.kind == Wanted::Float) {
    wanted.bits = in.u8();
    wanted.name = in.text();
  } else if (wanted.kind > Wanted::Tokens) {
    fatal("malformed bridge input: value type");
  }
  in.finish();

  auto fail = [&](const Diagnostic& diagnostic) {
    out.u8(kFailure);
    write_diagnostic(out, diagnostic);
  };
  namespace values = core::from_meta;
  core::from_meta::NumberType type{wanted.is_signed, wanted.bits, wanted.name};
  switch (wanted.kind) {
    case Wanted::String: {
      Result<std::string> value = values::string_value(item);
      if (!value) return fail(value.error());
      out.u8(kValue);
      out.text(*value);
      return;
    }
    case Wanted::Bool: {
      Result<bool> value = values::bool_value(item);
      if (!value) return fail(value.error());
      out.u8(kValue);
      out.u8(*value ? 1 : 0);
      return;
    }
    case Wanted::Char: {
      Result<char32_t> value = values::char_value(item);
      if (!value) return fail(value.error());
      out.u8(kValue);
      out.varint(*value);
      return;
    }
    case Wanted::Literal:
    case Wanted::Tokens: {
      if (wanted.kind == Wanted::Literal) {
        Result<syntax::Literal> literal = values::literal_value(item);
        if (!literal) return fail(literal.error());
        out.u8(kValue);
        out.stream(syntax::TokenStream{*literal});
        return;
      }
      Result<syntax::TokenStream> tokens = values::tokens_value(item);
      if (!tokens) return fail(tokens.error());
      out.u8(kValue);
      out.stream(*tokens);
      return;
    }
    case Wanted::Integer:
    case Wanted::Float: {
      Result<std::string> value = wanted.kind == Wanted::Integer ? values::integer_value(item, type)
                                                                 : values::float_value(item, type);
      if (!value) return fail(value.error());
      out.u8(kValue);
      out.text(*value);
      return;
    }
  }
}

}  // namespace morvane::host
