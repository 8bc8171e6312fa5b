// Mappers: turning the derive input into the tokens of one piece of generated code.
//
// The input is walked top-down in six levels (input, struct, enum, variant, fields, field);
// `Mapper` has one virtual operation per level. `MapperBuild` is assembled from optional
// callbacks, one per level plus an output callback applied to the whole input's result. A level
// without a callback runs its default mapping, which descends through the mapper again, so a
// derive installs callbacks only for the levels it cares about.
//
// Invariant of `MapperBuild`: a slot is empty only while its own callback runs. The callback is
// moved out of its slot for the call, so a nested call of the same level (a field callback
// calling `map_field`) runs the level's default instead of recursing into itself; it is put
// back afterwards whether the call succeeded, failed or threw.
//
// Views are taken by value: they are a few pointers into the one `ItemInput`.
#pragma once

#include <type_traits>
#include <utility>

#include "common/owned.hpp"
#include "core/derived.hpp"
#include "core/field.hpp"
#include "diagnostics/diagnostic.hpp"
#include "syntax/token.hpp"

namespace morvane::core {

using diagnostics::Result;

class Mapper {
 public:
  virtual ~Mapper() = default;

  virtual Result<syntax::TokenStream> map_input(Input input) = 0;
  virtual Result<syntax::TokenStream> map_struct(StructDerived data) = 0;
  virtual Result<syntax::TokenStream> map_enum(EnumDerived data) = 0;
  virtual Result<syntax::TokenStream> map_variant(VariantDerived variant) = 0;
  virtual Result<syntax::TokenStream> map_fields(Fields fields) = 0;
  virtual Result<syntax::TokenStream> map_field(Field field) = 0;
};

// A mutable reference to a mapper, usable wherever a mapper is taken by value: every operation
// forwards to the referenced mapper. Lets a caller hand the generator a mapper it keeps (and
// inspects) itself; the referenced mapper must outlive the borrower.
class MapperRef final : public Mapper {
 public:
  explicit MapperRef(Mapper& mapper) : mapper_(&mapper) {}

  Result<syntax::TokenStream> map_input(Input input) override { return mapper_->map_input(input); }
  Result<syntax::TokenStream> map_struct(StructDerived data) override {
    return mapper_->map_struct(data);
  }
  Result<syntax::TokenStream> map_enum(EnumDerived data) override {
    return mapper_->map_enum(data);
  }
  Result<syntax::TokenStream> map_variant(VariantDerived variant) override {
    return mapper_->map_variant(variant);
  }
  Result<syntax::TokenStream> map_fields(Fields fields) override {
    return mapper_->map_fields(fields);
  }
  Result<syntax::TokenStream> map_field(Field field) override { return mapper_->map_field(field); }

 private:
  Mapper* mapper_;
};

// The default mapping of each level. Each calls through `mapper`, so a descent from a default
// is dispatched exactly like a call from outside.
//
// input: a struct or enum input goes to `map_struct` / `map_enum`; a union is a fatal stop.
Result<syntax::TokenStream> input_default(Mapper& mapper, Input input);
// struct: `map_fields` of the struct's fields, nothing added around it.
Result<syntax::TokenStream> struct_default(Mapper& mapper, StructDerived data);
// enum: every variant through `map_variant` (first failure wins), then
// `match self { E::A(__0) => { ... }, E::B => { ... } }`.
Result<syntax::TokenStream> enum_default(Mapper& mapper, EnumDerived data);
// variant: `map_fields` of the variant's fields, nothing added around it.
Result<syntax::TokenStream> variant_default(Mapper& mapper, VariantDerived variant);
// fields: every field through `map_field` (first failure wins), their tokens one after another
// in one brace group at the call site.
Result<syntax::TokenStream> fields_default(Mapper& mapper, Fields fields);
// field: no tokens.
Result<syntax::TokenStream> field_default(Mapper& mapper, Field field);

class MapperBuild;

namespace detail {

// What a callback slot owns, whatever its level: every slot holds this one type, so its owning
// pointer is compiled once rather than once per level.
struct ErasedCallable {
  virtual ~ErasedCallable() = default;
};

// A move-only owned callable taking the builder and one level's view: unlike `std::function`,
// it accepts callbacks that own resources they cannot copy. Called through a mutable
// reference, so it may keep state between calls.
template <class View>
class Callback {
 public:
  Callback() = default;
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, Callback> &&
           std::is_invocable_r_v<Result<syntax::TokenStream>, F&, MapperBuild&, View>) Callback(F f)
      : callable_(new Held<F>(std::move(f))) {}

  explicit operator bool() const { return callable_ != nullptr; }
  Result<syntax::TokenStream> operator()(MapperBuild& mapper, View view) {
    // Only a `Held` of this level is ever stored here.
    return static_cast<Callable&>(*callable_).call(mapper, std::move(view));
  }

 private:
  struct Callable : ErasedCallable {
    virtual Result<syntax::TokenStream> call(MapperBuild& mapper, View view) = 0;
  };
  template <class F>
  struct Held final : Callable {
    explicit Held(F f) : f(std::move(f)) {}
    Result<syntax::TokenStream> call(MapperBuild& mapper, View view) override {
      return f(mapper, std::move(view));
    }
    F f;
  };
  Owned<ErasedCallable> callable_;
};

}  // namespace detail

// The callback-based mapper. Setters take the builder by value and return it, replacing (and
// destroying) what the slot held:
//
//   auto mapper = MapperBuild::new_().with_output(wrap).try_fields_map(body);
//
// Every callback gets the builder itself first, so it can call any level of the mapper.
class MapperBuild final : public Mapper {
 public:
  using OutputFn = detail::Callback<syntax::TokenStream>;
  using InputFn = detail::Callback<Input>;
  using StructFn = detail::Callback<StructDerived>;
  using EnumFn = detail::Callback<EnumDerived>;
  using VariantFn = detail::Callback<VariantDerived>;
  using FieldsFn = detail::Callback<Fields>;
  using FieldFn = detail::Callback<Field>;

  MapperBuild();
  MapperBuild(MapperBuild&&) noexcept;
  MapperBuild& operator=(MapperBuild&&) = delete;
  ~MapperBuild() override;
  // All seven slots empty.
  static MapperBuild new_() { return MapperBuild(); }

  // `f(MapperBuild&, TokenStream) -> TokenStream`, which cannot fail; its result is reported as
  // success.
  template <class F>
  MapperBuild with_output(F f) && {
    output_ = OutputFn([f = std::move(f)](MapperBuild& m, syntax::TokenStream tokens) mutable
                       -> Result<syntax::TokenStream> { return f(m, std::move(tokens)); });
    return std::move(*this);
  }
  // `f(MapperBuild&, Fields) -> Result<TokenStream>`, stored as is.
  template <class F>
  MapperBuild try_fields_map(F f) && {
    fields_ = FieldsFn(std::move(f));
    return std::move(*this);
  }
  // The other levels, after the same pattern: `f(MapperBuild&, View) -> Result<TokenStream>`.
  template <class F>
  MapperBuild try_input_map(F f) && {
    input_ = InputFn(std::move(f));
    return std::move(*this);
  }
  template <class F>
  MapperBuild try_struct_map(F f) && {
    struct_ = StructFn(std::move(f));
    return std::move(*this);
  }
  template <class F>
  MapperBuild try_enum_map(F f) && {
    enum_ = EnumFn(std::move(f));
    return std::move(*this);
  }
  template <class F>
  MapperBuild try_variant_map(F f) && {
    variant_ = VariantFn(std::move(f));
    return std::move(*this);
  }
  template <class F>
  MapperBuild try_field_map(F f) && {
    field_ = FieldFn(std::move(f));
    return std::move(*this);
  }

  // Runs the input level, then (on success) the output callback, if any.
  Result<syntax::TokenStream> map_input(Input input) override;
  Result<syntax::TokenStream> map_struct(StructDerived data) override;
  Result<syntax::TokenStream> map_enum(EnumDerived data) override;
  Result<syntax::TokenStream> map_variant(VariantDerived variant) override;
  Result<syntax::TokenStream> map_fields(Fields fields) override;
  Result<syntax::TokenStream> map_field(Field field) override;

 private:
  OutputFn output_;
  InputFn input_;
  StructFn struct_;
  EnumFn enum_;
  VariantFn variant_;
  FieldsFn fields_;
  FieldFn field_;
};

}  // namespace morvane::core
