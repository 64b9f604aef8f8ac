/*
 * A bounded hand-over under one mutex: push refuses at capacity, take_all empties items and drop
 * count together.
 */
#include "app/osc/document/osc_transport.hpp"

namespace wrenfold::osc {

bool OscPacketQueue::push(OscIncoming item, bool& was_empty) {
  std::lock_guard lock(mutex_);
  // Set before the capacity check, so a refused packet reports it too.
  was_empty = items_.empty();
  if (items_.size() >= capacity_) {
    ++dropped_;
    return false;
  }
  items_.push_back(std::move(item));
  return true;
}

std::deque<OscIncoming> OscPacketQueue::take_all(std::size_t& dropped) {
  std::lock_guard lock(mutex_);
  dropped = dropped_;
  dropped_ = 0;
  return std::exchange(items_, {});
}

}  // namespace wrenfold::osc
