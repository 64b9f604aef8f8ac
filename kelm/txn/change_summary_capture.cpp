#include "kelm/txn/change_summary_capture.hpp"

#include <limits>

namespace kelm {
namespace {

constexpr std::uint64_t kCompactLimit = std::numeric_limits<std::uint32_t>::max();

std::optional<ChangeSummaryRecord> map_record(const MapState& map, ContainerIdx container, const MapHint& hint) {
  const MapValue* now = map.entry(hint.key);
  if (now && now->value && (now->value->is_binary() || now->value->is_container())) return std::nullopt;
  ResolvedMapDelta back;
  back.emplace(hint.key, now ? ResolvedMapValue{now->value, now->idlp()} : ResolvedMapValue{});
  return DiffRecord{container, std::make_pair(InternalString(hint.key), hint.value), Diff::map(std::move(back))};
}

std::optional<ChangeSummaryRecord> list_insert_record(ContainerIdx container, const ListInsertHint& hint) {
  const std::uint64_t len = hint.values.size();
  if (hint.pos < kCompactLimit && len <= kCompactLimit)
    return CompactInsert{container, static_cast<std::uint32_t>(hint.pos), static_cast<std::uint32_t>(len)};
  ListDelta back;
  back.append_retain(hint.pos);
  back.append_delete(len);
  return DiffRecord{container, std::nullopt, Diff::list(std::move(back))};
}

std::optional<ChangeSummaryRecord> list_delete_record(const ListState& list, ContainerIdx container,
                                                      const ListDeleteHint& hint) {
  const auto start = static_cast<std::uint64_t>(hint.span.start());
  std::vector<KelmValue> removed;
  for (std::uint64_t i = start; i < start + hint.span.len(); ++i) {
    const ListElem* elem = list.get(i);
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
  auto runs = text.rope().slice_delta(start, start + hint.span.len(), IndexKind::Unicode);
  if (!runs) return std::nullopt;
  TextDelta back;
  back.append_retain(start);
  for (const StyledText& run : *runs) {
    TextMeta styles;
    for (const auto& [key, set] : run.styles)
      if (!set.empty()) styles.styles.emplace(key, set.winner()->value);
    back.append_insert(StringSlice::owned(run.text), styles);
  }
  return DiffRecord{container, std::nullopt, Diff::text(std::move(back))};
}

// The visible values of a movable list in [start, start + len); none when one is missing.
std::optional<std::vector<KelmValue>> movable_values(const MovableListState& list, std::uint64_t start,
                                                    std::uint64_t len) {
  std::vector<KelmValue> values;
  for (std::uint64_t i = start; i < start + len; ++i) {
    if (i > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    std::optional<MovableListUserItem> item = list.user_item(static_cast<std::uint32_t>(i));
    const MovableListElement* elem = item ? list.element(item->elem) : nullptr;
    if (!elem) return std::nullopt;
    values.push_back(elem->value);
  }
  return values;
}

std::optional<ChangeSummaryRecord> list_record(ContainerIdx container, ListDelta back) {
  return DiffRecord{container, std::nullopt, Diff::list(std::move(back))};
}

void append_values(ListDelta& delta, std::vector<KelmValue> values) {
  for (ListValues& chunk : ListValues::chunk_values(values)) delta.append_insert(std::move(chunk));
}

// A movable list is taken back by its visible sequence: what reverts an insert, a delete, a
// new value or a move there.
std::optional<ChangeSummaryRecord> movable_list_record(const MovableListState& list, ContainerIdx container,
                                                       const EventHint& hint) {
  ListDelta back;
  if (const auto* h = std::get_if<ListInsertHint>(&hint)) {
    back.append_retain(h->pos);
    back.append_delete(h->values.size());
    return list_record(container, std::move(back));
  }
  if (const auto* h = std::get_if<ListDeleteHint>(&hint)) {
    const auto start = static_cast<std::uint64_t>(h->span.start());
    std::optional<std::vector<KelmValue>> removed = movable_values(list, start, h->span.len());
    if (!removed) return std::nullopt;
    back.append_retain(start);
    append_values(back, std::move(*removed));
    return list_record(container, std::move(back));
  }
  if (const auto* h = std::get_if<ListSetHint>(&hint)) {
    std::optional<std::vector<KelmValue>> before = movable_values(list, h->index, 1);
    if (!before) return std::nullopt;
    back.append_retain(h->index);
    back.append_delete(1);
    append_values(back, std::move(*before));
    return list_record(container, std::move(back));
  }
  if (const auto* h = std::get_if<ListMoveHint>(&hint)) {
    // After the move the element stands at `to`; it goes back to `from`.
    std::optional<std::vector<KelmValue>> moved = movable_values(list, h->from, 1);
    if (!moved) return std::nullopt;
    if (h->to < h->from) {
      back.append_retain(h->to);
      back.append_delete(1);
      back.append_retain(h->from - h->to);
      append_values(back, std::move(*moved));
    } else {
      back.append_retain(h->from);
      append_values(back, std::move(*moved));
      back.append_retain(h->to - h->from);
      back.append_delete(1);
    }
    return list_record(container, std::move(back));
  }
  return std::nullopt;
}

// A tree op is taken back by the opposite item: a creation by a deletion, a deletion by a
// creation where the node stood, a move by a move back to its place before.
std::optional<ChangeSummaryRecord> tree_record(const TreeState& tree, ContainerIdx container, const TreeDiffItem& item) {
  const TreeNodeEntry* before = tree.entry(item.target);
  TreeDiffItem back;
  switch (item.kind) {
    case TreeDiffItem::Kind::Create: back = TreeDiffItem::remove(item.target, item.parent, item.index); break;
    case TreeDiffItem::Kind::Move:
      if (!before || !before->position) return std::nullopt;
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
                                                                 const EventHint& hint) {
  if (const auto* movable = std::get_if<MovableListState>(&state)) return movable_list_record(*movable, container, hint);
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
  return std::nullopt;
}

}  // namespace kelm
