// The operations behind the Rust facade `morvane`: diagnostics, meta items and the values that
// attribute arguments convert into. Each reads its arguments from the wire and writes its
// answer; bridge.cpp dispatches to them by operation code.
//
// Meta items cross by handle: the engine keeps each tree it parsed in a table of live trees and
// hands the Rust side the tree's handle (its slot in the table and the slot's generation); a
// node is named by that handle and the node's number, counted in the order the nodes were
// written (a list before its items). The Rust side passes a node's handle back to ask about
// that node and releases the tree with `meta_free` when its copy is dropped. Every handle is
// checked against the table before it is used: one whose tree was freed (its slot's generation
// moved on), or that names no node of it, is refused with a fatal stop rather than read as
// memory. Trees are never changed after they are made, so their nodes stay valid until freed.
// A live tree also keeps the interned texts of the calls on its thread alive until it is freed
// (`Symbol::Scope::hold`); the Rust side's trees cannot leave the thread that made them.
#pragma once

#include "core/from_meta/meta_item.hpp"
#include "diagnostics/diagnostic.hpp"
#include "wire.hpp"

namespace morvane::host {

// Diagnostics on the wire: level, message, spans, children (recursively).
void write_diagnostic(Writer& out, const diagnostics::Diagnostic& diagnostic);
diagnostics::Diagnostic read_diagnostic(Reader& in);

// text -> u8: the level's number, or 255 when the text names none.
void level_from_str(Reader& in, Writer& out);
// diagnostic, u8 item -> stream: the compile-error invocations.
void emit(Reader& in, Writer& out);
// stream -> u8 0 when the stream is not compile-error invocations, or 1 and their diagnostic.
void from_compile_errors(Reader& in, Writer& out);

// stream -> result of a tree: the attribute `#[...]` as a meta item.
void meta_from_attr(Reader& in, Writer& out);
// name, u8 one, attributes -> the matching attributes as meta items (see facade.cpp).
void meta_select_attrs(Reader& in, Writer& out);
// tree handle -> nothing.
void meta_free(Reader& in, Writer& out);
// node, text -> diagnostic.
void meta_expected(Reader& in, Writer& out);
// node -> text.
void meta_description(Reader& in, Writer& out);
// node -> diagnostic: the error of `list()` for an item that is not a list.
void meta_list_error(Reader& in, Writer& out);
// node, u8 has-expected, [text] -> result of a path: `path()`, or `parse_value(text)`.
void meta_path(Reader& in, Writer& out);
// node, value type -> result of a value (values.cpp).
void meta_value(Reader& in, Writer& out);
// node -> stream: the item printed back.
void meta_to_tokens(Reader& in, Writer& out);
// stream -> result of a tree: a stream that holds exactly one item.
void meta_from_tokens(Reader& in, Writer& out);
// name, stream -> result of a tree: the list `name(args)` of an attribute macro's arguments.
void meta_from_args(Reader& in, Writer& out);

// The node whose handle the Rust side sent: tree slot, generation, node number (varints).
const core::from_meta::MetaItem& read_node(Reader& in);

}  // namespace morvane::host
