// The operations behind the facade's `morvane::derive`: the derive framework of core/ driven
// from Rust. bridge.cpp dispatches to them by operation code.
//
// A generator crosses by handle, as a meta-item tree does (facade.hpp): `derive_build` parses
// the item and the template into a `core::DeriveGenerator` kept in this thread's table of
// generators, and answers with its handle (slot and generation) and the model of the item
// (its parts as tokens, which the Rust views read). The Rust side frees it with `derive_free`
// when its generator is dropped, at the latest when the derive call returns; until then the
// generator keeps a `Symbol::Scope` open, so the interned texts of the thread stay alive.
//
// Every exchange of one generator continues the table of span handles of the first: the Rust
// side writes all of them with one table, and the engine hands the table of what it was sent
// from one exchange to the next (`Reader::resume`), so an answer copies any leaf the Rust side
// ever sent and every span comes back as it went.
//
// Mappers and the validator are Rust objects. The engine holds a proxy for each and, while
// `derive_run` runs, calls back into Rust through the function pointer and context that the
// call names: for a level that the Rust mapper maps itself (a bit of its mask) the proxy sends
// the node, for any other it runs the level's default mapping here. A default mapping that a
// Rust callback asks for (`derive_default`) comes back in here, re-entrantly, for that node.
// When a callback panics, the Rust side keeps the panic and answers "unwound": the engine
// unwinds its walk with an exception of its own, answers the same, and leaves its tables as
// they were; the Rust side then resumes the panic.
#pragma once

#include "wire.hpp"

namespace morvane::host {

// stream item, stream template -> slot, generation, the item's model.
void derive_build(Reader& in, Writer& out);
// handle -> nothing.
void derive_free(Reader& in, Writer& out);
// handle, u8 setting, its arguments -> nothing (see derive.cpp).
void derive_configure(Reader& in, Writer& out);
// handle, u8 emit, the masks of the mappers, callback, context -> u8 outcome and its value.
void derive_run(Reader& in, Writer& out);
// handle, node, u8 mask, callback, context -> u8 outcome and its value: a default mapping.
void derive_default(Reader& in, Writer& out);
// handle, u8 question, node, [stream] -> placed stream: a node's tokens, pattern or surround
// (a placed stream: the stream in parts, with the pieces the Rust side keeps; see derive.cpp).
void derive_node(Reader& in, Writer& out);
// u8 operation, stream generics, its arguments -> the generics' model, or a diagnostic.
void derive_generics(Reader& in, Writer& out);

}  // namespace morvane::host
