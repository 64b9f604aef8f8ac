/*
 * Builds, from a container's state just before a local op changes it, the record that takes the op
 * back. capture_change_summary_record picks a helper by the kinds of the state and the hint; a
 * pair that does not match, or content that cannot be read, gives no record. Deletes copy what is
 * about to go, so the capture must come before the op is applied. A movable-list record needs a
 * second step, complete_movable_list_record, which reads the list after the op.
 */
#include "kelm/txn/change_summary_capture.hpp"

#include <limits>

#include "kelm/container/movable_list/movable_list_op_record.hpp"

namespace kelm {
namespace {

// CompactInsert takes its position and length as 32-bit numbers, so larger ones must not reach the
// casts below.
constexpr std::uint64_t kCompactLimit = std::numeric_limits<std::uint32_t>::max();

// The reverting diff holds the key's entry as it stands before the op, while the record's pair
// holds the value the op writes.
std::optional<ChangeSummaryRecord> map_record(const MapState& map, ContainerIdx container, const MapHint& hint) {
  const MapValue* now = map.entry(hint.key);
  if (now && now->value && (now->value->is_binary() || now->value->is_container())) return std::nullopt;
  ResolvedMapDelta back;
  // A key with no entry reverts to an empty ResolvedMapValue; one whose entry holds no value still
  // passes on that entry's idlp.
  back.emplace(hint.key, now ? ResolvedMapValue{now->value, now->idlp()} : ResolvedMapValue{});
  return DiffRecord{container, std::make_pair(InternalString(hint.key), hint.value), Diff::map(std::move(back))};
}

std::optional<ChangeSummaryRecord> list_insert_record(ContainerIdx container, const ListInsertHint& hint) {
  const std::uint64_t len = hint.values.size();
  // Three values inserted at 5 give CompactInsert{5, 3}. Numbers that do not fit take the longer
  // form below: retain the position, delete the length.
  if (hint.pos < kCompactLimit && len <= kCompactLimit)
    return CompactInsert{container, static_cast<std::uint32_t>(hint.pos), static_cast<std::uint32_t>(len)};
  ListDelta back;
  back.append_retain(hint.pos);
  back.append_delete(len);
  return DiffRecord{container, std::nullopt, Diff::list(std::move(back))};
}

std::optional<ChangeSummaryRecord> list_delete_record(const ListState& list, ContainerIdx container,
                                                      const ListDeleteHint& hint) {
  // A span of 3 from index 2 reads elements 2, 3 and 4, and the diff becomes retain 2, then insert
  // those three values.
  const auto start = static_cast<std::uint64_t>(hint.span.start());
  std::vector<KelmValue> removed;
  for (std::uint64_t i = start; i < start + hint.span.len(); ++i) {
    const ListElem* elem = list.get(i);
    // A gap in the range means the removed values are not fully known, and a partial diff would
    // restore too little.
    if (!elem) return std::nullopt;
    removed.push_back(elem->v);
  }
  ListDelta back;
  back.append_retain(start);
  for (ListValues& chunk : ListValues::chunk_values(removed)) back.append_insert(std::move(chunk));
  return DiffRecord{container, std::nullopt, Diff::list(std::move(back))};
}

std::optional<ChangeSummaryRecord> text_delete_record(RichtextState& text, ContainerIdx container,
                                                      const TextDeleteHint& hint) {
  const auto start = static_cast<std::uint64_t>(hint.span.start());
  // Start and length count Unicode code points here, and the retain below uses the same unit.
  auto runs = text.rope().slice_delta(start, start + hint.span.len(), IndexKind::Unicode);
  if (!runs) return std::nullopt;
  TextDelta back;
  back.append_retain(start);
  for (const StyledText& run : *runs) {
    TextMeta styles;
    // A style key can be present with an empty set, which has no winner to read; such a key is
    // left off the restored text.
    for (const auto& [key, set] : run.styles)
      if (!set.empty()) styles.styles.emplace(key, set.winner()->value);
    back.append_insert(StringSlice::owned(run.text), styles);
  }
  return DiffRecord{container, std::nullopt, Diff::text(std::move(back))};
}

// A delete names at most this many elements: a longer range gives up on the summary rather
// than copy its elements.
constexpr std::uint64_t kMovableDeleteLimit = 64;

// The visible elements [start, start + len) of a movable list; none when one is missing.
std::optional<std::vector<MovableListElemView>> movable_elements(const MovableListState& list, std::uint64_t start,
                                                                 std::uint64_t len) {
  // Refusing an empty range also keeps the caller's front() and back() on the touched elements
  // valid.
  if (len == 0 || start + len > list.user_len()) return std::nullopt;
  std::vector<MovableListElemView> views = list.elems(static_cast<std::uint32_t>(start), 1, len);
  if (views.size() != len) return std::nullopt;
  return views;
}

// The record of a movable-list op, before the op: the elements it names, their ids and the
// elements around them.
std::optional<ChangeSummaryRecord> movable_list_record(const MovableListState& list, ContainerIdx container,
                                                       const EventHint& hint, const RecordedList& named) {
  MovableListRecord record;
  record.container = container;
  record.id = named.id;
  record.local = record.trailing = named.reachable;
  std::vector<MovableListElemView> touched;
  // An inserted element has no id before the op, so this record leaves with its position and
  // count, and complete_movable_list_record adds the ids.
  if (const auto* h = std::get_if<ListInsertHint>(&hint)) {
    record.op = MovableListRecord::Op::Insert;
    record.first = h->pos;
    record.second = h->values.size();
    return record;
  }
  if (const auto* h = std::get_if<ListDeleteHint>(&hint)) {
    record.op = MovableListRecord::Op::Delete;
    record.first = static_cast<std::uint64_t>(h->span.start());
    record.second = h->span.len();
    // Checked before movable_elements copies anything, so an overlong delete costs no reading.
    if (record.second > kMovableDeleteLimit) return std::nullopt;
    auto removed = movable_elements(list, record.first, record.second);
    if (!removed) return std::nullopt;
    touched = std::move(*removed);
  } else if (const auto* h = std::get_if<ListSetHint>(&hint)) {
    record.op = MovableListRecord::Op::Set;
    // A set stays at one index, so both numbers hold it; a move below stores its source in first
    // and its target in second.
    record.first = record.second = h->index;
    auto at = movable_elements(list, h->index, 1);
    if (!at) return std::nullopt;
    touched = std::move(*at);
  } else if (const auto* h = std::get_if<ListMoveHint>(&hint)) {
    record.op = MovableListRecord::Op::Move;
    record.first = h->from;
    record.second = h->to;
    auto at = movable_elements(list, h->from, 1);
    if (!at) return std::nullopt;
    touched = std::move(*at);
  } else {
    return std::nullopt;
  }
  // The ids must be collected before the two neighbours calls, which take them along with the
  // place to start from.
  for (const MovableListElemView& view : touched) record.ids.insert(view.elem_id);
  // For a delete of elements 2 to 4 the search starts at 1 going down and at 5 going up. The
  // signed cast turns the place before index 0 into -1 instead of a huge unsigned number.
  record.before = list.neighbours(std::int64_t(touched.front().user_index) - 1, -1, record.ids);
  record.after = list.neighbours(std::int64_t(touched.back().user_index) + 1, 1, record.ids);
  (record.op == MovableListRecord::Op::Delete ? record.removed : record.named) = std::move(touched);
  return record;
}

// A tree op is taken back by the opposite item: a creation by a deletion, a deletion by a
// creation where the node stood, a move by a move back to its place before.
std::optional<ChangeSummaryRecord> tree_record(const TreeState& tree, ContainerIdx container, const TreeDiffItem& item) {
  // The item carries parents and indexes, but the node's position before the op is found in the
  // tree alone, hence the lookup ahead of the change.
  const TreeNodeEntry* before = tree.entry(item.target);
  TreeDiffItem back;
  switch (item.kind) {
    case TreeDiffItem::Kind::Create: back = TreeDiffItem::remove(item.target, item.parent, item.index); break;
    case TreeDiffItem::Kind::Move:
      if (!before || !before->position) return std::nullopt;
      // Old and new places swap roles: the node goes to old_parent at old_index, and the item's
      // parent and index become the place it leaves.
      back = TreeDiffItem::move(item.target, item.old_parent, item.old_index, *before->position, item.parent, item.index);
      break;
    case TreeDiffItem::Kind::Delete:
      if (!before || !before->position) return std::nullopt;
      back = TreeDiffItem::create(item.target, item.old_parent, item.old_index, *before->position);
      break;
  }
  return DiffRecord{container, std::nullopt, Diff::tree(TreeDiff{std::move(back)})};
}

}  // namespace

std::optional<ChangeSummaryRecord> capture_change_summary_record(ContainerState& state, ContainerIdx container,
                                                                 const EventHint& hint,
                                                                 const std::optional<RecordedList>& list) {
  // Movable lists are handled first because they share the insert and delete hints with plain
  // lists; further down, those hints are matched against ListState.
  if (const auto* movable = std::get_if<MovableListState>(&state))
    return list ? movable_list_record(*movable, container, hint, *list) : std::nullopt;
  if (const auto* h = std::get_if<TreeDiffItem>(&hint)) {
    const auto* tree = std::get_if<TreeState>(&state);
    return tree ? tree_record(*tree, container, *h) : std::nullopt;
  }
  if (const auto* h = std::get_if<MapHint>(&hint)) {
    const auto* map = std::get_if<MapState>(&state);
    return map ? map_record(*map, container, *h) : std::nullopt;
  }
  if (const auto* h = std::get_if<ListInsertHint>(&hint))
    return std::holds_alternative<ListState>(state) ? list_insert_record(container, *h) : std::nullopt;
  if (const auto* h = std::get_if<ListDeleteHint>(&hint)) {
    const auto* list = std::get_if<ListState>(&state);
    return list ? list_delete_record(*list, container, *h) : std::nullopt;
  }
  if (const auto* h = std::get_if<TextInsertHint>(&hint)) {
    // Unlike a list insert, a text insert too large for 32 bits has no fallback diff and gives no
    // record.
    if (!std::holds_alternative<RichtextState>(state) || h->pos > kCompactLimit || h->unicode_len > kCompactLimit)
      return std::nullopt;
    return CompactInsert{container, static_cast<std::uint32_t>(h->pos), static_cast<std::uint32_t>(h->unicode_len)};
  }
  if (const auto* h = std::get_if<TextDeleteHint>(&hint)) {
    auto* text = std::get_if<RichtextState>(&state);
    return text ? text_delete_record(*text, container, *h) : std::nullopt;
  }
  if (const auto* h = std::get_if<CounterHint>(&hint))
    return std::holds_alternative<CounterState>(state) ? std::optional<ChangeSummaryRecord>(CounterRecord{container, h->delta})
                                                       : std::nullopt;
  // Hints with no branch above, such as one for a style op, end here without a record.
  return std::nullopt;
}

}  // namespace kelm

namespace kelm {

bool complete_movable_list_record(MovableListRecord& record, const MovableListState& list) {
  // Guards the 32-bit casts that follow; a record beyond that range is reported as not completed.
  if (record.first > std::numeric_limits<std::uint32_t>::max() || record.second > std::numeric_limits<std::uint32_t>::max())
    return false;
  const auto first = static_cast<std::uint32_t>(record.first);
  const auto second = static_cast<std::uint32_t>(record.second);
  MovableListOpRecord check;
  switch (record.op) {
    // The inserted elements now fill [first, first + second), so they are looked up as a range a
    // delete would name: 3 inserted at 5 are read at 5, 6 and 7.
    case MovableListRecord::Op::Insert: check = MovableListOpRecord::deleted_range(first, second); break;
    // A delete's elements were copied before the op and are gone from the list by now, so nothing
    // is left to look up.
    case MovableListRecord::Op::Delete: return true;
    case MovableListRecord::Op::Set:
    case MovableListRecord::Op::Move: {
      const auto kind = record.op == MovableListRecord::Op::Set ? MovableListOpRecord::Kind::ElementAt
                                                                : MovableListOpRecord::Kind::ElementAtTarget;
      // The element is expected at the index of a set, or at the target of a move. named holds
      // exactly one element for both, so front() is valid.
      check = MovableListOpRecord::element_at(kind, record.op == MovableListRecord::Op::Set ? first : second,
                                              {record.named.front().elem_id});
      break;
    }
  }
  // The record is changed only after the check has passed, so a false return leaves it as it was.
  if (!movable_list_check_op_record(list, check)) return false;
  record.ids.insert(check.ids.begin(), check.ids.end());
  record.current = std::move(check.entries);
  return true;
}

}  // namespace kelm
