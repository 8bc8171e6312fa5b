// The two callbacks of the `FromMeta` derive, which write the generated `from_meta` function.
//
// The fields callback reads each field's `#[meta(...)]` attribute and writes the function's
// body, its imports included; the output callback wraps that body into the function. Both are plain functions: they
// capture nothing and keep no state.
#pragma once

#include "core/field.hpp"
#include "core/mapper.hpp"
#include "diagnostics/diagnostic.hpp"
#include "syntax/token.hpp"

namespace morvane::codegen {

// `fn from_meta(__meta: &::morvane::MetaItem) -> ::morvane::Result<Self> { BODY }`, every
// written token at the call site.
syntax::TokenStream from_meta_output(core::MapperBuild& mapper, syntax::TokenStream body);

// The body of `from_meta` for a struct's named fields (the whole content of its braces), or the
// first field attribute that does not convert.
diagnostics::Result<syntax::TokenStream> from_meta_fields(core::MapperBuild& mapper,
                                                          core::Fields fields);

}  // namespace morvane::codegen
