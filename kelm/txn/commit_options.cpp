/*
 * Stamps a commit and carries its late changes: the header is a copy taken from the change,
 * subscribers set values on the modifier, and apply_to writes them to the change under the same
 * mutex.
 */
#include "kelm/txn/commit_options.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace kelm {

ChangeHeader change_header_of(const Change& change) {
  ChangeHeader header{change.deps, change.id, change.timestamp, change.commit_msg, 0, change.lamport};
  if (!change.ops.empty()) {
    const Op& last = change.ops.back();
    // Counts from the first op's counter to the end of the last op: a first counter of 10 and a
    // last op of 3 atoms at 14 give 14 + 3 - 10 = 7. A change without ops keeps 0.
    header.len = static_cast<std::uint64_t>(static_cast<std::int64_t>(last.counter) + atom_len(last) -
                                            static_cast<std::int64_t>(change.ops.front().counter));
  }
  return header;
}

void CommitModifier::set_timestamp(std::int64_t timestamp) {
  std::lock_guard lock(mutex_);
  new_timestamp_ = timestamp;
}

void CommitModifier::set_message(std::string message) {
  std::lock_guard lock(mutex_);
  new_message_ = std::make_shared<const std::string>(std::move(message));
}

void CommitModifier::apply_to(Change& change) const {
  std::lock_guard lock(mutex_);
  // Values nobody set leave the change's own in place; of several calls, the last one counts.
  if (new_message_) change.commit_msg = new_message_;
  if (new_timestamp_) change.timestamp = *new_timestamp_;
}

std::int64_t commit_timestamp(std::optional<std::int64_t> explicit_timestamp, bool record_timestamps,
                              std::int64_t latest, double wall_clock_ms) {
  std::int64_t ts = 0;
  if (explicit_timestamp) {
    ts = *explicit_timestamp;
  } else if (record_timestamps) {
    // Saturating conversion; a clock that reads NaN stamps 0.
    std::int64_t ms = 0;
    if (std::isnan(wall_clock_ms)) {
      ms = 0;
    } else if (wall_clock_ms >= 9.2e18) {
      // Leaves room for the 500 added below, which would otherwise overflow.
      ms = std::numeric_limits<std::int64_t>::max() - 500;
    } else if (wall_clock_ms <= -9.2e18) {
      ms = std::numeric_limits<std::int64_t>::min();
    } else {
      ms = static_cast<std::int64_t>(wall_clock_ms);
    }
    // 1499 ms gives 1 and 1500 ms gives 2.
    ts = (ms + 500) / 1000;
  }
  // This bound holds for an explicit timestamp too: 100 with latest 160 stamps 160.
  return std::max(ts, latest);
}

double wall_clock_ms() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace kelm
