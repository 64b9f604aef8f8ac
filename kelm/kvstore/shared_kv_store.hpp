// SharedKvStore: a store behind its own mutex; every call locks it for exactly one operation.
//
//   auto kv = kelm::SharedKvStore::create(kelm::MemKvSettings::defaults());
//   kelm::kv_locked_set(kv, key, value);
//   auto v = kelm::kv_locked_get(kv, key);
//   kv.with([](kelm::MemKvStore& store) { ... });   // any other operation, under the lock
//
// The one store kind sits behind the handle directly (no table of operations).
#pragma once

#include <memory>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kelm/kvstore/mem_store.hpp"

namespace kelm {

class SharedKvStore {
 public:
  static SharedKvStore create(MemKvSettings settings);
  static SharedKvStore wrap(MemKvStore store);

  // An operation that ends by throwing may have left the store half-changed: the store is then
  // poisoned, and every later call on any of its handles stops the process ("poisoned mutex").
  template <class F>
  auto with(F&& f) const {
    std::lock_guard<std::mutex> lock(inner_->mutex);
    if (inner_->poisoned) panic_poisoned();
    PoisonOnThrow guard{inner_->poisoned, std::uncaught_exceptions()};
    return f(inner_->store);
  }
  bool poisoned() const {
    std::lock_guard<std::mutex> lock(inner_->mutex);
    return inner_->poisoned;
  }
  // An independent duplicate behind a new handle.
  SharedKvStore clone_shared() const;
  SharedKvStore new_empty_shared() const;
  bool same_as(const SharedKvStore& other) const { return inner_ == other.inner_; }

 private:
  struct Inner {
    explicit Inner(MemKvStore s) : store(std::move(s)) {}
    std::mutex mutex;
    bool poisoned = false;
    MemKvStore store;
  };
  struct PoisonOnThrow {
    bool& poisoned;
    int unwinding_before;
    ~PoisonOnThrow() {
      if (std::uncaught_exceptions() > unwinding_before) poisoned = true;
    }
  };
  [[noreturn]] static void panic_poisoned();
  explicit SharedKvStore(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<Inner> inner_;
};

std::optional<Bytes> kv_locked_get(const SharedKvStore& kv, BytesView key);
std::set<Bytes> kv_locked_keys(const SharedKvStore& kv);
base::Result<Bytes, KelmError> kv_locked_export(const SharedKvStore& kv);
std::optional<std::string> kv_locked_import(const SharedKvStore& kv, const Bytes& bytes);
void kv_locked_set(const SharedKvStore& kv, BytesView key, BytesView value);
std::optional<Bytes> kv_locked_remove(const SharedKvStore& kv, BytesView key);
void kv_locked_set_many(const SharedKvStore& kv, std::vector<std::pair<Bytes, Bytes>> pairs);
bool kv_locked_is_empty(const SharedKvStore& kv);

}  // namespace kelm
