#include "kelm/diff_calc/sequence_diffs.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "kelm/container/richtext/tracker/tracker.hpp"
#include "kelm/core/diagnostics.hpp"
#include "kelm/diff_calc/linear_deltas.hpp"
#include "kelm/diff_calc/delta_order.hpp"
#include "kelm/diff_calc/tracker_texts.hpp"

namespace kelm {
namespace {

// Whether a span is visible at the diff's end (its diff status when it has one).
bool visible_at_end(const FugueSpan& s) {
  if (!s.diff_status.has_value) return s.is_activated();
  return !s.diff_status.future && s.diff_status.delete_times == 0;
}

std::uint32_t insert_pos(const OpContent& c) {
  if (const auto* text = std::get_if<ListInsertText>(&c)) return text->pos;
  return std::get<ListInsert>(c).pos;
}

// More values than a tracker's 32-bit unit indexes reach: a history no peer of ours writes.
KelmError too_many_list_values() { return KelmError::decode_error("list tracker values exceed the u32 index space"); }

// A run of units a container held at the shallow root, under the id of the op that made it.
struct RootUnits {
  IdFull id;
  RichtextChunk content;
};

// Puts the root's runs (in document order) into the tracker. Its id index takes each peer's ids
// in counter order, so the runs go in by id, each at the place its document order gives among
// the runs already in (counted with a Fenwick tree of their lengths).
void seed_root_units(Tracker& tracker, const std::vector<RootUnits>& runs) {
  std::vector<std::uint64_t> fenwick(runs.size() + 1, 0);
  auto add = [&](std::size_t i, std::uint64_t len) {
    for (++i; i < fenwick.size(); i += i & (~i + 1)) fenwick[i] += len;
  };
  auto before = [&](std::size_t i) {
    std::uint64_t sum = 0;
    for (; i > 0; i -= i & (~i + 1)) sum += fenwick[i];
    return sum;
  };
  std::vector<std::size_t> by_id(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) by_id[i] = i;
  std::sort(by_id.begin(), by_id.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(runs[a].id.peer, runs[a].id.counter) < std::pair(runs[b].id.peer, runs[b].id.counter);
  });
  for (std::size_t i : by_id) {
    tracker.insert(runs[i].id, before(i), runs[i].content);
    add(i, runs[i].content.len());
  }
}

// Replays one op of a sequence container onto a tracker checked out at the version the op was
// made at: deletes here, every other op through place(op, id), which inserts what the op puts
// into the sequence. From the container's first op (check_ends), every plain insert and delete
// must lie within what the ops before it inserted.
template <class Place>
base::Result<void, KelmError> replay_op(Tracker& tracker, const Op& op, IdFull id, bool check_ends,
                                        const Place& place) {
  const std::uint64_t known_len = tracker.rope().active_len() - Tracker::kUnknownLen;
  if (const auto* del = std::get_if<ListDelete>(&op.content)) {
    const CompactDeleteSpan& span = del->span;
    std::int64_t start = delete_start(span);
    if (start < 0) return base::Err(KelmError::decode_error("a delete before the start of its sequence"));
    if (check_ends && static_cast<std::uint64_t>(start) + span.len() > known_len) {
      return base::Err(beyond_sequence_end(id, "deletes up to", static_cast<std::uint64_t>(start) + span.len(), known_len));
    }
    tracker.remove(id.id(), span.id_start, static_cast<std::uint64_t>(start), span.len(), span.signed_len < -1);
    return {};
  }
  const bool plain_insert = std::holds_alternative<ListInsertText>(op.content) ||
                            std::holds_alternative<ListInsert>(op.content);
  if (check_ends && plain_insert && insert_pos(op.content) > known_len) {
    return base::Err(beyond_sequence_end(id, "inserts at", insert_pos(op.content), known_len));
  }
  return place(op, id);
}

// Every op at the version it was made at.
template <class Place>
base::Result<void, KelmError> replay(Tracker& tracker, const std::vector<WalkedOp>& ops, bool check_ends,
                                     const Place& place) {
  for (const WalkedOp& w : ops) {
    tracker.checkout(w.before, false);
    WF_TRY_VOID(replay_op(tracker, w.op, w.id, check_ends, place));
  }
  return {};
}

// Walks the rope of a tracker checked out at the start, then at the end on diff status:
// retains, deletes and inserts in document order; trailing retains are left out. on_insert
// answers false for a span whose content the replay did not record; the walk then answers false
// too (its callers walk again from the empty version).
//
// A tracker kept between diffs holds the whole history, so the walk visits only the spans the end
// checkout gave a diff status (a subtree count finds them) and reads each retain off the visible
// units before them: the cost follows the change, not the sequence.
template <class OnInsert, class OnRetain, class OnDelete>
bool walk_checked_out(Tracker& tracker, SequenceWalk walk, const OnInsert& on_insert, const OnRetain& on_retain,
                      const OnDelete& on_delete) {
  if (walk == SequenceWalk::ChangedSpans) {
    const CrdtRope::Tree& tree = tracker.rope().tree();
    std::uint64_t emitted = 0;  // units of the start version retained or deleted so far
    bool known = true;
    tree.visit_where([](const TrackerCache& c) { return c.changed > 0; }, [&](Leaf leaf, const FugueSpan& s) {
      bool before = s.is_activated(), after = visible_at_end(s);
      if (before == after) return;
      std::uint64_t at = tree.prefix(leaf, [](const TrackerCache& c) { return c.active_len; });
      if (at > emitted) on_retain(at - emitted);
      emitted = at;
      if (before) {
        on_delete(s.rle_len());
        emitted += s.rle_len();
      } else if (s.is_unknown() || !on_insert(s)) {
        known = false;
      }
    });
    return known;
  }
  std::uint64_t pending_retain = 0;
  bool known_inserts = true;
  tracker.rope().tree().for_each([&](Leaf, const FugueSpan& s) {
    bool before = s.is_activated(), after = visible_at_end(s);
    if (!before && !after) return;
    if (before && after) {
      pending_retain += s.rle_len();
      return;
    }
    if (pending_retain > 0) on_retain(pending_retain);
    pending_retain = 0;
    if (before) {
      on_delete(s.rle_len());
    } else if (s.is_unknown() || !on_insert(s)) {
      known_inserts = false;
    }
  });
  return known_inserts;
}

// Checks the tracker out at the start, then at the end on diff status, and walks it. The tracker
// is left at the end version: a kept tracker's next change is mostly made there, and checking
// out there again would redo the end checkout's span updates.
template <class OnInsert, class OnRetain, class OnDelete>
bool walk_sequence(Tracker& tracker, const VersionVector& from_vv, const VersionVector& to_vv, SequenceWalk walk,
                   const OnInsert& on_insert, const OnRetain& on_retain, const OnDelete& on_delete) {
  tracker.checkout(from_vv, false);
  tracker.checkout(to_vv, true);
  const bool known = walk_checked_out(tracker, walk, on_insert, on_retain, on_delete);
  tracker.settle_diff_status(to_vv);
  return known;
}

}  // namespace

namespace {

// The units a text held at the shallow root, each under the id of the op that made it: its
// characters as unknown content, read from the root's chunks only when a diff shows them.
void seed_text(Tracker& tracker, RootTexts& root_texts, ReplayedStyles& styles, const ContainerState* root) {
  const auto* text = root ? std::get_if<RichtextState>(root) : nullptr;
  if (!text) return;
  std::vector<RootUnits> runs;
  text->for_each_element([&](const RichtextElement& e) {
    if (e.is_text()) {
      const TextChunk& chunk = e.text();
      root_texts.insert_or_assign({chunk.id.peer, chunk.id.counter}, chunk);
      runs.push_back(RootUnits{chunk.id, RichtextChunk::unknown(chunk.unicode_len)});
      return;
    }
    const StyleAnchor& anchor = e.anchor();
    const RichtextStyleOp& op = *anchor.style;
    std::optional<std::uint32_t> index = styles.find(op.peer, op.counter);
    if (!index) {
      index = static_cast<std::uint32_t>(styles.ops.size());
      styles.ops.push_back(anchor.style);
      styles.ends.push_back(0);
    }
    // A mark's end anchor is the op right after its start.
    const std::uint32_t step = anchor.anchor_type == AnchorType::Start ? 0 : 1;
    runs.push_back(RootUnits{IdFull{op.peer, op.lamport + step, op.counter + static_cast<Counter>(step)},
                             RichtextChunk::style_anchor(*index, anchor.anchor_type)});
  });
  seed_root_units(tracker, runs);
}

// Appends the characters (peer, counter) .. (peer, counter + n - 1) from the root's chunks;
// false when the root holds not all of them.
bool root_text(const RootTexts& root_texts, ID first, std::uint32_t n, TextDeltaInOrder& out) {
  auto it = root_texts.upper_bound({first.peer, first.counter});
  if (it == root_texts.begin()) return false;
  --it;
  Counter at = first.counter;
  while (n > 0) {
    if (it == root_texts.end() || it->first.first != first.peer) return false;
    const TextChunk& chunk = it->second;
    const Counter chunk_start = it->first.second;
    if (at < chunk_start || at - chunk_start >= static_cast<std::int64_t>(chunk.unicode_len)) return false;
    const auto from = static_cast<std::uint32_t>(at - chunk_start);
    const std::uint32_t to = std::min(chunk.unicode_len, from + n);
    out.insert(ChunkValue::text(chunk.slice(from, to)));
    n -= to - from;
    at += static_cast<Counter>(to - from);
    ++it;
  }
  return true;
}

}  // namespace

std::optional<std::uint32_t> ReplayedStyles::find(PeerID peer, Counter counter) const {
  for (std::size_t i = ops.size(); i-- > 0;) {
    if (ops[i]->peer == peer && ops[i]->counter == counter) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

base::Result<void, KelmError> TextReplay::seed(const ContainerState* root) {
  seed_text(tracker_, root_texts_, styles_, root);
  return {};
}

base::Result<void, KelmError> TextReplay::apply_one(const Op& op, IdFull id, bool check_ends) {
  return replay_op(tracker_, op, id, check_ends, [&](const Op& o, IdFull at) -> base::Result<void, KelmError> {
    if (const auto* insert = std::get_if<ListInsertText>(&o.content)) {
      WF_TRY(auto range, texts_.insert(insert->slice, insert->unicode_len));
      tracker_.insert(at, insert->pos, RichtextChunk::text(range.first, range.second));
    } else if (const auto* start = std::get_if<StyleStart>(&o.content)) {
      auto index = static_cast<std::uint32_t>(styles_.ops.size());
      styles_.ops.push_back(shared_style_op(*start->op, at));
      styles_.ends.push_back(start->op->end);
      tracker_.insert(at, start->op->start, RichtextChunk::style_anchor(index, AnchorType::Start));
    } else if (std::holds_alternative<StyleEnd>(o.content)) {
      const ID start_id{at.peer, at.counter - 1};
      std::optional<std::uint32_t> index = styles_.find(start_id.peer, start_id.counter);
      // The mark's start lies before the replay's start: the change store may still hold it.
      if (!index && history_) {
        if (std::optional<StoredStyleStart> stored = style_start_in_store(*history_, start_id)) {
          index = static_cast<std::uint32_t>(styles_.ops.size());
          styles_.ops.push_back(std::move(stored->style));
          styles_.ends.push_back(stored->end);
        }
      }
      if (!index) {
        // Replayed from the first op, the start exists nowhere.
        if (check_ends) return base::Err(KelmError::decode_error("Unhandled checkout case"));
        lone_end_ = true;
        return {};
      }
      std::uint64_t pos = std::min<std::uint64_t>(std::uint64_t{styles_.ends[*index]} + 1, tracker_.rope().active_len());
      tracker_.insert(at, pos, RichtextChunk::style_anchor(*index, AnchorType::End));
    } else if (!std::holds_alternative<ListSet>(o.content)) {
      return base::Err(KelmError::decode_error("a text holds an op of another container kind"));
    }
    return {};
  });
}

base::Result<bool, KelmError> TextReplay::apply(const std::vector<WalkedOp>& ops, bool check_ends) {
  for (const WalkedOp& w : ops) {
    tracker_.checkout(w.before, false);
    WF_TRY_VOID(apply_one(w.op, w.id, check_ends));
  }
  return !lone_end_;
}

std::optional<ChunkDelta> TextReplay::diff(const VersionVector& from_vv, const VersionVector& to_vv, SequenceWalk walk) {
  TextDeltaInOrder delta;
  const bool known = walk_sequence(
      tracker_, from_vv, to_vv, walk,
      [&](const FugueSpan& s) {
        const RichtextChunk& c = s.content;
        // Only the root's characters are unknown under their own ids: the tracker holds every
        // op it replayed.
        if (c.is_unknown()) return root_text(root_texts_, s.id.id(), c.len(), delta);
        if (c.is_anchor()) {
          if (c.start() == RichtextChunk::kMoveAnchor) return false;
          AnchorType type = c.start() == RichtextChunk::kStartAnchor ? AnchorType::Start : AnchorType::End;
          delta.insert(ChunkValue::anchor(styles_.ops[c.end()], type));
          return true;
        }
        texts_.slices(c.start(), c.end(), [&](std::uint32_t offset, const TextSlice& slice) {
          IdFull id{s.id.peer, s.id.lamport + offset, s.id.counter + static_cast<Counter>(offset)};
          delta.insert(ChunkValue::text(TextChunk::make(slice.buffer, slice.start, slice.end, id)));
        });
        return true;
      },
      [&](std::uint64_t n) { delta.retain(n); }, [&](std::uint64_t n) { delta.remove(n); });
  if (!known) return std::nullopt;
  return delta.take();
}

base::Result<std::optional<ChunkDelta>, KelmError> text_diff(const OpLog&, const std::vector<WalkedOp>& ops, bool from_start,
                                                             const VersionVector& from_vv, const VersionVector& to_vv,
                                                             ContainerState* root) {
  TextReplay replayed;
  WF_TRY_VOID(replayed.seed(root));
  // A mark's end whose start lies before the walk's start: the walk starts again from nothing.
  WF_TRY(bool whole, replayed.apply(ops, from_start));
  if (!whole) return std::optional<ChunkDelta>();
  return replayed.diff(from_vv, to_vv, SequenceWalk::AllSpans);
}

base::Result<RichtextChunk, KelmError> ReplayedValues::add(const ListInsert& insert) {
  auto start = static_cast<std::uint32_t>(values.size());
  insert.slice.for_each([&](const KelmValue& v) { values.push_back(v); });
  if (values.size() > TrackerTexts::kMaxTotal) return base::Err(too_many_list_values());
  return RichtextChunk::text(start, static_cast<std::uint32_t>(values.size()));
}

base::Result<void, KelmError> ListReplay::seed(const ContainerState* root) {
  // The elements at the shallow root, each under the op that inserted it.
  const auto* at_root = root ? std::get_if<ListState>(root) : nullptr;
  if (!at_root) return {};
  std::vector<RootUnits> runs;
  at_root->for_each([&](const ListElem& e) {
    auto unit = static_cast<std::uint32_t>(values_.values.size());
    values_.values.push_back(e.v);
    runs.push_back(RootUnits{e.id, RichtextChunk::text(unit, unit + 1)});
  });
  if (values_.values.size() > TrackerTexts::kMaxTotal) return base::Err(too_many_list_values());
  seed_root_units(tracker_, runs);
  return {};
}

base::Result<void, KelmError> ListReplay::apply_one(const Op& op, IdFull id, bool check_ends) {
  return replay_op(tracker_, op, id, check_ends, [&](const Op& o, IdFull at) -> base::Result<void, KelmError> {
    const auto* insert = std::get_if<ListInsert>(&o.content);
    if (!insert) return base::Err(KelmError::decode_error("a list holds an op of another container kind"));
    WF_TRY(RichtextChunk chunk, values_.add(*insert));
    tracker_.insert(at, insert_pos(o.content), chunk);
    return {};
  });
}

base::Result<void, KelmError> ListReplay::apply(const std::vector<WalkedOp>& ops, bool check_ends) {
  for (const WalkedOp& w : ops) {
    tracker_.checkout(w.before, false);
    WF_TRY_VOID(apply_one(w.op, w.id, check_ends));
  }
  return {};
}

std::optional<ListRawDiff> ListReplay::diff(const VersionVector& from_vv, const VersionVector& to_vv, SequenceWalk walk) {
  ListRawDiff diff;
  const bool known = walk_sequence(
      tracker_, from_vv, to_vv, walk,
      [&](const FugueSpan& s) {
        if (!s.content.is_text()) return false;
        std::vector<KelmValue> inserted(values_.values.begin() + s.content.start(),
                                        values_.values.begin() + s.content.end());
        diff.push_back(ListRawItem::insert(std::move(inserted), s.id));
        return true;
      },
      [&](std::uint64_t n) { diff.push_back(ListRawItem::retain(n)); },
      [&](std::uint64_t n) { diff.push_back(ListRawItem::remove(n)); });
  if (!known) return std::nullopt;
  // A kept tracker's spans are cut wherever the rest of the history touched them; the pieces of
  // one run read as one insert, as a composed delta reads them.
  put_in_order(diff);
  return diff;
}

base::Result<std::optional<ListRawDiff>, KelmError> list_diff(const OpLog&, const std::vector<WalkedOp>& ops, bool from_start,
                                                              const VersionVector& from_vv, const VersionVector& to_vv,
                                                              ContainerState* root) {
  ListReplay replayed;
  WF_TRY_VOID(replayed.seed(root));
  WF_TRY_VOID(replayed.apply(ops, from_start));
  return replayed.diff(from_vv, to_vv, SequenceWalk::AllSpans);
}

void MovableListReplay::seed(const ContainerState* root) {
  // The places the elements held at the shallow root, each under the op that put it there; they
  // read like moves, whose element the walk looks up.
  const auto* at_root = root ? std::get_if<MovableListState>(root) : nullptr;
  if (!at_root) return;
  std::vector<RootUnits> runs;
  at_root->for_each_item([&](const MovableListItem& item) {
    if (!item.pointed_by) return;
    runs.push_back(RootUnits{item.id, RichtextChunk::move_anchor()});
    move_targets_.insert_or_assign({item.id.peer, item.id.counter}, *item.pointed_by);
  });
  seed_root_units(tracker_, runs);
}

base::Result<void, KelmError> MovableListReplay::apply_one(const OpLog& oplog, const Op& op, IdFull id) {
  auto touch = [&](CompactIdLp elem) { touched_.try_emplace(elem); };
  return replay_op(tracker_, op, id, false, [&](const Op& o, IdFull at) -> base::Result<void, KelmError> {
    if (const auto* insert = std::get_if<ListInsert>(&o.content)) {
      std::uint32_t n = 0;
      insert->slice.for_each([&](const KelmValue&) {
        touch(CompactIdLp::make(at.peer, at.lamport + n));
        ++n;
      });
      if (n == 0) return {};
      if (next_unit_ > TrackerTexts::kMaxTotal - n) return base::Err(too_many_list_values());
      tracker_.insert(at, insert->pos, RichtextChunk::text(next_unit_, next_unit_ + n));
      next_unit_ += n;
    } else if (const auto* move = std::get_if<ListMove>(&o.content)) {
      CompactIdLp elem = CompactIdLp::make(move->elem_id.peer, move->elem_id.lamport);
      touch(elem);
      move_targets_.insert_or_assign({at.peer, at.counter}, elem);
      auto history = oplog.history_cache().lock();
      WF_TRY(std::optional<IdFull> source,
             history->element_position_at(oplog.store(), elem, tracker_.current_version()));
      if (!source) return base::Err(KelmError::decode_error("moved element should have a visible source position"));
      DiagnosticSpan span("kelm_internal::diff_calc::movable_list", "move_item", DiagnosticLevel::Info, [&] {
        return DiagnosticFields{{"op_id", debug_string(at)},
                                {"deleted_id", debug_string(source->id())},
                                {"from_pos", std::to_string(move->from)},
                                {"to_pos", std::to_string(move->to)}};
      });
      tracker_.move_item(at, source->id(), move->from, move->to);
    } else if (const auto* set = std::get_if<ListSet>(&o.content)) {
      touch(CompactIdLp::make(set->op->elem_id.peer, set->op->elem_id.lamport));
    } else {
      return base::Err(KelmError::decode_error("a movable list holds an op of another container kind"));
    }
    return {};
  });
}

base::Result<std::optional<MovableListInnerDelta>, KelmError> MovableListReplay::diff(
    const OpLog& oplog, const VersionVector& from_vv, const VersionVector& to_vv,
    const std::function<void(const KelmValue&)>& on_new_value, const ElementChanges* linear) {
  MovableListInnerDelta diff;
  diff.elements = std::move(touched_);
  touched_.clear();
  auto touch = [&](CompactIdLp elem) { diff.elements.try_emplace(elem); };
  auto push_item = [&](MovableListItemDelta::Kind kind, std::uint32_t n) {
    if (!diff.list.empty() && diff.list.back().kind == kind) {
      diff.list.back().n += n;
    } else {
      diff.list.push_back(MovableListItemDelta{kind, n, {}});
    }
  };
  auto push_position = [&](IdFull id, CompactIdLp shown) {
    if (diff.list.empty() || diff.list.back().kind != MovableListItemDelta::Kind::Insert) {
      diff.list.push_back(MovableListItemDelta{MovableListItemDelta::Kind::Insert, 0, {}});
    }
    diff.list.back().ids.push_back(id);
    touch(shown);
  };
  const bool known = walk_sequence(
      tracker_, from_vv, to_vv, SequenceWalk::AllSpans,
      [&](const FugueSpan& s) {
        if (s.content.is_text()) {
          for (std::uint32_t k = 0; k < s.content.len(); ++k) {
            IdFull id{s.id.peer, s.id.lamport + k, s.id.counter + static_cast<Counter>(k)};
            push_position(id, CompactIdLp::make(id.peer, id.lamport));
          }
          return true;
        }
        if (s.content.start() != RichtextChunk::kMoveAnchor) return false;
        auto target = move_targets_.find({s.id.peer, s.id.counter});
        if (target == move_targets_.end()) return false;
        push_position(s.id, target->second);
        return true;
      },
      [&](std::uint64_t n) { push_item(MovableListItemDelta::Kind::Retain, static_cast<std::uint32_t>(n)); },
      [&](std::uint64_t n) { push_item(MovableListItemDelta::Kind::Delete, static_cast<std::uint32_t>(n)); });
  if (!known) return std::optional<MovableListInnerDelta>();
  // In one chain, the latest ops of an element created between the versions are its state at
  // the end, as the history cache would answer it.
  auto resolved_by_ops = [&](CompactIdLp elem, ElementDelta& d) {
    if (!linear) return false;
    auto rec = linear->find(elem);
    if (rec == linear->end() || !rec->second.inserted) return false;
    d.pos = rec->second.pos;
    d.value_id = rec->second.value_id;
    d.value_updated = true;
    d.value = *rec->second.value;
    if (on_new_value) on_new_value(d.value);
    return true;
  };
  // Where every touched element stands at the end and what it holds there.
  auto history = oplog.history_cache().lock();
  for (auto it = diff.elements.begin(); it != diff.elements.end();) {
    if (resolved_by_ops(it->first, it->second)) {
      ++it;
      continue;
    }
    WF_TRY(std::optional<IdFull> pos_to, history->element_position_at(oplog.store(), it->first, to_vv));
    if (!pos_to) {
      it = diff.elements.erase(it);
      continue;
    }
    WF_TRY(std::optional<ElementValue> value_to, history->element_value_at(oplog.store(), it->first, to_vv));
    if (!value_to) return base::Err(KelmError::decode_error("a movable-list element has a position but no value"));
    WF_TRY(std::optional<ElementValue> value_from, history->element_value_at(oplog.store(), it->first, from_vv));
    ElementDelta& d = it->second;
    d.pos = pos_to->idlp();
    d.value_id = value_to->idlp;
    d.value_updated = !value_from || !(value_from->value == value_to->value);
    // An element new at the end brings the container it holds into view.
    if (!value_from && !element_placed(history, oplog, it->first, from_vv) && on_new_value) on_new_value(value_to->value);
    d.value = std::move(value_to->value);
    ++it;
  }
  return std::optional<MovableListInnerDelta>(std::move(diff));
}

void record_element_change(ElementChanges& elements, const Op& op, IdFull id) {
  const IdLp x = id.idlp();
  auto later = [&](const std::optional<IdLp>& held) { return !held || !(*held > x); };
  if (const auto* move = std::get_if<ListMove>(&op.content)) {
    ElementChange& e = elements[CompactIdLp::make(move->elem_id.peer, move->elem_id.lamport)];
    if (later(e.pos)) e.pos = x;
  } else if (const auto* set = std::get_if<ListSet>(&op.content)) {
    ElementChange& e = elements[CompactIdLp::make(set->op->elem_id.peer, set->op->elem_id.lamport)];
    if (later(e.value_id)) {
      e.value_id = x;
      e.value = set->op->value;
      e.value_changed = true;
    }
  } else if (const auto* insert = std::get_if<ListInsert>(&op.content)) {
    Lamport k = 0;
    insert->slice.for_each([&](const KelmValue& v) {
      const IdLp own{id.peer, id.lamport + k++};
      elements.insert_or_assign(CompactIdLp::make(own.peer, own.lamport), ElementChange{own, own, v, true, true});
    });
  }
}

bool MovableListReplay::element_placed(SharedHistoryCache::Guard& history, const OpLog& oplog, CompactIdLp elem,
                                       const VersionVector& v) {
  auto pos = history->element_position_at(oplog.store(), elem, v);
  return pos && pos->has_value();
}

base::Result<std::optional<MovableListInnerDelta>, KelmError> movable_list_diff(const OpLog& oplog,
                                                                                const std::vector<WalkedOp>& ops,
                                                                                bool /*from_start: moves place
                                                                                        elements anywhere*/,
                                                                                const VersionVector& from_vv,
                                                                                const VersionVector& to_vv,
                                                                                ContainerState* root) {
  MovableListReplay replayed;
  replayed.seed(root);
  for (const WalkedOp& w : ops) {
    replayed.checkout(w.before);
    WF_TRY_VOID(replayed.apply_one(oplog, w.op, w.id));
  }
  return replayed.diff(oplog, from_vv, to_vv, nullptr);
}

bool changes_nothing(const ChunkDelta& d) { return d.is_empty(); }
bool changes_nothing(const ListRawDiff& d) { return d.empty(); }
bool changes_nothing(const MovableListInnerDelta& d) { return d.list.empty() && d.elements.empty(); }

}  // namespace kelm
