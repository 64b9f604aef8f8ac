// Loading a history whose start was cut off: the ops before the start version are gone, so a
// change whose deps lie there keeps the lamport it was stored with.

#include <algorithm>

#include "kelm/core/panic.hpp"
#include "kelm/oplog/imported_changes_check.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {
namespace {

KelmError not_continuing(const Change& change, const std::string& why) {
  return KelmError::decode_error("decode_snapshot: the trimmed history does not continue at " +
                                 to_string(change.id) + ": " + why);
}

}  // namespace

base::Result<ImportStatus, KelmError> OpLog::load_trimmed_history(const VersionVector& start_vv,
                                                                  const Frontiers& start_frontiers,
                                                                  std::vector<Change> changes) {
  if (!dag_.is_empty() || !pending_.empty()) panic("assertion failed: the op log is empty");
  if (start_frontiers.is_empty() || start_vv.empty()) {
    return base::Err(KelmError::decode_error("decode_snapshot: shallow root frontiers are missing"));
  }
  const ContainerTable* arena = store_.arena().get();
  WF_TRY(std::vector<Change> batch, validate_imported_changes(*this, std::move(changes), OpArenas{arena, arena}));
  std::sort(batch.begin(), batch.end(), [](const Change& a, const Change& b) { return a.lamport < b.lamport; });
  // Each start op is the first kept op of its peer; the node it begins stands on the trimmed
  // part. The version the kept history starts from is what those nodes stand on, together.
  std::vector<ID> root_deps;
  for (const ID& start : start_frontiers.heads()) {
    auto first_kept = std::find_if(batch.begin(), batch.end(), [&](const Change& c) { return c.id == start; });
    if (first_kept == batch.end() || start_vv.get_or_zero(start.peer) != start.counter) {
      return base::Err(KelmError::decode_error("decode_snapshot: the start op of the trimmed history is missing"));
    }
    for (const ID& dep : first_kept->deps.heads()) {
      if (!start_vv.includes_id(dep)) {
        return base::Err(not_continuing(*first_kept, "it starts the kept history but depends on " + to_string(dep)));
      }
      if (std::find(root_deps.begin(), root_deps.end(), dep) == root_deps.end()) root_deps.push_back(dep);
    }
  }

  ImportStatus status;
  const bool own_scope = !scope_;
  if (own_scope) begin_scope();
  dag_.set_shallow_start(start_frontiers, start_vv, Frontiers::from_ids(root_deps));
  auto run = [&]() -> base::Result<void, KelmError> {
    for (Change& change : batch) {
      if (change.id.counter != dag_.vv().get_or_zero(change.id.peer)) {
        return base::Err(not_continuing(change, "its counter skips or repeats ops of its peer"));
      }
      // Deps in the kept part give the lamport as any import computes it; deps in the trimmed
      // part only bound it from below.
      Lamport lamport = 0;
      bool any_trimmed = false;
      for (ID dep : change.deps.heads()) {
        if (dag_.in_shallow_history(dep)) {
          any_trimmed = true;
          continue;
        }
        auto known = dag_.lamport_of(dep);
        if (!known) return base::Err(not_continuing(change, "it depends on " + to_string(dep) + ", which it does not hold"));
        lamport = std::max(lamport, *known + 1);
      }
      if (any_trimmed) lamport = std::max(lamport, change.lamport);
      if (change.id.counter > start_vv.get_or_zero(change.id.peer)) {
        const ID prev{change.id.peer, change.id.counter - 1};
        bool follows = false;
        for (ID dep : change.deps.heads()) follows = follows || dag_.id_in_history(dep, prev).value_or(false);
        if (!follows) return base::Err(not_continuing(change, "its deps do not include " + to_string(prev)));
      }
      if (std::uint64_t(lamport) + atom_len(change) > 0xFFFFFFFFULL) {
        return base::Err(not_continuing(change, "its lamport times overrun the lamport range"));
      }
      change.lamport = lamport;
      const Counter from = change.id.counter;
      const Counter end = change.ctr_end();
      const PeerID peer = change.id.peer;
      insert_new_change(change, false);
      auto [it, fresh] = status.applied.emplace(peer, std::make_pair(from, end));
      if (!fresh) it->second.second = end;
    }
    return {};
  };
  if (auto loaded = run(); !loaded) {
    if (own_scope) abandon_scope();
    return loaded.failure();
  }
  if (own_scope) commit_scope();
  return status;
}

}  // namespace kelm
