// The diffs of the sequence containers between two versions: texts (with the anchors of their
// marks), lists and movable lists. Each replays its container's ops into a sequence tracker from
// the versions' common start, each op at the version it was made at, checks the tracker out at
// the start version and then at the end version, and reads off what came into view and what went
// out of it. A movable list also resolves, from the history cache, where and with what value
// every element it touched stands at the end version.
//
//   WF_TRY(std::optional<ChunkDelta> d, kelm::text_diff(oplog, ops, from_vv, to_vv));
//   if (!d) …  // the diff shows content from before the walk's start: walk again from nothing
//
// A mark's end whose start is neither among the replayed ops nor in the change store is bad
// history, not a broken invariant: a stored or received history can hold one. When the replay
// starts at the container's first op, the diff is refused with the DecodeError "Unhandled
// checkout case" in place of stopping the program. A later start makes the walk run again from
// nothing, where the start would be found. In the same way, a list history with more values
// than a tracker's 32-bit unit indexes can reach ("list tracker values exceed the u32 index
// space") and a move of an element that has no visible position at the move's version ("moved
// element should have a visible source position") are refused with a DecodeError: no peer of
// ours writes either, so only damaged or forged bytes can hold one.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/op.hpp"
#include "kelm/container/richtext/tracker/tracker.hpp"
#include "kelm/container_state/container_state.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/diff_calc/delta_order.hpp"
#include "kelm/diff_calc/tracker_texts.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

// One op of the walk with what replaying it needs.
struct WalkedOp {
  Op op;
  IdFull id;
  VersionVector before;  // the version the op was made at
};

// Each diff replays `ops`, its container's ops from `from_vv` on; from_start says they are all of
// them, from the container's first op, so that an op reaching past its sequence's end at its own
// version is refused by name (the op log keeps no sequence lengths to tell).
//
// A trimmed history holds no op from before its shallow root: `root` is then the container's state
// at the root (null when it had none), whose units the replay starts from, each under the id of
// the op that put it there; `ops` are the container's ops after the root, and from_start says so.

base::Result<std::optional<ChunkDelta>, KelmError> text_diff(const OpLog& oplog, const std::vector<WalkedOp>& ops, bool from_start,
                                                             const VersionVector& from_vv, const VersionVector& to_vv,
                                                             ContainerState* root = nullptr);
base::Result<std::optional<ListRawDiff>, KelmError> list_diff(const OpLog& oplog, const std::vector<WalkedOp>& ops, bool from_start,
                                                              const VersionVector& from_vv, const VersionVector& to_vv,
                                                              ContainerState* root = nullptr);
base::Result<std::optional<MovableListInnerDelta>, KelmError> movable_list_diff(const OpLog& oplog,
                                                                                const std::vector<WalkedOp>& ops,
                                                                                bool from_start,
                                                                                const VersionVector& from_vv,
                                                                                const VersionVector& to_vv,
                                                                                ContainerState* root = nullptr);

// How a diff walks its tracker: every span, or only the spans the end checkout changed (for a
// tracker that holds a long history).
enum class SequenceWalk : std::uint8_t { AllSpans, ChangedSpans };

// The marks a text replay met, by their index in the tracker's anchors.
struct ReplayedStyles {
  std::vector<SharedStyleOp> ops;
  std::vector<std::uint32_t> ends;  // each mark's end position as its op gave it
  std::optional<std::uint32_t> find(PeerID peer, Counter counter) const;
};

// A text's chunks at a shallow root by the id of their first character.
using RootTexts = std::map<std::pair<PeerID, Counter>, TextChunk>;

// One text's ops replayed into a tracker; a diff between any two versions the replayed ops cover
// is read off it. text_diff uses one per diff; the diff calculator keeps one per text.
class TextReplay {
 public:
  // Starts from the text's units at a shallow root (none: from nothing).
  base::Result<void, KelmError> seed(const ContainerState* root);
  // Each op at its own version (see text_diff for check_ends); false when a mark's end met no
  // start among the replayed ops.
  base::Result<bool, KelmError> apply(const std::vector<WalkedOp>& ops, bool check_ends);
  // One op onto the tracker as it is checked out (see checkout); a mark's end without its start
  // is noted in whole(), or refused ("Unhandled checkout case") when the ops begin at the text's
  // first op (check_ends).
  base::Result<void, KelmError> apply_one(const Op& op, IdFull id, bool check_ends);
  void checkout(const VersionVector& version) { tracker_.checkout(version, false); }
  // The replayed units, deleted ones included, as the last checkout left them.
  const Tracker& tracker() const { return tracker_; }
  const VersionVector& current_version() const { return tracker_.current_version(); }
  // A mark's end whose start was not replayed looks the start up in this op log's change store.
  void look_up_styles_in(const OpLog* history) { history_ = history; }
  // No mark's end so far missed its start.
  bool whole() const { return !lone_end_; }
  // None when the diff shows content the replay never saw.
  std::optional<ChunkDelta> diff(const VersionVector& from_vv, const VersionVector& to_vv, SequenceWalk walk);

 private:
  Tracker tracker_;
  TrackerTexts texts_;
  RootTexts root_texts_;
  ReplayedStyles styles_;
  const OpLog* history_ = nullptr;
  bool lone_end_ = false;
};

// List values by the tracker's unit index: an insert becomes a run of indexes.
struct ReplayedValues {
  std::vector<KelmValue> values;
  base::Result<RichtextChunk, KelmError> add(const ListInsert& insert);
};

class ListReplay {
 public:
  base::Result<void, KelmError> seed(const ContainerState* root);
  base::Result<void, KelmError> apply(const std::vector<WalkedOp>& ops, bool check_ends);
  base::Result<void, KelmError> apply_one(const Op& op, IdFull id, bool check_ends);
  void checkout(const VersionVector& version) { tracker_.checkout(version, false); }
  // The replayed units, deleted ones included, as the last checkout left them.
  const Tracker& tracker() const { return tracker_; }
  const VersionVector& current_version() const { return tracker_.current_version(); }
  bool whole() const { return true; }
  // A delete took units from before the replay's start.
  bool deleted_unknown() const { return tracker_.deleted_unknown(); }
  std::optional<ListRawDiff> diff(const VersionVector& from_vv, const VersionVector& to_vv, SequenceWalk walk);

 private:
  Tracker tracker_;
  ReplayedValues values_;
};

// What the ops between two versions did to one movable-list element: the op that gives it its
// position and the one that gives it its value, each the latest by IdLp (Lamport time, then
// peer), with that value.
struct ElementChange {
  std::optional<IdLp> pos;
  std::optional<IdLp> value_id;
  std::optional<KelmValue> value;
  bool value_changed = false;
  bool inserted = false;  // an insert between the versions created the element
};
using ElementChanges = std::map<CompactIdLp, ElementChange, CompactIdLpLess>;

// Records one op of a movable list (cut to the slice) into the element table.
void record_element_change(ElementChanges& elements, const Op& op, IdFull id);

// A movable list's ops replayed into a tracker of positions; the values come from the history
// cache when the diff is taken.
class MovableListReplay {
 public:
  void seed(const ContainerState* root);
  void checkout(const VersionVector& version) { tracker_.checkout(version, false); }
  // The replayed units, deleted ones included, as the last checkout left them.
  const Tracker& tracker() const { return tracker_; }
  // A move reads, under the history cache's lock, where its element stood before it.
  base::Result<void, KelmError> apply_one(const OpLog& oplog, const Op& op, IdFull id);
  // Every element the ops touched or the diff shows, resolved at to_vv; on_new_value hears the
  // value of each element that to_vv holds and from_vv does not. None when the diff shows a
  // position the replay never saw. `linear`: the ops' own element table when `to` continues
  // `from` in one chain; an element one of them created is resolved from it alone.
  base::Result<std::optional<MovableListInnerDelta>, KelmError> diff(
      const OpLog& oplog, const VersionVector& from_vv, const VersionVector& to_vv,
      const std::function<void(const KelmValue&)>& on_new_value, const ElementChanges* linear = nullptr);

 private:
  static bool element_placed(SharedHistoryCache::Guard& history, const OpLog& oplog, CompactIdLp elem,
                             const VersionVector& v);

  Tracker tracker_;
  std::uint32_t next_unit_ = 0;
  // The element each replayed move placed, by the move's id.
  std::map<std::pair<PeerID, Counter>, CompactIdLp> move_targets_;
  decltype(MovableListInnerDelta::elements) touched_;
};

bool changes_nothing(const ChunkDelta& d);
bool changes_nothing(const ListRawDiff& d);
bool changes_nothing(const MovableListInnerDelta& d);

}  // namespace kelm
