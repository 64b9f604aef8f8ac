/*
 * Turns the records a transaction kept into one summary of how to revert it, or into none when
 * they cannot be combined. The state's kind picks the path: a lone insert run is stored as
 * position and length, while a record list is walked in op order to gather map values, list
 * records, counters and reverting diffs. The diffs are then folded newest first, surviving list
 * elements are read from the current state, and diffs of containers the transaction itself made
 * are pruned. A step that reports failure drops the whole summary, so a partly filled one is never
 * returned.
 */
#include "kelm/txn/change_summary_build.hpp"

#include <algorithm>

#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/core/size_estimate.hpp"

namespace kelm {
namespace {

std::optional<ChangeSummaryValue> wrap(ChangeSummary summary, Frontiers deps) {
  SizeEstimate bytes;
  for (const auto& [key, value] : summary.map_values) {
    bytes.add(key.second.size());
    if (value) bytes.add_value(*value);
  }
  ChangeSummaryValue out;
  out.deps = std::move(deps);
  out.span = summary.txn_range;
  out.estimated_bytes = bytes.total();
  // Comes last because the range and the sizes are read from summary before it is moved away.
  out.summaries.push_back(std::make_shared<const ChangeSummary>(std::move(summary)));
  return out;
}

// `later` applied after `held`, two reverting diffs of one container: a map key keeps the later
// diff's entry (it reverts an earlier op), everything else composes. None when the kinds differ.
std::optional<Diff> merge_event_diff(Diff held, Diff later) {
  if (held.as_map() && later.as_map()) {
    ResolvedMapDelta entries = *held.as_map();
    // Say one op sets a key from A to B and the next from B to C. Their reverts hold A and B; the
    // fold visits B first and then A, so overwriting leaves A, the value before the transaction.
    for (const auto& [key, entry] : *later.as_map()) entries.insert_or_assign(key, entry);
    return Diff::map(std::move(entries));
  }
  auto composed = compose_diff(std::move(held), std::move(later));
  if (!composed) return std::nullopt;
  return std::move(*composed);
}

// The pairs from the last to the first, so that each container's diff undoes its latest change
// first.
bool fold_container_diffs(std::vector<std::pair<ContainerID, Diff>> pairs, ChangeSummary& summary) {
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
    auto held = summary.diffs.find(it->first);
    if (held == summary.diffs.end()) {
      // Each container enters order once, when its newest diff is met, so the most recently
      // changed container comes first.
      summary.order.push_back(it->first);
      summary.diffs.emplace(it->first, std::move(it->second));
      continue;
    }
    std::optional<Diff> merged = merge_event_diff(std::move(held->second), std::move(it->second));
    if (!merged) return false;
    // The held diff was moved into the merge, so the result has to be put back here.
    held->second = std::move(*merged);
  }
  return true;
}

template <class Delta>
Delta rejoined(const Delta& delta) {
  Delta out;
  for (const auto& item : delta.items()) out.append_item(item);
  return out;
}

// A delete record as the join of two expects it: its ids are exactly its removed elements.
bool plain_delete(const MovableListRecord& r) {
  return !r.removed.empty() && r.current.empty() && r.ids.size() == r.removed.size();
}

// Joins `next` into the earlier record `held` of the same list; false when they do not join.
bool join_movable_list_records(MovableListRecord& held, MovableListRecord&& next) {
  if (held.removed.empty()) {
    // Inserts, sets and moves only pool their ids, since read_current_elements reads their views
    // anew at the end. A delete after them in the same list cannot be joined and ends the summary.
    if (!next.removed.empty()) return false;
    held.ids.insert(next.ids.begin(), next.ids.end());
    held.trailing = next.trailing;
    return true;
  }
  if (!plain_delete(held) || !plain_delete(next)) return false;
  if (!held.before || !next.before) panic("called `Option::unwrap()` on a `None` value");
  const std::uint64_t held_first = held.removed.front().user_index;
  // Deleting backwards: held removed index 5 and next removes index 4, so 4 + 1 meets 5. The new
  // elements go in front, and the start and the neighbours before the range now come from next.
  // Widening to 64 bits keeps the + 1 from wrapping.
  if (std::uint64_t{next.removed.back().user_index} + 1 == held_first) {
    next.removed.insert(next.removed.end(), std::make_move_iterator(held.removed.begin()),
                        std::make_move_iterator(held.removed.end()));
    held.removed = std::move(next.removed);
    held.before = std::move(next.before);
    held.first = next.first;
  } else if (next.removed.front().user_index == held_first) {
    // Deleting forwards: held removed indexes 5 and 6, and next removes what has since moved up to
    // 5. That element stood at 7 before both deletes, so its index is raised by the 2 already
    // removed. The shift must be taken before the loop, which grows held.removed.
    const auto shift = static_cast<std::uint32_t>(held.removed.size());
    for (MovableListElemView& view : next.removed) {
      view.user_index += shift;
      held.removed.push_back(std::move(view));
    }
    held.after = std::move(next.after);
  } else {
    // The two deletes do not meet at held's start, so they cannot be written as one range.
    return false;
  }
  held.second = held.removed.size();
  held.ids.insert(next.ids.begin(), next.ids.end());
  held.trailing = next.trailing;
  return true;
}

// A record that removed nothing lists the elements of its ids as the list shows them after the
// commit (an element gone since is left out), by position.
bool read_current_elements(MovableListRecord& record, const MovableListOf& movable_of) {
  const MovableListState* list = movable_of ? movable_of(record.id) : nullptr;
  if (!list) return false;
  // The views recorded right after an op may be outdated by later ops, so they are replaced
  // entirely.
  record.current.clear();
  for (const CompactIdLp& id : record.ids) {
    const MovableListElement* elem = list->element(id);
    if (!elem) continue;
    std::optional<std::uint32_t> at = list->item_index(elem->pos, ListIndexKind::User);
    if (!at) continue;
    record.current.push_back(MovableListElemView{elem->value, id, *at, elem->pos, elem->value_id});
  }
  // ids is an unordered set, so without the sort the element order would be arbitrary.
  std::sort(record.current.begin(), record.current.end(),
            [](const MovableListElemView& a, const MovableListElemView& b) { return a.user_index < b.user_index; });
  return true;
}

void finish_change_summary(ChangeSummary& summary, bool several_records) {
  for (MovableListRecord& list : summary.movable_lists)
    if (summary.txn_range.created(list.id)) list.local = false;
  // A key that ends as it began has nothing to revert.
  for (auto& [id, diff] : summary.diffs) {
    const ResolvedMapDelta* entries = diff.as_map();
    if (!entries) continue;
    ResolvedMapDelta kept;
    for (const auto& [key, entry] : *entries) {
      // A key set from 1 to 2 and back to 1 has 1 both as its final value and as its revert, and
      // is left out. A key without a recorded final value is kept.
      auto after = summary.map_values.find({id, key});
      if (after == summary.map_values.end() || after->second != entry.value) kept.emplace(key, entry);
    }
    // Assigned only after the loop, because entries points into the diff being replaced.
    diff = Diff::map(std::move(kept));
  }
  const TxnRange& range = summary.txn_range;
  std::erase_if(summary.diffs, [&](const auto& entry) { return range.created(entry.first); });
  // Pruned with the same test as diffs, so that order names no container whose diff is gone.
  std::erase_if(summary.order, [&](const ContainerID& id) { return range.created(id); });
  // A single record's diff was never composed with another, so there is nothing to rejoin.
  if (!several_records) return;
  for (auto& [id, diff] : summary.diffs) {
    if (const TextDelta* text = diff.as_text()) diff = Diff::text(rejoined(*text));
    else if (const ListDelta* list = diff.as_list()) diff = Diff::list(rejoined(*list));
  }
}

// A text diff that both inserts and deletes cannot be applied back as one run.
bool summary_has_mixed_text(const ChangeSummary& summary) {
  for (const auto& [id, diff] : summary.diffs) {
    const TextDelta* text = diff.as_text();
    if (!text) continue;
    // Reset for each container: an insert in one text and a delete in another do not count as
    // mixed.
    bool inserts = false, deletes = false;
    for (const auto& item : text->items()) {
      if (!item.is_replace()) continue;
      inserts = inserts || item.value.length() > 0;
      deletes = deletes || item.del > 0;
    }
    if (inserts && deletes) return true;
  }
  return false;
}

bool touches_mergeable_child(const ChangeSummary& summary) {
  for (const auto& [id, diff] : summary.diffs)
    if (is_mergeable_child_id(id)) return true;
  for (const MovableListRecord& list : summary.movable_lists)
    if (is_mergeable_child_id(list.id)) return true;
  for (const auto& [id, increment] : summary.counters)
    if (is_mergeable_child_id(id)) return true;
  return false;
}

}  // namespace

bool TxnRange::created(const ContainerID& id) const {
  if (!id.is_normal() || id.peer() != peer) return false;
  // Includes start and excludes end in either direction: 5 to 8 covers 5, 6 and 7, while 8 to 5
  // covers 8, 7 and 6. Equal ends cover nothing.
  const Counter c = id.counter();
  return start <= end ? (start <= c && c < end) : (end < c && c <= start);
}

std::optional<ChangeSummaryValue> build_compact_summary(const CompactInsert& run, const TxnRange& range,
                                                        Frontiers deps, const ContainerIdOf& id_of) {
  std::optional<ContainerID> id = id_of(run.container);
  if (!id || is_mergeable_child_id(*id)) return std::nullopt;
  ChangeSummary summary;
  // For a container the transaction made, the id stays unset while position and length are still
  // filled in.
  if (!range.created(*id)) summary.compact_container = *id;
  summary.compact_pos = run.pos;
  summary.compact_len = run.len;
  summary.txn_range = range;
  return wrap(std::move(summary), std::move(deps));
}

std::optional<ChangeSummaryValue> build_change_summary(const std::vector<ChangeSummaryRecord>& records,
                                                       const TxnRange& range, Frontiers deps,
                                                       const ContainerIdOf& id_of, const MovableListOf& movable_of) {
  // Gives a list holding just one insert run the same form as the inline run of a Compact state.
  if (records.size() == 1)
    if (const auto* run = std::get_if<CompactInsert>(&records.front()))
      return build_compact_summary(*run, range, std::move(deps), id_of);
  ChangeSummary summary;
  summary.txn_range = range;
  std::vector<std::pair<ContainerID, Diff>> pairs;
  for (const ChangeSummaryRecord& record : records) {
    // Works for every alternative because each record type has a container field.
    const ContainerIdx idx = std::visit([](const auto& r) { return r.container; }, record);
    std::optional<ContainerID> id = id_of(idx);
    if (!id) return std::nullopt;
    if (const auto* run = std::get_if<CompactInsert>(&record)) {
      std::optional<Diff> revert = compact_insert_revert(id->container_type(), run->pos, run->len);
      if (!revert) panic("internal error: entered unreachable code: CompactInsert only records Text and List insertions");
      pairs.emplace_back(*id, std::move(*revert));
    } else if (const auto* diff = std::get_if<DiffRecord>(&record)) {
      pairs.emplace_back(*id, diff->revert);
      // Records are walked in op order, so the last op on a key leaves its final value, which
      // finish_change_summary compares with the revert.
      if (diff->map_entry)
        summary.map_values.insert_or_assign({*id, std::string(diff->map_entry->first.view())}, diff->map_entry->second);
    } else if (const auto* list = std::get_if<MovableListRecord>(&record)) {
      // Each list keeps one record in the summary; later ones are joined into it as copies, since
      // the join consumes its argument and records is const.
      auto held = std::find_if(summary.movable_lists.begin(), summary.movable_lists.end(),
                               [&](const MovableListRecord& r) { return r.id == list->id; });
      if (held == summary.movable_lists.end()) {
        summary.movable_lists.push_back(*list);
      } else if (!join_movable_list_records(*held, MovableListRecord(*list))) {
        return std::nullopt;
      }
    } else {
      summary.counters.emplace_back(*id, std::get<CounterRecord>(record).increment);
    }
  }
  // The mergeable-child test runs before pruning, so it also sees containers the transaction made.
  if (!fold_container_diffs(std::move(pairs), summary) || touches_mergeable_child(summary)) return std::nullopt;
  // Has to follow the loop above, when the joins have gathered all the ids of each list.
  for (MovableListRecord& list : summary.movable_lists)
    if (list.removed.empty() && !read_current_elements(list, movable_of)) return std::nullopt;
  finish_change_summary(summary, records.size() > 1);
  // Checked after pruning, so a text made by the transaction cannot discard the summary here.
  if (summary_has_mixed_text(summary)) return std::nullopt;
  return wrap(std::move(summary), std::move(deps));
}

std::optional<ChangeSummaryValue> summarize(const ChangeSummaryState& state, const TxnRange& range, Frontiers deps,
                                            const ContainerIdOf& id_of, const MovableListOf& movable_of) {
  switch (state.kind()) {
    case ChangeSummaryState::Kind::Compact: return build_compact_summary(*state.compact(), range, std::move(deps), id_of);
    case ChangeSummaryState::Kind::Records:
      return build_change_summary(state.records(), range, std::move(deps), id_of, movable_of);
    // Undecided, Off and Empty hold no record to summarize.
    default: return std::nullopt;
  }
}

}  // namespace kelm
