// The containers that a transaction or an applied batch changed, each once. Most change one
// container: the first is held inline and the hash set is touched only by a second one.
//
//   kelm::ChangedContainers changed;
//   changed.note(cues); changed.note(cues); changed.note(notes);   // first: cues, others: {notes}
//   if (changed.contains(notes)) ...
//   changed.reset();                                                // room kept unless far too big
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_set>
#include <vector>

#include "kelm/arena/container_idx.hpp"

namespace kelm {

class ChangedContainers {
 public:
  void note(ContainerIdx idx) {
    if (!first_) {
      first_ = idx;
    } else if (*first_ != idx) {
      others_.insert(idx);
    }
  }
  bool empty() const { return !first_; }
  std::size_t size() const { return first_ ? 1 + others_.size() : 0; }
  bool contains(ContainerIdx idx) const { return first_ && (*first_ == idx || others_.count(idx) != 0); }
  const std::optional<ContainerIdx>& first() const { return first_; }
  // The others, beside the first (never holding it).
  const std::unordered_set<ContainerIdx>& others() const { return others_; }
  // Every one, in index order.
  std::vector<ContainerIdx> sorted() const {
    std::vector<ContainerIdx> out;
    if (!first_) return out;
    out.reserve(size());
    out.push_back(*first_);
    out.insert(out.end(), others_.begin(), others_.end());
    std::sort(out.begin(), out.end(), [](ContainerIdx a, ContainerIdx b) { return a.to_u32() < b.to_u32(); });
    return out;
  }
  // Empty again. The set keeps its room for the next transaction unless that room is more than
  // max(64, 4 × its entries): one huge transaction does not hold its memory for good.
  void reset() {
    first_.reset();
    if (others_.bucket_count() > std::max<std::size_t>(64, 4 * others_.size())) {
      std::unordered_set<ContainerIdx>().swap(others_);
    } else {
      others_.clear();
    }
  }
  // The set's room, in buckets.
  std::size_t room() const { return others_.bucket_count(); }

 private:
  std::optional<ContainerIdx> first_;
  std::unordered_set<ContainerIdx> others_;
};

}  // namespace kelm
