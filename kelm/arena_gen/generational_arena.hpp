// A slot arena whose handles carry a generation, so a handle to a removed value is detected
// instead of silently naming whatever reused its slot.
//
//   kelm::GenerationalArena<int> arena;
//   auto h = arena.insert(7);
//   arena.remove(h);
//   arena.get(h);   // nullptr: the handle is stale
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kelm {

struct ArenaHandle {
  static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
  std::uint32_t slot = kNoSlot;
  std::uint32_t generation = 0;

  bool is_null() const { return slot == kNoSlot; }
  friend bool operator==(const ArenaHandle& a, const ArenaHandle& b) {
    return a.slot == b.slot && a.generation == b.generation;
  }
  friend bool operator!=(const ArenaHandle& a, const ArenaHandle& b) { return !(a == b); }
};

template <class T>
class GenerationalArena {
 public:
  ArenaHandle insert(T value) {
    std::uint32_t slot;
    if (free_head_ != ArenaHandle::kNoSlot) {
      slot = free_head_;
      free_head_ = slots_[slot].next_free;
    } else {
      slot = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    s.value.emplace(std::move(value));
    ++live_;
    return ArenaHandle{slot, s.generation};
  }

  T* get(ArenaHandle h) {
    if (!contains(h)) return nullptr;
    return &*slots_[h.slot].value;
  }
  const T* get(ArenaHandle h) const {
    if (!contains(h)) return nullptr;
    return &*slots_[h.slot].value;
  }
  bool contains(ArenaHandle h) const {
    return h.slot < slots_.size() && slots_[h.slot].generation == h.generation &&
           slots_[h.slot].value.has_value();
  }

  // Takes the value out; its slot's generation moves on so old handles go stale.
  std::optional<T> remove(ArenaHandle h) {
    if (!contains(h)) return std::nullopt;
    Slot& s = slots_[h.slot];
    std::optional<T> out(std::move(s.value));
    s.value.reset();
    ++s.generation;
    s.next_free = free_head_;
    free_head_ = h.slot;
    --live_;
    return out;
  }

  // The live handle of a slot; only for slots known to be live (tree internals).
  ArenaHandle handle_of(std::uint32_t slot) const { return ArenaHandle{slot, slots_[slot].generation}; }
  T& at_slot(std::uint32_t slot) { return *slots_[slot].value; }
  const T& at_slot(std::uint32_t slot) const { return *slots_[slot].value; }

  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  void clear() {
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].value) remove(ArenaHandle{i, slots_[i].generation});
    }
  }

 private:
  struct Slot {
    std::uint32_t generation = 0;
    std::uint32_t next_free = ArenaHandle::kNoSlot;
    std::optional<T> value;
  };
  std::vector<Slot> slots_;
  std::uint32_t free_head_ = ArenaHandle::kNoSlot;
  std::size_t live_ = 0;
};

}  // namespace kelm
