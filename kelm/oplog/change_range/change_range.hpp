// ChangeRange: which changes of one peer produced a recorded diff batch, and the fold that joins
// the records of consecutive batches into one record for the whole run.
//
//   std::shared_ptr<kelm::ChangeRange> acc = batches[0].range;
//   for (std::size_t i = 1; i < batches.size(); ++i) acc = kelm::fold_change_ranges(acc, batches[i].range);
//   // acc: one record covering every batch, or null when they are not one unbroken run of one peer
//
// Records are shared between batches; the fold copies a shared record before it changes it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kelm/core/ids.hpp"
#include "kelm/version/frontiers.hpp"

namespace kelm {

// One item a batch carries; two items are the same when both keys are present and equal.
struct ChangeRangeItem {
  std::optional<ID> key;
};
using ChangeRangeItemPtr = std::shared_ptr<const ChangeRangeItem>;

// A short list that holds its first element without allocating.
template <class T>
class InlineFirstVec {
 public:
  std::size_t size() const { return first_ ? 1 + rest_.size() : 0; }
  bool empty() const { return !first_; }
  void push_back(T value) {
    if (!first_) {
      first_ = std::move(value);
    } else {
      rest_.push_back(std::move(value));
    }
  }
  const T& operator[](std::size_t i) const { return i == 0 ? *first_ : rest_[i - 1]; }
  const T& front() const { return *first_; }
  const T& back() const { return rest_.empty() ? *first_ : rest_.back(); }

 private:
  std::optional<T> first_;
  std::vector<T> rest_;
};

struct ChangeRange {
  Frontiers from;  // the version the range starts from
  PeerID peer = 0;
  CounterSpan counter;  // end exclusive; a reversed span covers end + 1 to start
  InlineFirstVec<ChangeRangeItemPtr> items;
  std::uint64_t extra = 0;  // carried through the fold unchanged

  // The lowest counter plus the length minus one, saturating.
  Counter last_counter() const;
};

// Whether next continues acc: same peer, next starts where acc ends, and next was made right on
// top of acc's last op.
bool change_range_continues(const ChangeRange& acc, const ChangeRange& next);

// One step of the fold: acc extended by next when next continues it, otherwise null (and null
// stays null). acc is released when the answer is null.
std::shared_ptr<ChangeRange> fold_change_ranges(std::shared_ptr<ChangeRange> acc,
                                                const std::shared_ptr<ChangeRange>& next);

}  // namespace kelm
