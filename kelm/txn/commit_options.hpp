// What a commit carries besides its ops: the options a caller gives it (origin, message,
// timestamp), the header pre-commit subscribers see, the modifier through which they may change
// the message and timestamp, and the rule that stamps a change.
//
//   txn.apply_commit_options(kelm::CommitOptions{.timestamp = 1700000000, .commit_msg = "cue 12"});
//   doc->subscribe_pre_commit([](const kelm::PreCommitNotice& n) { n.modifier->set_message("checked"); });
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kelm/change/change.hpp"

namespace kelm {

struct CommitOptions {
  std::optional<std::int64_t> timestamp;
  std::optional<std::string> origin;
  std::optional<std::string> commit_msg;
  // Whether the next transaction opens at once (what an empty commit hands on is always true).
  bool immediate_renew = true;
  friend bool operator==(const CommitOptions&, const CommitOptions&) = default;
};

// The change as the pre-commit subscribers see it; len counts its atoms.
struct ChangeHeader {
  Frontiers deps;
  ID id;
  std::int64_t timestamp = 0;
  std::shared_ptr<const std::string> commit_msg;
  std::uint64_t len = 0;
  Lamport lamport = 0;
};
ChangeHeader change_header_of(const Change& change);

// Set by pre-commit subscribers, read once by the commit; shared among them.
class CommitModifier {
 public:
  void set_timestamp(std::int64_t timestamp);
  void set_message(std::string message);
  // Carries what was set over to the change: a new timestamp as given, a new message shared.
  void apply_to(Change& change) const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::int64_t> new_timestamp_;
  std::shared_ptr<const std::string> new_message_;
};

struct PreCommitNotice {
  ChangeHeader meta;
  std::string origin;
  std::shared_ptr<CommitModifier> modifier;
};

// The change's timestamp in seconds: the explicit one, else the wall clock (milliseconds, rounded
// half up to seconds) when the document records timestamps, else 0; never below latest, the
// largest timestamp of the changes the change depends on.
std::int64_t commit_timestamp(std::optional<std::int64_t> explicit_timestamp, bool record_timestamps,
                              std::int64_t latest, double wall_clock_ms);
// Milliseconds since the Unix epoch.
double wall_clock_ms();

}  // namespace kelm
