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

}  // namespace

std::optional<ChangeSummaryRecord> capture_change_summary_record(ContainerState& state, ContainerIdx container,
                                                                 const EventHint& hint) {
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
