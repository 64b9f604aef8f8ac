// QueuedSubscriberSet: a SubscriberSet whose callbacks take a payload, and whose emit from inside
// one of its own callbacks (same key, same thread) is queued and delivered by the outer emit
// right after the current pass, newest first, instead of being refused.
//
//   kelm::QueuedSubscriberSet<std::monostate, Bytes> local_updates;
//   local_updates.subscribe({}, [](const Bytes& blob) { send(blob); return true; });
//   local_updates.emit({}, blob);   // rethrows a callback's exception once all are delivered
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "kelm/subscriber/subscriber_set.hpp"

namespace kelm {

template <class Key, class Payload>
class QueuedSubscriberSet {
 public:
  // Returns false to leave the set.
  using Callback = std::function<bool(const Payload&)>;

  Subscription subscribe(const Key& key, Callback callback) { return set_.subscribe(key, std::move(callback)); }
  bool has_subscribers() const { return set_.has_subscribers(); }

  void emit(const Key& key, Payload payload) {
    // Nobody listening and nothing queued: one flag read and one counter read.
    if (!set_.has_subscribers() && queued_->count.load(std::memory_order_acquire) == 0) return;
    std::vector<Payload> pending;
    pending.push_back(std::move(payload));
    PanicSlot panic;
    while (!pending.empty()) {
      Payload next = std::move(pending.back());
      pending.pop_back();
      Delivery delivery = Delivery::Done;
      if (set_.has_subscribers()) {
        panic.guard([&] { delivery = set_.call_subscribers(key, [&](Callback& f) { return f(next); }); });
      }
      std::lock_guard lock(queued_->lock);
      if (delivery == Delivery::Recursive) {
        // The delivery further up this thread's stack takes it when its pass ends.
        queued_->payloads[key].push_back(std::move(next));
        queued_->count.fetch_add(1, std::memory_order_release);
        continue;
      }
      if (auto found = queued_->payloads.find(key); found != queued_->payloads.end()) {
        queued_->count.fetch_sub(found->second.size(), std::memory_order_release);
        for (Payload& p : found->second) pending.push_back(std::move(p));
        queued_->payloads.erase(found);
      }
    }
    panic.raise();
  }

 private:
  struct Queue {
    std::mutex lock;
    std::map<Key, std::vector<Payload>> payloads;
    std::atomic<std::size_t> count = 0;
  };
  SubscriberSet<Key, Callback> set_;
  std::shared_ptr<Queue> queued_ = std::make_shared<Queue>();
};

}  // namespace kelm
