// Which way a snapshot that cuts its history computes the state at its root. Both give the same
// state, beside the document (the document itself is never moved by an export):
// - replayed: the history up to the root applied to a new, empty state. Worth it only when the
//   document stands at its latest version, keeps its whole history, and the dropped history is
//   small next to a long kept one: at most 16 times the kept ops and 1,000,000 ops, at least
//   65,536 kept ops, and an estimated 32 MiB at most;
// - moved back: a copy of the document's own state, taken back to the root over the kept
//   history (what a checkout there would compute). Every other case, and every state-only
//   snapshot.
//
//   if (kelm::replay_route_allowed(at_latest, whole_history, dropped, kept) &&
//       kelm::estimated_history_size(store, arena, root_vv, kelm::kReplaySizeBudget) <= kelm::kReplaySizeBudget) ...
#pragma once

#include <cstdint>

#include "kelm/arena/shared_arena.hpp"
#include "kelm/core/kelm_value.hpp"
#include "kelm/oplog/change_store/change_store.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

inline constexpr std::uint64_t kReplayMaxRatio = 16;
inline constexpr std::uint64_t kReplayMaxDroppedOps = 1000000;
inline constexpr std::uint64_t kReplayMinKeptOps = 65536;
inline constexpr std::uint64_t kReplaySizeBudget = 33554432;

// The ops before the root: every positive counter of its version vector.
std::uint64_t dropped_op_count(const VersionVector& root_vv);

// The conditions on the document and the two op counts (the size estimate comes on top).
bool replay_route_allowed(bool at_latest, bool whole_history, std::uint64_t dropped_ops, std::uint64_t kept_ops);

// 16 bytes per value, plus the bytes of strings and binaries and of map keys, nested values
// included; budget + 1 once the estimate passes budget (walked with a stack of its own, so a
// deeply nested value costs no call depth).
std::uint64_t estimated_value_size(const KelmValue& value, std::uint64_t budget);

// The encoded size of the history up to root_vv as the replay would carry it: commit messages,
// 16 bytes per op plus a root container's name and the op's payload; budget + 1 as soon as it
// passes budget.
std::uint64_t estimated_history_size(const ChangeStore& store, const SharedArena& arena, const VersionVector& root_vv,
                                     std::uint64_t budget);

}  // namespace kelm
