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
  out.summaries.push_back(std::make_shared<const ChangeSummary>(std::move(summary)));
  return out;
}

// `later` applied after `held`, two reverting diffs of one container: a map key keeps the later
// diff's entry (it reverts an earlier op), everything else composes. None when the kinds differ.
std::optional<Diff> merge_event_diff(Diff held, Diff later) {
  if (held.as_map() && later.as_map()) {
    ResolvedMapDelta entries = *held.as_map();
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
      summary.order.push_back(it->first);
      summary.diffs.emplace(it->first, std::move(it->second));
      continue;
    }
    std::optional<Diff> merged = merge_event_diff(std::move(held->second), std::move(it->second));
    if (!merged) return false;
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

void finish_change_summary(ChangeSummary& summary, bool several_records) {
  // A key that ends as it began has nothing to revert.
  for (auto& [id, diff] : summary.diffs) {
    const ResolvedMapDelta* entries = diff.as_map();
    if (!entries) continue;
    ResolvedMapDelta kept;
    for (const auto& [key, entry] : *entries) {
      auto after = summary.map_values.find({id, key});
      if (after == summary.map_values.end() || after->second != entry.value) kept.emplace(key, entry);
    }
    diff = Diff::map(std::move(kept));
  }
  const TxnRange& range = summary.txn_range;
  std::erase_if(summary.diffs, [&](const auto& entry) { return range.created(entry.first); });
  std::erase_if(summary.order, [&](const ContainerID& id) { return range.created(id); });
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
  for (const auto& [id, increment] : summary.counters)
    if (is_mergeable_child_id(id)) return true;
  return false;
}

}  // namespace

bool TxnRange::created(const ContainerID& id) const {
  if (!id.is_normal() || id.peer() != peer) return false;
  const Counter c = id.counter();
  return start <= end ? (start <= c && c < end) : (end < c && c <= start);
}

std::optional<ChangeSummaryValue> build_compact_summary(const CompactInsert& run, const TxnRange& range,
                                                        Frontiers deps, const ContainerIdOf& id_of) {
  std::optional<ContainerID> id = id_of(run.container);
  if (!id || is_mergeable_child_id(*id)) return std::nullopt;
  ChangeSummary summary;
  if (!range.created(*id)) summary.compact_container = *id;
  summary.compact_pos = run.pos;
  summary.compact_len = run.len;
  summary.txn_range = range;
  return wrap(std::move(summary), std::move(deps));
}

std::optional<ChangeSummaryValue> build_change_summary(const std::vector<ChangeSummaryRecord>& records,
                                                       const TxnRange& range, Frontiers deps,
                                                       const ContainerIdOf& id_of) {
  if (records.size() == 1)
    if (const auto* run = std::get_if<CompactInsert>(&records.front()))
      return build_compact_summary(*run, range, std::move(deps), id_of);
  ChangeSummary summary;
  summary.txn_range = range;
  std::vector<std::pair<ContainerID, Diff>> pairs;
  for (const ChangeSummaryRecord& record : records) {
    const ContainerIdx idx = std::visit([](const auto& r) { return r.container; }, record);
    std::optional<ContainerID> id = id_of(idx);
    if (!id) return std::nullopt;
    if (const auto* run = std::get_if<CompactInsert>(&record)) {
      std::optional<Diff> revert = compact_insert_revert(id->container_type(), run->pos, run->len);
      if (!revert) panic("internal error: entered unreachable code: CompactInsert only records Text and List insertions");
      pairs.emplace_back(*id, std::move(*revert));
    } else if (const auto* diff = std::get_if<DiffRecord>(&record)) {
      pairs.emplace_back(*id, diff->revert);
      if (diff->map_entry)
        summary.map_values.insert_or_assign({*id, std::string(diff->map_entry->first.view())}, diff->map_entry->second);
    } else {
      summary.counters.emplace_back(*id, std::get<CounterRecord>(record).increment);
    }
  }
  if (!fold_container_diffs(std::move(pairs), summary) || touches_mergeable_child(summary)) return std::nullopt;
  finish_change_summary(summary, records.size() > 1);
  if (summary_has_mixed_text(summary)) return std::nullopt;
  return wrap(std::move(summary), std::move(deps));
}

std::optional<ChangeSummaryValue> summarize(const ChangeSummaryState& state, const TxnRange& range, Frontiers deps,
                                            const ContainerIdOf& id_of) {
  switch (state.kind()) {
    case ChangeSummaryState::Kind::Compact: return build_compact_summary(*state.compact(), range, std::move(deps), id_of);
    case ChangeSummaryState::Kind::Records: return build_change_summary(state.records(), range, std::move(deps), id_of);
    default: return std::nullopt;
  }
}

}  // namespace kelm
