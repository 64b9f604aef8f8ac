// SubscriberSet: the callbacks registered under ordered emitter keys, and one delivery at a time
// per key. A delivery walks a key's subscribers in the order they subscribed with no lock held,
// so a callback may subscribe, unsubscribe or emit again: a subscriber added meanwhile is called
// from the next delivery on, one released meanwhile leaves when the delivery ends, and the same
// thread delivering to the same key again is told so (Recursive) instead of deadlocking. Another
// thread delivering to a busy key waits until it is free.
//
//   kelm::SubscriberSet<int, std::function<bool(int)>> set;
//   auto handle = set.subscribe(7, [](int x) { return x < 10; });   // false: leave
//   set.call_subscribers(7, [&](auto& callback) { return callback(3); });
//   handle.unsubscribe();
//
// A callback that throws is kept and the others still run; the first exception is rethrown once
// the set is restored.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <variant>

#include "kelm/subscriber/panic_slot.hpp"

namespace kelm {

// The one-shot action that takes a subscriber out of its set; cleared, without running, when
// the subscriber is destroyed first.
class UnsubscribeSlot {
 public:
  explicit UnsubscribeSlot(std::function<void()> action) : action_(std::move(action)) {}
  std::function<void()> take() {
    std::lock_guard lock(lock_);
    return std::exchange(action_, nullptr);
  }

 private:
  std::mutex lock_;
  std::function<void()> action_;
};

// What a caller keeps of one subscription. Releasing it twice, or after the subscriber left on
// its own, does nothing.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<UnsubscribeSlot> slot) : slot_(std::move(slot)) {}
  void unsubscribe() {
    if (!slot_) return;
    if (auto action = slot_->take()) action();
    slot_.reset();
  }

 private:
  std::shared_ptr<UnsubscribeSlot> slot_;
};

enum class Delivery { Done, Recursive };

template <class Key, class Callback>
class SubscriberSet {
 public:
  using SubscriberId = std::uint64_t;

  SubscriberSet() : shared_(std::make_shared<Shared>()) {}

  Subscription subscribe(const Key& key, Callback callback) {
    std::shared_ptr<Shared> shared = shared_;
    std::lock_guard lock(shared->lock);
    const SubscriberId id = shared->next_id++;
    std::weak_ptr<Shared> weak = shared;
    auto slot = std::make_shared<UnsubscribeSlot>([weak, key, id] {
      if (auto owner = weak.lock()) remove(*owner, key, id);
    });
    Subscriber subscriber(std::move(callback), slot);
    auto found = shared->slots.find(key);
    if (found != shared->slots.end() && std::holds_alternative<Busy>(found->second)) {
      shared->added_while_busy[key].emplace(id, std::move(subscriber));
    } else {
      if (found == shared->slots.end()) found = shared->slots.emplace(key, Subscribers{}).first;
      std::get<Subscribers>(found->second).emplace(id, std::move(subscriber));
    }
    shared->has_subscribers.store(true, std::memory_order_release);
    return Subscription(std::move(slot));
  }

  // Read without the lock: the common empty case costs one load.
  bool has_subscribers() const { return shared_->has_subscribers.load(std::memory_order_acquire); }

  bool has_key(const Key& key) const {
    if (!has_subscribers()) return false;
    std::lock_guard lock(shared_->lock);
    return shared_->slots.count(key) > 0;
  }

  // Whether this thread is delivering to key right now.
  bool busy_here(const Key& key) const {
    if (!has_subscribers()) return false;
    std::lock_guard lock(shared_->lock);
    auto found = shared_->slots.find(key);
    if (found == shared_->slots.end()) return false;
    const Busy* busy = std::get_if<Busy>(&found->second);
    return busy != nullptr && busy->thread == std::this_thread::get_id();
  }

  // Calls keep(callback) for each active subscriber of key; a false result removes it.
  template <class F>
  Delivery call_subscribers(const Key& key, F&& keep) {
    if (!has_subscribers()) return Delivery::Done;
    Shared& shared = *shared_;
    Subscribers taken;
    for (;;) {
      std::unique_lock lock(shared.lock);
      auto found = shared.slots.find(key);
      if (found == shared.slots.end()) return Delivery::Done;
      if (auto* idle = std::get_if<Subscribers>(&found->second)) {
        taken = std::move(*idle);
        found->second = Busy{std::this_thread::get_id()};
        break;
      }
      if (std::get<Busy>(found->second).thread == std::this_thread::get_id()) return Delivery::Recursive;
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    PanicSlot panic;
    for (auto it = taken.begin(); it != taken.end();) {
      bool kept = true;
      if (it->second.active->load(std::memory_order_acquire)) {
        panic.guard([&] { kept = keep(it->second.callback); });
      }
      it = kept ? std::next(it) : taken.erase(it);
    }
    Subscribers released;
    {
      std::lock_guard lock(shared.lock);
      if (auto found = shared.slots.find(key); found != shared.slots.end()) {
        if (auto* idle = std::get_if<Subscribers>(&found->second)) merge(taken, std::move(*idle), released);
        shared.slots.erase(found);
      }
      if (auto added = shared.added_while_busy.find(key); added != shared.added_while_busy.end()) {
        merge(taken, std::move(added->second), released);
        shared.added_while_busy.erase(added);
      }
      std::set<std::pair<Key, SubscriberId>> dropped = std::move(shared.dropped_while_busy);
      shared.dropped_while_busy.clear();
      for (const auto& entry : dropped) {
        if (!(entry.first == key)) {
          shared.dropped_while_busy.insert(entry);
        } else if (auto node = taken.extract(entry.second)) {
          released.insert(std::move(node));
        }
      }
      if (!taken.empty()) shared.slots.emplace(key, std::move(taken));
      shared.update_flag();
    }
    released.clear();
    panic.raise();
    return Delivery::Done;
  }

 private:
  class Subscriber {
   public:
    Subscriber(Callback callback, std::shared_ptr<UnsubscribeSlot> unsubscribe)
        : callback(std::move(callback)), unsubscribe_(std::move(unsubscribe)) {}
    Subscriber(Subscriber&&) noexcept = default;
    Subscriber& operator=(Subscriber&&) noexcept = default;
    // A subscriber destroyed first leaves its handle nothing to do.
    ~Subscriber() {
      if (unsubscribe_) (void)unsubscribe_->take();
    }
    std::shared_ptr<std::atomic<bool>> active = std::make_shared<std::atomic<bool>>(true);
    Callback callback;

   private:
    std::shared_ptr<UnsubscribeSlot> unsubscribe_;
  };
  using Subscribers = std::map<SubscriberId, Subscriber>;
  struct Busy {
    std::thread::id thread;
  };
  struct Shared {
    mutable std::mutex lock;
    std::map<Key, std::variant<Subscribers, Busy>> slots;
    std::map<Key, Subscribers> added_while_busy;
    std::set<std::pair<Key, SubscriberId>> dropped_while_busy;
    std::atomic<bool> has_subscribers = false;
    SubscriberId next_id = 1;
    void update_flag() { has_subscribers.store(!slots.empty() || !added_while_busy.empty(), std::memory_order_release); }
  };

  // Inserts each of from into into; one already there under the same id is replaced into released.
  static void merge(Subscribers& into, Subscribers&& from, Subscribers& released) {
    for (auto& [id, subscriber] : from) {
      auto [it, inserted] = into.try_emplace(id, std::move(subscriber));
      if (!inserted) {
        released.emplace(id, std::move(it->second));
        it->second = std::move(subscriber);
      }
    }
  }

  static void remove(Shared& shared, const Key& key, SubscriberId id) {
    Subscribers released;  // destroyed after the lock is released
    std::lock_guard lock(shared.lock);
    if (auto added = shared.added_while_busy.find(key); added != shared.added_while_busy.end()) {
      if (auto node = added->second.extract(id)) released.insert(std::move(node));
      if (added->second.empty()) shared.added_while_busy.erase(added);
    }
    auto found = shared.slots.find(key);
    if (found == shared.slots.end()) return;
    if (std::holds_alternative<Busy>(found->second)) {
      shared.dropped_while_busy.emplace(key, id);
      return;
    }
    auto& idle = std::get<Subscribers>(found->second);
    if (auto node = idle.extract(id)) released.insert(std::move(node));
    if (idle.empty()) shared.slots.erase(found);
    shared.update_flag();
  }

  std::shared_ptr<Shared> shared_;
};

}  // namespace kelm
