// The repair decision for one window or collaboration peer that reported its version of one of
// a document's shared documents, and the sending of that repair.
//
//   KelmRepairSource source(show_doc);                  // kelm_repair_source.hpp
//   RepairContext ctx{sync.show, sync.metrics, source, "Show", now, *log};
//   resync_document(ctx, RepairTarget::window("Document:2-Pdf"), reported_vv, sink);
//
// Updates go out while they converge, at most one attempt per 250 ms; after six attempts that
// leave the versions different, or for a missing part beyond 8 MiB, one full snapshot; then only
// version announcements until the versions are equal again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

#include "app/window_sync/sync_records.hpp"
#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/version/version_vector.hpp"

namespace wrenfold::app::window_sync {

inline constexpr std::chrono::milliseconds kRepairThrottle{250};
inline constexpr std::uint32_t kMaxRepairAttempts = 6;
inline constexpr std::size_t kMaxIncrementalRepairBytes = 8'388'608;

// What the core's document offers the repair.
class RepairSource {
 public:
  virtual ~RepairSource() = default;
  virtual kelm::VersionVector state_vv() const = 0;
  // Every change `from` lacks; no bytes when it lacks none.
  virtual base::Result<kelm::Bytes, std::string> export_updates(const kelm::VersionVector& from) const = 0;
  virtual base::Result<kelm::Bytes, std::string> export_snapshot() const = 0;
};

struct RepairPlan {
  enum class Kind { InSync, Updates, Snapshot, AnnounceVersion };
  Kind kind = Kind::InSync;
  std::optional<kelm::Bytes> bytes;  // the update, or the snapshot (none when its export failed)
};

struct RepairContext {
  DocSyncState& state;
  CrdtSyncMetrics& metrics;
  const RepairSource& source;
  std::string_view kind_name;  // "Show" or "Session", as log lines write it
  Clock::time_point now;
  spdlog::logger& log;
};

// A window (by label) or a collaboration peer (by identifier).
struct RepairTarget {
  std::string key;
  std::optional<std::string> window_label;
  std::optional<std::string> peer_id;
  static RepairTarget window(std::string label);
  static RepairTarget peer(std::string id);
};

// Where repairs go. Each reaches the one window or peer that asked, never the others.
class RepairSink {
 public:
  virtual ~RepairSink() = default;
  // The update event of origin Backend, carrying the core's version vector, to one window.
  virtual void send_to_window(std::string_view label, const kelm::Bytes& update) = 0;
  virtual void send_to_peer(std::string_view peer_id, const kelm::Bytes& update) = 0;
  // The core's version vector alone, to one peer.
  virtual void announce_version_to_peer(std::string_view peer_id) = 0;
  // A user-visible notice that the target is being reloaded from a snapshot.
  virtual void notify_resync(const RepairTarget& target) = 0;
};

RepairPlan plan_vv_repair(const RepairContext& ctx, std::string_view key, kelm::BytesView reported_vv);
void resync_document(const RepairContext& ctx, const RepairTarget& target, kelm::BytesView reported_vv,
                     RepairSink& sink);

}  // namespace wrenfold::app::window_sync
