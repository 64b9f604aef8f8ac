/*
 * Each call holds the mutex for its whole body and returns copies, so an answer may be out of date
 * once another thread calls add or clear.
 */
#include "kelm/doc_state/record_parents.hpp"

namespace kelm {

void RecordParents::add(const ContainerID& id, std::optional<ContainerID> parent) {
  std::lock_guard guard(mutex_);
  // A second record of the same id replaces the parent stored before.
  parents_.insert_or_assign(id, std::move(parent));
}

bool RecordParents::contains(const ContainerID& id) const {
  std::lock_guard guard(mutex_);
  return parents_.count(id) != 0;
}

std::optional<ContainerID> RecordParents::parent_of(const ContainerID& id) const {
  std::lock_guard guard(mutex_);
  auto it = parents_.find(id);
  return it == parents_.end() ? std::nullopt : it->second;
}

bool RecordParents::empty() const {
  std::lock_guard guard(mutex_);
  return parents_.empty();
}

void RecordParents::clear() {
  std::lock_guard guard(mutex_);
  parents_.clear();
}

}  // namespace kelm
