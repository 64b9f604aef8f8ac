// Replays the insert, delete and move ops of one sequence container, each at the position it had
// in its own version, and moves between versions by changing unit statuses instead of replaying:
// ops in the current version but not the target are retreated, ops in the target are forwarded.
// A diff pass checks out the start version, then the end version with on_diff_status, so each
// unit's status tells the start and its diff status the end.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "kelm/container/richtext/tracker/crdt_rope.hpp"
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

  const CrdtRope& rope() const { return rope_; }
  const VersionVector& current_version() const { return current_; }
  const VersionVector& applied_version() const { return applied_; }
  bool deleted_unknown() const { return deleted_unknown_; }

 private:
  struct Entry {
    enum class Kind : std::uint8_t { Insert, Delete, Move };
    Kind kind;
    Counter len;
    // Delete: the target units (reversed when start > end); Move: the unit it took away.
    PeerID target_peer = 0;
    Counter target_start = 0, target_end = 0;
  };
  void push_entry(PeerID peer, Counter start, Entry entry) { index_[peer][start] = entry; }
  // Appends the status updates that retreat (undo) or forward (redo) ops [from, to) of a peer.
  void collect(PeerID peer, Counter from, Counter to, bool forward, std::vector<SpanStatusUpdate>& out) const;
  void forward_now(PeerID peer, Counter from, Counter to);
  static void raise(VersionVector& v, PeerID peer, Counter end);

  CrdtRope rope_;
  VersionVector applied_;
  VersionVector current_;
  std::unordered_map<PeerID, std::map<Counter, Entry>> index_;
  bool deleted_unknown_ = false;
};

}  // namespace kelm
