// The fields callback of the `FromMeta` derive, which writes the generated `from_meta` function:
// it reads each field's `#[meta(...)]` attribute and writes the whole function, its imports
// included. A plain function: it captures nothing and keeps no state.
#pragma once

#include "core/field.hpp"
#include "core/mapper.hpp"
#include "diagnostics/diagnostic.hpp"
#include "syntax/token.hpp"

namespace morvane::codegen {

// `fn from_meta(__meta: &::morvane::MetaItem) -> ::morvane::Result<Self> { .. }` for a
// struct's named fields, every written token at the call site but the fields' pieces; or the
// first field attribute that does not convert.
diagnostics::Result<syntax::TokenStream> from_meta_function(core::MapperBuild& mapper,
                                                            core::Fields fields);

}  // namespace morvane::codegen
