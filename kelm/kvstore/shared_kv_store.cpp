/*
 * Puts a MemKvStore behind a shared handle and runs each kv_locked_ function as a single with()
 * call, so one call is one step for all users of the handle. Two calls in a row are not: a caller
 * that must read and then write without interference has to do both inside one with(). Results
 * leave the lock as owned values, not as iterators into the store.
 */
#include "kelm/kvstore/shared_kv_store.hpp"

#include "kelm/core/panic.hpp"

namespace kelm {

void SharedKvStore::panic_poisoned() { panic("poisoned mutex"); }

SharedKvStore SharedKvStore::create(MemKvSettings settings) { return wrap(MemKvStore(std::move(settings))); }

SharedKvStore SharedKvStore::wrap(MemKvStore store) {
  return SharedKvStore(std::make_shared<Inner>(std::move(store)));
}

// The copy is made under this handle's lock, then wrapped with a mutex of its own.
SharedKvStore SharedKvStore::clone_shared() const {
  return wrap(with([](MemKvStore& s) { return s.clone_store(); }));
}

SharedKvStore SharedKvStore::new_empty_shared() const {
  return wrap(with([](MemKvStore& s) { return s.new_empty(); }));
}

std::optional<Bytes> kv_locked_get(const SharedKvStore& kv, BytesView key) {
  return kv.with([&](MemKvStore& s) { return s.get(key); });
}

// The keys are collected before the lock is released, because the scan reads the memory table in
// place.
std::set<Bytes> kv_locked_keys(const SharedKvStore& kv) {
  return kv.with([](MemKvStore& s) {
    std::set<Bytes> keys;
    auto it = s.scan(KvBound::unbounded(), KvBound::unbounded());
    while (auto item = it->next()) keys.insert(std::move(item->key));
    return keys;
  });
}

base::Result<Bytes, KelmError> kv_locked_export(const SharedKvStore& kv) {
  return kv.with([](MemKvStore& s) { return s.export_bytes(); });
}

std::optional<std::string> kv_locked_import(const SharedKvStore& kv, const Bytes& bytes) {
  return kv.with([&](MemKvStore& s) { return s.import_bytes_verified(bytes); });
}

void kv_locked_set(const SharedKvStore& kv, BytesView key, BytesView value) {
  kv.with([&](MemKvStore& s) { s.set(key, value); });
}

std::optional<Bytes> kv_locked_remove(const SharedKvStore& kv, BytesView key) {
  return kv.with([&](MemKvStore& s) { return s.remove(key); });
}

// One lock covers the whole batch, so others see none or all of it. Pairs apply in order: the last
// of equal keys wins.
void kv_locked_set_many(const SharedKvStore& kv, std::vector<std::pair<Bytes, Bytes>> pairs) {
  kv.with([&](MemKvStore& s) {
    for (auto& [k, v] : pairs) s.set(k, v);
  });
}

bool kv_locked_is_empty(const SharedKvStore& kv) {
  return kv.with([](MemKvStore& s) { return s.is_empty(); });
}

}  // namespace kelm
