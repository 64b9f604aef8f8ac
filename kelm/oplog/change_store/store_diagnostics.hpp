// What the change store reports about stored blocks it could not use: the warning events a
// reader emits when it skips a bad block, and the slot that keeps the first such failure so that
// later operations fail with it.
//
//   store.set_warning_sink([](const kelm::StoreWarning& w) { log(w.target, w.message, w.err); });
//   slot.record(block_id, error);        // only the first failure is kept
//   WF_TRY_VOID(slot.check());           // "cannot parse change block 3@7: …"
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "kelm/core/diagnostics.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

inline constexpr std::string_view kChangeStoreTarget = "kelm_internal::oplog::change_store";
inline constexpr std::string_view kInnerKvTarget = "kelm_internal::oplog::change_store::mut_inner_kv";
inline constexpr std::string_view kExternalKvTarget = "kelm_internal::oplog::change_store::mut_external_kv";

// A diagnostic event at level WARN.
struct StoreWarning {
  std::string_view target;
  std::string message;
  std::optional<ID> block_id;
  std::string err;  // the error's display text; empty when the event carries none
  // The field that names the block: "block_id", or the key a table load was reading ("id",
  // "next_back_id").
  std::string_view id_field = "block_id";
};
using StoreWarningSink = std::function<void(const StoreWarning&)>;

class BlockFailureSlot {
 public:
  BlockFailureSlot() = default;
  BlockFailureSlot(const BlockFailureSlot& other) : failure_(other.get()) {}
  BlockFailureSlot& operator=(const BlockFailureSlot& other) {
    auto copy = other.get();
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = std::move(copy);
    return *this;
  }

  // Keeps the block and the error's display text when no failure is recorded yet.
  void record(ID block, const KelmError& error);
  // DecodeError "cannot parse change block <id>: <text>" once a failure is recorded.
  base::Result<void, KelmError> check() const;
  std::optional<std::pair<ID, std::string>> get() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::pair<ID, std::string>> failure_;
};

}  // namespace kelm
