// The syntax tree of the Rust items a derive works on: derive inputs, impl items, generics,
// where clauses, types, paths, attributes, visibility and expressions. Its nodes are declared
// by area in `syntax/ast/`, as `syntax/parse/` reads them (`path`, `attr`, `type`, `expr`,
// `generics`, `item`, with the building blocks in `node`); this header is all of them.
//
// Every node keeps the tokens it was parsed from (keywords as `Ident`s, punctuation as `Punct`s
// with their spacing, groups as their three spans), so `to_tokens` prints it back token for
// token with the original spans, and a node built by hand prints with whatever spans it was
// given. `span()` is the span of the first printed token: the host cannot join spans, so that
// is the span of a node. Nodes are plain values with public members (a `Type`, a generic
// parameter, a where predicate, fields and a derive input give their payloads through
// accessors, as the payload must match the kind); a node that the parser
// never produced is still printable, but only the parser upholds the invariants of
// `Punctuated` (separators between values).
//
// Recursive members are held by `Box` (a nullable owning pointer that copies deeply). Trees are
// only as deep as the parser's nesting limit allows, and a level of the recursive copy, print
// and destroy of a node takes less stack than a level of the parse, so they stay within the
// parser's stack budget.
#pragma once

#include "syntax/ast/attr.hpp"
#include "syntax/ast/expr.hpp"
#include "syntax/ast/generics.hpp"
#include "syntax/ast/item.hpp"
#include "syntax/ast/node.hpp"
#include "syntax/ast/path.hpp"
#include "syntax/ast/type.hpp"
