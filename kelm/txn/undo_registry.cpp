/*
 * Keeps plain pointers to holders it does not own and calls them with its mutex held, so a holder
 * must be taken out before it is destroyed and must not call back into the registry from
 * undo_memory or trim_if_idle.
 */
#include "kelm/txn/undo_registry.hpp"

#include <algorithm>

#include "kelm/core/size_estimate.hpp"

namespace kelm {

void UndoRegistry::add(UndoMemoryHolder* holder) {
  std::lock_guard guard(lock_);
  holders_.push_back(holder);
}

void UndoRegistry::remove(UndoMemoryHolder* holder) {
  std::lock_guard guard(lock_);
  holders_.erase(std::remove(holders_.begin(), holders_.end(), holder), holders_.end());
}

std::uint64_t UndoRegistry::memory() const {
  std::lock_guard guard(lock_);
  std::uint64_t total = 0;
  for (UndoMemoryHolder* holder : holders_) total = saturating_add(total, holder->undo_memory());
  return total;
}

std::uint64_t UndoRegistry::trim_all() const {
  std::lock_guard guard(lock_);
  std::uint64_t freed = 0;
  for (UndoMemoryHolder* holder : holders_) {
    // A holder in use returns no value and adds nothing.
    if (std::optional<std::uint64_t> bytes = holder->trim_if_idle()) freed = saturating_add(freed, *bytes);
  }
  return freed;
}

std::size_t UndoRegistry::size() const {
  std::lock_guard guard(lock_);
  return holders_.size();
}

}  // namespace kelm
