// The change summary of one commit: the transaction's records folded into what reverts each
// container it touched, with what a reader needs to apply that later (each map key's value after
// the commit, the counters' increments, the counters the transaction's ops took).
//
//   kelm::TxnRange range{peer, start_counter, next_counter};
//   auto value = kelm::build_change_summary(state.records(), range, deps, id_of);
//   if (value) value->summaries[0]->diffs.at(text_id);   // e.g. Retain 3, delete 8
//
// Whatever cannot be summed up gives no summary (never a failure): a text whose reverting diff
// both inserts and deletes, a mergeable child, an id the arena does not know, two records of one
// movable list that do not join (below). A container the
// transaction itself created has no diff: reverting its creation removes it anyway.
//
// Records of one movable list join: records that removed nothing unite their element ids (their
// elements are read again at commit, as the list then shows them); two deletes join when the
// later one ends right before the earlier one's range (a backward run) or starts where it started
// (a forward run, the later elements then standing behind the earlier ones); any other pair, a
// delete beside a record that removed nothing included, gives no summary.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelm/txn/change_summary.hpp"
#include "kelm/version/frontiers.hpp"

namespace kelm {

// The counters one transaction's ops took: [start, end) of peer.
struct TxnRange {
  PeerID peer = 0;
  Counter start = 0;
  Counter end = 0;
  // Whether id names a container made by one of these ops.
  bool created(const ContainerID& id) const;
};

struct ChangeSummary {
  // A summary of one run of inserts: the container (none when the transaction created it) and
  // the run. Empty for any other summary.
  std::optional<ContainerID> compact_container;
  std::uint32_t compact_pos = 0;
  std::uint32_t compact_len = 0;
  // The containers with a reverting diff, the latest record's first.
  std::vector<ContainerID> order;
  std::unordered_map<ContainerID, Diff> diffs;
  // The movable-list records, one per list (consecutive ones of a list joined).
  std::vector<MovableListRecord> movable_lists;
  std::vector<std::pair<ContainerID, double>> counters;
  // Each touched map key's value after the transaction (none: deleted).
  std::map<std::pair<ContainerID, std::string>, std::optional<KelmValue>> map_values;
  TxnRange txn_range;
};

// What travels with the commit's event.
struct ChangeSummaryValue {
  Frontiers deps;
  TxnRange span;
  std::vector<std::shared_ptr<const ChangeSummary>> summaries;  // exactly one
  std::uint64_t estimated_bytes = 0;                             // of the map values
};

using ContainerIdOf = std::function<std::optional<ContainerID>(ContainerIdx)>;
// A movable list's state as the commit leaves it; none when the container is not registered or
// is no movable list.
using MovableListOf = std::function<const MovableListState*(const ContainerID&)>;

std::optional<ChangeSummaryValue> build_compact_summary(const CompactInsert& run, const TxnRange& range,
                                                        Frontiers deps, const ContainerIdOf& id_of);
std::optional<ChangeSummaryValue> build_change_summary(const std::vector<ChangeSummaryRecord>& records,
                                                       const TxnRange& range, Frontiers deps,
                                                       const ContainerIdOf& id_of,
                                                       const MovableListOf& movable_of = {});

// The summary a transaction's state gives at commit: none for Undecided, Off and Empty.
std::optional<ChangeSummaryValue> summarize(const ChangeSummaryState& state, const TxnRange& range, Frontiers deps,
                                            const ContainerIdOf& id_of, const MovableListOf& movable_of = {});

}  // namespace kelm
