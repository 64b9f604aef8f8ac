/*
 * Decides whether a root container is shown, from a mutex-guarded set of deleted ids, a hide-empty
 * flag and the value the caller passes in.
 */
#include "kelm/doc_state/root_visibility.hpp"

#include <algorithm>

namespace kelm {
namespace {

// Kinds not listed count as content, even a double of 0.0, so deleted_and_empty tests counters
// itself.
bool holds_nothing(const KelmValue& value) {
  switch (value.kind()) {
    case ValueKind::Null: return true;
    case ValueKind::String: return value.as_string().empty();
    case ValueKind::List: return value.as_list().empty();
    case ValueKind::Map: return value.as_map().empty();
    default: return false;
  }
}

}  // namespace

void RootVisibility::mark_deleted(const ContainerID& root) {
  std::lock_guard lock(lock_);
  deleted_.insert(root);
}

bool RootVisibility::is_deleted(const ContainerID& root) const {
  std::lock_guard lock(lock_);
  return deleted_.count(root) != 0;
}

std::vector<ContainerID> RootVisibility::deleted() const {
  std::vector<ContainerID> out;
  {
    std::lock_guard lock(lock_);
    out.assign(deleted_.begin(), deleted_.end());
  }
  // Sorting the local copy after the lock is released keeps other callers from waiting on it.
  std::sort(out.begin(), out.end(), [](const ContainerID& a, const ContainerID& b) {
    return container_id_to_bytes(a) < container_id_to_bytes(b);
  });
  return out;
}

bool RootVisibility::deleted_and_empty(const ContainerID& root, const KelmValue& value) const {
  const ContainerType type = root.container_type();
  if (type.is_unknown() || !is_deleted(root)) return false;
  // Deletion alone hides nothing: a deleted counter at 2.5 still passes as non-empty, one at 0.0
  // does not.
  return type == ContainerType::counter() ? value.is_double() && value.as_double() == 0.0 : holds_nothing(value);
}

bool RootVisibility::shows(const ContainerID& root, const KelmValue& value) const {
  const ContainerType type = root.container_type();
  if (type.is_unknown()) return true;
  if (deleted_and_empty(root, value)) return false;
  // Counters are exempt here, so one at 0.0 that was not deleted stays visible.
  if (hide_empty.load() && type != ContainerType::counter()) return !holds_nothing(value);
  return true;
}

}  // namespace kelm
