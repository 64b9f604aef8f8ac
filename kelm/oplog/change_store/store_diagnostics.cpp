/*
 * Stores one failure as a block id and text under a mutex; check() builds a decode error from it
 * on each call.
 */
#include "kelm/oplog/change_store/store_diagnostics.hpp"

namespace kelm {

void BlockFailureSlot::record(ID block, const KelmError& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failure_) failure_ = std::make_pair(block, error.to_string());
}

base::Result<void, KelmError> BlockFailureSlot::check() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failure_) return {};
  return base::Err(KelmError::decode_error("cannot parse change block " + to_string(failure_->first) + ": " +
                                           failure_->second));
}

std::optional<std::pair<ID, std::string>> BlockFailureSlot::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returned by copy, so the header's assignment never holds two slots' mutexes at once.
  return failure_;
}

}  // namespace kelm
