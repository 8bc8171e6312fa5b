// The operations behind the Rust facade `morvane`: diagnostics, meta items and the values that
// attribute arguments convert into. Each reads its arguments from the wire and writes its
// answer; bridge.cpp dispatches to them by operation code.
//
// Meta items cross as what they hold: the engine writes each tree it parsed whole and keeps
// nothing, and the Rust side, which owns the tree, sends the one node an operation is about
// with that operation (see facade.cpp for both layouts). No state outlives a call.
#pragma once

#include "core/from_meta/meta_item.hpp"
#include "diagnostics/diagnostic.hpp"
#include "wire.hpp"

namespace morvane::host {

// Diagnostics on the wire: level, message, spans, children (recursively).
void write_diagnostic(Writer& out, const diagnostics::Diagnostic& diagnostic);
diagnostics::Diagnostic read_diagnostic(Reader& in);

// diagnostic, u8 item -> stream: the compile-error invocations.
void emit(Reader& in, Writer& out);
// stream -> u8 0 when the stream is not compile-error invocations, or 1 and their diagnostic.
void from_compile_errors(Reader& in, Writer& out);

// stream -> result of a tree: the attribute `#[...]` as a meta item.
void meta_from_attr(Reader& in, Writer& out);
// name, u8 one, attributes -> the matching attributes as trees (see facade.cpp).
void meta_select_attrs(Reader& in, Writer& out);
// node, text -> diagnostic.
void meta_expected(Reader& in, Writer& out);
// node -> u8: the item's description, by its number in core/from_meta/descriptions.def.
void meta_description(Reader& in, Writer& out);
// node -> diagnostic: the error of `list()` for an item that is not a list.
void meta_list_error(Reader& in, Writer& out);
// node -> diagnostic: the error for an element of a list of values that carries a key.
void meta_key_error(Reader& in, Writer& out);
// node, u8 has-expected, [text] -> result of a path: `path()`, or `parse_value(text)`.
void meta_path(Reader& in, Writer& out);
// node, value type -> result of a value (values.cpp).
void meta_value(Reader& in, Writer& out);
// stream -> result of a tree: a stream that holds exactly one item.
void meta_from_tokens(Reader& in, Writer& out);
// name, stream -> result of a tree: the list `name(args)` of an attribute macro's arguments.
void meta_from_args(Reader& in, Writer& out);

// The node the Rust side sent.
core::from_meta::MetaItem read_item(Reader& in);

}  // namespace morvane::host
