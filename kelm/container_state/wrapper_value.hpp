// WrapperValue: the value a container wrapper hands out without going through its state. It is
// held in one of three forms: owned by the holder, shared with the place it came from, or
// computed by a function the holder was given, once, on the first access.
//
//   auto v = kelm::WrapperValue::lazy([&] { return value_from(record); });
//   kelm::KelmValue a = v.get();   // computes; cached_size() is now all ones
//   kelm::KelmValue b = v.get();   // the same value, not computed again
//
// Every access hands out a clone (payloads are shared, never copied). The holder also keeps a
// size of its value measured by its owner; all ones means "not measured", which is what the
// access that computes the value leaves, since nothing measured the new value yet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "kelm/core/kelm_value.hpp"

namespace kelm {

class WrapperValue {
 public:
  enum class Form : std::uint8_t { Owned, Shared, Lazy };
  static constexpr std::uint64_t kSizeUnknown = ~std::uint64_t(0);

  static WrapperValue owned(KelmValue value);
  static WrapperValue shared(std::shared_ptr<const KelmValue> value);
  static WrapperValue lazy(std::function<KelmValue()> compute);

  Form form() const { return static_cast<Form>(held_.index()); }
  // Safe to call from several threads at once: the lazy form computes exactly once.
  KelmValue get() const;

  std::uint64_t cached_size() const { return cached_size_; }
  void set_cached_size(std::uint64_t size) { cached_size_ = size; }

 private:
  struct LazyCell {
    std::once_flag once;
    std::function<KelmValue()> compute;
    std::optional<KelmValue> value;
  };
  using Held = std::variant<KelmValue, std::shared_ptr<const KelmValue>, std::unique_ptr<LazyCell>>;
  explicit WrapperValue(Held held) : held_(std::move(held)) {}

  Held held_;
  // Written by the computing access inside the once-cell, so every later access sees it.
  mutable std::uint64_t cached_size_ = kSizeUnknown;
};

}  // namespace kelm
