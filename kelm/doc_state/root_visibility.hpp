// Which root containers the document's deep value shows: roots the application deleted are left
// out while empty, and with hide_empty every empty root but a counter is left out (a counter at
// 0.0 still says something).
//
//   doc.config().roots.hide_empty.store(true);
//   doc.config().roots.mark_deleted(ContainerID::root("old cues", ContainerType::list()));
#pragma once

#include <atomic>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "kelm/core/container_id.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

class RootVisibility {
 public:
  void mark_deleted(const ContainerID& root);
  // Whether a root whose shallow value is `value` stays in the deep value.
  bool shows(const ContainerID& root, const KelmValue& value) const;
  // A deleted root that holds nothing: left out of the value and of the snapshot's state.
  bool deleted_and_empty(const ContainerID& root, const KelmValue& value) const;
  bool is_deleted(const ContainerID& root) const;
  // Every root marked deleted, in the order of their binary ids (a snapshot carries them).
  std::vector<ContainerID> deleted() const;

  std::atomic<bool> hide_empty = false;

 private:
  mutable std::mutex lock_;  // guards deleted_
  std::unordered_set<ContainerID> deleted_;
};

}  // namespace kelm
