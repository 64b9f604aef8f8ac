// Replays the insert, delete and move ops of one sequence container, each at the position it had
// in its own version, and moves between versions by changing unit statuses instead of replaying:
// ops in the current version but not the target are retreated, ops in the target are forwarded.
// A diff pass checks out the start version, then the end version with on_diff_status, so each
// unit's status tells the start and its diff status the end.
#pragma once

#include <cstdint>
#include <vector>

#include "kelm/container/richtext/tracker/crdt_rope.hpp"
#include "kelm/container/richtext/tracker/id_to_cursor/id_to_cursor.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

class Tracker {
 public:
  // Units that existed before the replayed history.
  static constexpr std::uint32_t kUnknownLen = 0x3FFFFFFF;

  Tracker();

  void insert(IdFull op, std::uint64_t pos, RichtextChunk content, bool update_versions = true);
  // A one-unit insert that tolerates a replay of an op already seen.
  void insert_unit(IdFull op, std::uint64_t pos, RichtextChunk content);
  // Deletes len units from pos; the unit at pos + j is target + j. Reversed ops delete the last
  // unit with their first counter.
  void remove(ID op, ID target, std::uint64_t pos, std::uint64_t len, bool reversed);
  void move_item(IdFull op, ID deleted_id, std::uint64_t from_pos, std::uint64_t to_pos);
  void checkout(const VersionVector& version, bool on_diff_status);
  // After a checkout on diff status to `version`: the diff statuses become the statuses, so the
  // tracker stands at `version` without a second pass over the ops between (the next change of
  // a kept tracker is mostly made right there).
  void settle_diff_status(const VersionVector& version);

  const CrdtRope& rope() const { return rope_; }
  const VersionVector& current_version() const { return current_; }
  const VersionVector& applied_version() const { return applied_; }
  bool deleted_unknown() const { return deleted_unknown_; }

 const IdToCursor& id_index() const { return index_; }

 private:
  // Appends the status updates that make the ops of the forward span take effect.
  void forward(const IdSpan& span, std::vector<SpanStatusUpdate>& out) const;
  // Appends the status updates that take the ops of the forward span back out.
  void retreat(const IdSpan& span, std::vector<SpanStatusUpdate>& out) const;
  // The updates for the units a delete (or a move's source) removed, given by id.
  void touch_targets(const IdSpan& target, std::int16_t delta, std::vector<SpanStatusUpdate>& out,
                     bool* visited = nullptr) const;
  // Forwards ops [from, to) of a peer at once (an op replayed again must be visible).
  void forward_now(PeerID peer, Counter from, Counter to);
  // Tells the index where the units of split leaves now live.
  void reindex_leaves(const std::vector<Leaf>& leaves);
  LeafOfId leaf_of_id() const;
  static void raise(VersionVector& v, PeerID peer, Counter end);

  CrdtRope rope_;
  VersionVector applied_;
  VersionVector current_;
  IdToCursor index_;
  bool deleted_unknown_ = false;
};

}  // namespace kelm
