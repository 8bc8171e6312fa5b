// The engine's C ABI: the one entry point the Rust crates call, and the buffer it hands back.
//
// `morvane_bridge_call(op, input, output)` runs one operation on a wire-format buffer (wire.hpp)
// and answers with another, inside a scope of interned texts (syntax/symbol.hpp). Nothing
// thrown inside an operation leaves this file: a fatal stop comes back as status 1 with its
// message as the output, and so does any other exception (the compiler process that loaded the
// engine must never see one unwind into Rust frames). The engine calls back into Rust only for
// the derive framework's mappers (derive.hpp), whose Rust side catches every panic before it
// reaches the engine.
//
// Output buffers are allocated here with `malloc` and released with `morvane_bridge_free`, so
// each side frees only what its own allocator made.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "codegen/lib.hpp"
#include "common/fatal.hpp"
#include "derive.hpp"
#include "facade.hpp"
#include "syntax/lexer.hpp"
#include "syntax/symbol.hpp"
#include "wire.hpp"

namespace morvane::host {
namespace {

// Operation codes, from the list both sides share.
enum class Op : std::uint32_t {
#define MORVANE_OP(name, code) name = code,
#include "ops.def"
#undef MORVANE_OP
};

void derive(Reader& in, Writer& out) {
  std::string_view name = in.text();
  syntax::TokenStream input = in.stream();
  in.finish();
  for (const codegen::MacroEntry& entry : codegen::exported_macros()) {
    if (entry.kind == codegen::MacroKind::CustomDerive && entry.trait_name == name) {
      out.stream(entry.function(std::move(input)));
      return;
    }
  }
  fatal("no exported derive named `" + std::string(name) + "`");
}

void echo(Reader& in, Writer& out) {
  syntax::TokenStream input = in.stream();
  in.finish();
  out.stream(input);
}

// Whether a text is one identifier (kind 0), raw identifier (1, the text without `r#`) or
// literal (2) as the compiler lexes it: the Rust side asks before it makes a token from text
// it cannot check itself, since the compiler's constructors abort on a bad one.
void check_token(Reader& in, Writer& out) {
  std::string_view text = in.text();
  std::uint8_t kind = in.u8();
  in.finish();
  bool negative = kind == 2 && text.size() > 1 && text.front() == '-';
  std::string source = kind == 1 ? "r#" + std::string(text) : std::string(text.substr(negative));
  bool ok = false;
  if (auto lexed = syntax::lex_str(source); lexed && lexed->size() == 1) {
    const syntax::TokenTree& tree = (*lexed)[0];
    if (kind < 2 && tree.is_ident()) {
      ok = tree.ident()->is_raw() == (kind == 1) && tree.ident()->text() == text;
    } else if (kind == 2 && tree.is_literal()) {
      std::string_view lexed_text = tree.literal()->text();
      // A negative literal is a number's.
      ok = lexed_text == source && (!negative || (lexed_text[0] >= '0' && lexed_text[0] <= '9'));
    }
  }
  out.u8(ok ? 1 : 0);
}

void run(std::uint32_t op, Reader& in, Writer& out) {
  switch (static_cast<Op>(op)) {
    case Op::Derive:
      return derive(in, out);
    case Op::Echo:
      return echo(in, out);
    case Op::CheckToken:
      return check_token(in, out);
    case Op::Emit:
      return emit(in, out);
    case Op::MetaFromAttr:
      return meta_from_attr(in, out);
    case Op::MetaSelectAttrs:
      return meta_select_attrs(in, out);
    case Op::MetaExpected:
      return meta_expected(in, out);
    case Op::MetaDescription:
      return meta_description(in, out);
    case Op::MetaListError:
      return meta_list_error(in, out);
    case Op::MetaKeyError:
      return meta_key_error(in, out);
    case Op::MetaPath:
      return meta_path(in, out);
    case Op::MetaValue:
      return meta_value(in, out);
    case Op::MetaFromTokens:
      return meta_from_tokens(in, out);
    case Op::MetaFromArgs:
      return meta_from_args(in, out);
    case Op::FromCompileErrors:
      return from_compile_errors(in, out);
    case Op::DeriveBuild:
      return derive_build(in, out);
    case Op::DeriveFree:
      return derive_free(in, out);
    case Op::DeriveConfigure:
      return derive_configure(in, out);
    case Op::DeriveRun:
      return derive_run(in, out);
    case Op::DeriveDefault:
      return derive_default(in, out);
    case Op::DeriveNode:
      return derive_node(in, out);
    case Op::DeriveGenerics:
      return derive_generics(in, out);
  }
  fatal("unknown bridge operation " + std::to_string(op));
}

// Hands `bytes` to the caller in a `malloc`ed buffer; false when even that fails.
bool hand_over(std::string_view bytes, std::uint8_t** output, std::size_t* output_len) {
  // A zero-size `malloc` may return null; one spare byte keeps a valid pointer for empty output.
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(bytes.size() + 1));
  if (!buffer) return false;
  std::memcpy(buffer, bytes.data(), bytes.size());
  *output = buffer;
  *output_len = bytes.size();
  return true;
}

}  // namespace
}  // namespace morvane::host

extern "C" {

// Status: 0 success (output is the operation's answer), 1 fatal stop (output is the message),
// 2 out of memory (no output).
std::uint32_t morvane_bridge_call(std::uint32_t op, const std::uint8_t* input,
                                  std::size_t input_len, std::uint8_t** output,
                                  std::size_t* output_len) noexcept {
  using namespace morvane::host;
  *output = nullptr;
  *output_len = 0;
  try {
    std::string message;
    try {
      // Every text the operation interns is freed when it returns: the process keeps nothing
      // of the derives it ran.
      morvane::syntax::Symbol::Scope texts;
      Reader in(std::string_view(reinterpret_cast<const char*>(input), input_len));
      Writer out(in);
      run(op, in, out);
      return hand_over(out.buffer(), output, output_len) ? 0 : 2;
    } catch (const morvane::Fatal& fatal) {
      message = fatal.what();
    } catch (const std::bad_alloc&) {
      return 2;
    } catch (const std::exception& error) {
      message = std::string("internal error: ") + error.what();
    } catch (...) {
      message = "internal error: unknown exception";
    }
    return hand_over(message, output, output_len) ? 1 : 2;
  } catch (...) {
    // Building the message itself failed: memory is exhausted.
    return 2;
  }
}

void morvane_bridge_free(std::uint8_t* buffer, std::size_t) noexcept { std::free(buffer); }

}  // extern "C"
