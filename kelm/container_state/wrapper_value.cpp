/*
 * Builds the three forms of holder and serves get, which copies the kept value out of whichever
 * form is held.
 */
#include "kelm/container_state/wrapper_value.hpp"

#include "kelm/core/panic.hpp"

namespace kelm {

WrapperValue WrapperValue::owned(KelmValue value) { return WrapperValue(Held(std::move(value))); }

// Null is refused here because get dereferences the pointer without a check.
WrapperValue WrapperValue::shared(std::shared_ptr<const KelmValue> value) {
  if (!value) panic("assertion failed: shared wrapper value is present");
  return WrapperValue(Held(std::move(value)));
}

WrapperValue WrapperValue::lazy(std::function<KelmValue()> compute) {
  auto cell = std::make_unique<LazyCell>();
  cell->compute = std::move(compute);
  return WrapperValue(Held(std::move(cell)));
}

KelmValue WrapperValue::get() const {
  switch (form()) {
    case Form::Owned: return std::get<KelmValue>(held_);
    case Form::Shared: return *std::get<std::shared_ptr<const KelmValue>>(held_);
    case Form::Lazy: break;
  }
  LazyCell& cell = *std::get<std::unique_ptr<LazyCell>>(held_);
  // If compute throws, call_once leaves the flag unset and compute in place, so the next get tries
  // again.
  std::call_once(cell.once, [&] {
    cached_size_ = kSizeUnknown;
    cell.value = cell.compute();
    cell.compute = nullptr;  // what it captured is no longer needed
  });
  return *cell.value;
}

}  // namespace kelm
