#include "kelm/diff_calc/document_diff.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "kelm/container/richtext/tracker/tracker.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/diff_calc/tracker_texts.hpp"
#include "kelm/oplog/changes_between.hpp"

namespace kelm {
namespace {

// One op of the walk with what replaying it needs.
struct WalkedOp {
  Op op;
  IdFull id;
  VersionVector before;  // the version the op was made at
};

// Whether a span is visible at the diff's end (its diff status when it has one).
bool visible_at_end(const FugueSpan& s) {
  if (!s.diff_status.has_value) return s.is_activated();
  return !s.diff_status.future && s.diff_status.delete_times == 0;
}

// An op of a sequence replayed from its first op that reaches past the sequence's end at its
// own version: the op log cannot tell (it keeps no sequence lengths), so the replay refuses it.
KelmError beyond_sequence_end(const WalkedOp& w, std::string_view what, std::uint64_t pos, std::uint64_t len) {
  return KelmError::decode_error("op " + std::to_string(w.id.counter) + "@" + std::to_string(w.id.peer) + " " +
                                 std::string(what) + " position " + std::to_string(pos) +
                                 ", past the end of its sequence (length " + std::to_string(len) + ")");
}

// Replays a sequence container's ops; `content` turns an insert into tracker content. From the
// container's first op (from_start) every position must lie within what the ops inserted.
template <class Content>
base::Result<void, KelmError> replay(Tracker& tracker, const std::vector<WalkedOp>& ops, bool from_start,
                                     const Content& content) {
  for (const WalkedOp& w : ops) {
    tracker.checkout(w.before, false);
    const std::uint64_t known_len = tracker.rope().active_len() - Tracker::kUnknownLen;
    if (const auto* del = std::get_if<ListDelete>(&w.op.content)) {
      const CompactDeleteSpan& span = del->span;
      std::int64_t start = span.signed_len > 0 ? span.pos : std::int64_t{span.pos} + span.signed_len + 1;
      if (start < 0) return base::Err(KelmError::decode_error("a delete before the start of its sequence"));
      if (from_start && static_cast<std::uint64_t>(start) + span.len() > known_len) {
        return base::Err(beyond_sequence_end(w, "deletes up to", static_cast<std::uint64_t>(start) + span.len(), known_len));
      }
      tracker.remove(w.id.id(), span.id_start, static_cast<std::uint64_t>(start), span.len(),
                     span.signed_len < -1);
      continue;
    }
    WF_TRY(std::optional<RichtextChunk> chunk, content(w.op.content));
    if (!chunk) continue;
    const std::uint64_t pos = std::get_if<ListInsertText>(&w.op.content) ? std::get<ListInsertText>(w.op.content).pos
                                                                         : std::get<ListInsert>(w.op.content).pos;
    if (from_start && pos > known_len) return base::Err(beyond_sequence_end(w, "inserts at", pos, known_len));
    tracker.insert(w.id, pos, *chunk);
  }
  return {};
}

// Walks the rope after checkout(from) and checkout(to, on diff status): retains, deletes and
// inserts in document order; trailing retains are left out. False when an inserted span holds
// content the replay did not record (its callers then walk again from the empty version).
template <class OnInsert, class OnRetain, class OnDelete>
bool walk_sequence(const Tracker& tracker, const OnInsert& on_insert, const OnRetain& on_retain,
                   const OnDelete& on_delete) {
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
    } else if (!s.content.is_text()) {
      known_inserts = false;
    } else {
      on_insert(s);
    }
  });
  return known_inserts;
}

base::Result<void, KelmError> sequence_versions(Tracker& tracker, const VersionVector& from_vv,
                                                const VersionVector& to_vv) {
  tracker.checkout(from_vv, false);
  tracker.checkout(to_vv, true);
  return {};
}

// None when the diff needs content from before the walk's start (a unit the walk did not insert
// comes into view): the caller walks again from the empty version.
base::Result<std::optional<ChunkDelta>, KelmError> text_diff(const std::vector<WalkedOp>& ops, bool from_start,
                                                             const VersionVector& from_vv, const VersionVector& to_vv) {
  Tracker tracker;
  TrackerTexts texts;
  WF_TRY_VOID(replay(tracker, ops, from_start, [&](const OpContent& c) -> base::Result<std::optional<RichtextChunk>, KelmError> {
    const auto* insert = std::get_if<ListInsertText>(&c);
    if (!insert) return std::optional<RichtextChunk>();  // marks are not calculated here
    WF_TRY(auto range, texts.insert(insert->slice, insert->unicode_len));
    return std::optional<RichtextChunk>(RichtextChunk::text(range.first, range.second));
  }));
  WF_TRY_VOID(sequence_versions(tracker, from_vv, to_vv));
  ChunkDelta delta;
  const bool known = walk_sequence(
      tracker,
      [&](const FugueSpan& s) {
        texts.slices(s.content.start(), s.content.end(), [&](std::uint32_t offset, const TextSlice& slice) {
          IdFull id{s.id.peer, s.id.lamport + offset, s.id.counter + static_cast<Counter>(offset)};
          delta.append_insert(ChunkValue::text(TextChunk::make(slice.buffer, slice.start, slice.end, id)));
        });
      },
      [&](std::uint64_t n) { delta.append_retain(n); }, [&](std::uint64_t n) { delta.append_delete(n); });
  if (!known) return std::optional<ChunkDelta>();
  return std::optional<ChunkDelta>(std::move(delta));
}

base::Result<std::optional<ListRawDiff>, KelmError> list_diff(const std::vector<WalkedOp>& ops, bool from_start,
                                                              const VersionVector& from_vv, const VersionVector& to_vv) {
  Tracker tracker;
  std::vector<KelmValue> values;
  WF_TRY_VOID(replay(tracker, ops, from_start, [&](const OpContent& c) -> base::Result<std::optional<RichtextChunk>, KelmError> {
    const auto& insert = std::get<ListInsert>(c);
    auto start = static_cast<std::uint32_t>(values.size());
    insert.slice.for_each([&](const KelmValue& v) { values.push_back(v); });
    if (values.size() > TrackerTexts::kMaxTotal) return base::Err(KelmError::decode_error("too many list values"));
    return std::optional<RichtextChunk>(RichtextChunk::text(start, static_cast<std::uint32_t>(values.size())));
  }));
  WF_TRY_VOID(sequence_versions(tracker, from_vv, to_vv));
  ListRawDiff diff;
  const bool known = walk_sequence(
      tracker,
      [&](const FugueSpan& s) {
        std::vector<KelmValue> inserted(values.begin() + s.content.start(), values.begin() + s.content.end());
        diff.push_back(ListRawItem::insert(std::move(inserted), s.id));
      },
      [&](std::uint64_t n) { diff.push_back(ListRawItem::retain(n)); },
      [&](std::uint64_t n) { diff.push_back(ListRawItem::remove(n)); });
  if (!known) return std::optional<ListRawDiff>();
  return std::optional<ListRawDiff>(std::move(diff));
}

bool changes_nothing(const ChunkDelta& d) { return d.is_empty(); }
bool changes_nothing(const ListRawDiff& d) { return d.empty(); }

struct OpsByContainer {
  std::map<std::uint32_t, std::vector<WalkedOp>> ops;
  std::map<std::uint32_t, std::set<std::string>> map_keys;
  // Containers the source changed beyond a start narrowed to the source (see oplog_changes_between).
  std::optional<ContainerIdxSet> touched;
};

// Every op from the versions' common start to either version, by container, with the version
// it was made at.
base::Result<OpsByContainer, KelmError> walk_ops(const OpLog& oplog, const VersionVector& from_vv,
                                                 const Frontiers& from, const VersionVector& to_vv,
                                                 const Frontiers& to, std::optional<ContainerIdx> filter) {
  WF_TRY(ChangesBetween between, oplog_changes_between(oplog, from_vv, from, to_vv, to, filter));
  OpsByContainer out;
  out.touched = std::move(between.touched_containers);
  while (auto item = between.iter.next()) {
    if (!*item) return base::Err((*item).error());
    const CausalChangeItem& it = **item;
    const Change& change = it.change.change();
    for (const Op& op : change.ops) {
      Counter end = op_end(op);
      if (end <= it.start || op.counter >= it.end) continue;
      if (filter && op.container != *filter) continue;
      auto from_atom = static_cast<std::uint32_t>(std::max(op.counter, it.start) - op.counter);
      auto to_atom = static_cast<std::uint32_t>(std::min(end, it.end) - op.counter);
      Op part = (from_atom == 0 && to_atom == atom_len(op)) ? op : op_slice(op, from_atom, to_atom);
      VersionVector before = *it.vv_before;
      if (part.counter > before.get_or_zero(change.peer())) before.insert(change.peer(), part.counter);
      IdFull id{change.peer(), change.lamport + static_cast<Lamport>(part.counter - change.id.counter), part.counter};
      if (const auto* set = std::get_if<MapOp>(&part.content)) {
        out.map_keys[part.container.to_u32()].insert(set->op->key.str());
      }
      out.ops[part.container.to_u32()].push_back(WalkedOp{std::move(part), id, std::move(before)});
    }
  }
  return out;
}

}  // namespace

base::Result<DocumentDiff, KelmError> calc_document_diff(const OpLog& oplog,
                                                         const VersionVector& from_vv, const Frontiers& from,
                                                         const VersionVector& to_vv, const Frontiers& to) {
  DocumentDiff batch;
  batch.new_version = to;
  batch.by = TriggerKind::Import;
  if (from_vv == to_vv) return batch;
  WF_TRY(OpsByContainer walked, walk_ops(oplog, from_vv, from, to_vv, to, std::nullopt));
  auto& by_container = walked.ops;
  auto& map_keys = walked.map_keys;
  // The ops of one container from the empty version on, for a diff that needs them all.
  auto full_walk_of = [&](ContainerIdx idx) -> base::Result<OpsByContainer, KelmError> {
    VersionVector both = from_vv;
    both.merge(to_vv);
    WF_TRY(Frontiers heads, oplog.dag().vv_to_frontiers(both));
    return walk_ops(oplog, {}, {}, both, heads, idx);
  };
  auto full_walk = [&](ContainerIdx idx) -> base::Result<std::vector<WalkedOp>, KelmError> {
    WF_TRY(OpsByContainer all, full_walk_of(idx));
    return std::move(all.ops[idx.to_u32()]);
  };
  // A text or list diff; one that needs content from before the walk's start walks again.
  auto add_sequence_diff = [&](ContainerIdx idx, const std::vector<WalkedOp>& ops,
                               const auto& calc) -> base::Result<void, KelmError> {
    WF_TRY(auto diff, calc(ops, from_vv.empty(), from_vv, to_vv));
    if (!diff) {
      WF_TRY(std::vector<WalkedOp> all, full_walk(idx));
      WF_TRY(diff, calc(all, true, from_vv, to_vv));
      if (!diff) panic(kUnreachable);
    }
    if (!changes_nothing(*diff)) batch.diffs.push_back(ContainerDiff{idx, std::move(*diff), DiffApplyMode::Checkout});
    return {};
  };
  auto add_diff = [&](ContainerIdx idx, const std::vector<WalkedOp>& ops,
                      const std::set<std::string>& touched_keys) -> base::Result<void, KelmError> {
    switch (idx.container_type().kind()) {
      case ContainerKind::Map: {
        std::vector<InternalString> keys;
        for (const std::string& k : touched_keys) keys.emplace_back(k);
        auto guard = oplog.history_cache().lock();
        WF_TRY(std::vector<MapValueChange> changed, guard->map_values_between(oplog.store(), idx, keys, from_vv, to_vv));
        MapDelta delta;
        for (MapValueChange& c : changed) {
          if (!c.value) {
            delta.emplace(c.key.str(), std::nullopt);
          } else {
            delta.emplace(c.key.str(), MapValue{std::move(c.value->value), c.value->idlp.lamport, c.value->idlp.peer});
          }
        }
        if (!delta.empty()) batch.diffs.push_back(ContainerDiff{idx, std::move(delta), DiffApplyMode::Checkout});
        break;
      }
      case ContainerKind::Counter: {
        double sum = 0;
        for (const WalkedOp& w : ops) {
          const auto* inc = std::get_if<CounterOp>(&w.op.content);
          if (!inc) continue;
          bool in_from = from_vv.includes_id(w.id.id()), in_to = to_vv.includes_id(w.id.id());
          if (in_to && !in_from) sum += inc->delta;
          if (in_from && !in_to) sum -= inc->delta;
        }
        if (sum != 0) batch.diffs.push_back(ContainerDiff{idx, CounterDiff{sum}, DiffApplyMode::Checkout});
        break;
      }
      case ContainerKind::Text: return add_sequence_diff(idx, ops, text_diff);
      case ContainerKind::List: return add_sequence_diff(idx, ops, list_diff);
      case ContainerKind::Unknown: break;
      default: return base::Err(KelmError::not_implemented("diffs of movable lists and trees"));
    }
    return {};
  };
  // What the source changed beside a start narrowed to it is taken back by a walk from the
  // beginning: the narrowed walk holds only the target's side of those containers.
  auto is_touched = [&](std::uint32_t raw) {
    return walked.touched && walked.touched->count(ContainerIdx::from_u32(raw)) != 0;
  };
  for (auto& [raw, ops] : by_container) {
    if (!is_touched(raw)) WF_TRY_VOID(add_diff(ContainerIdx::from_u32(raw), ops, map_keys[raw]));
  }
  if (walked.touched) {
    std::vector<ContainerIdx> rest(walked.touched->begin(), walked.touched->end());
    std::sort(rest.begin(), rest.end(), [](ContainerIdx a, ContainerIdx b) { return a.to_u32() < b.to_u32(); });
    for (ContainerIdx idx : rest) {
      WF_TRY(OpsByContainer all, full_walk_of(idx));
      WF_TRY_VOID(add_diff(idx, all.ops[idx.to_u32()], all.map_keys[idx.to_u32()]));
    }
  }
  return batch;
}

}  // namespace kelm
