/*
 * Folds a run of recorded events into one per trigger and origin, then orders each one's diffs.
 * Joining looks each container up by id and composes a repeated one in place, with separate
 * handling once either side holds a whole content. Diffs are moved along rather than copied, so
 * the inputs are used up.
 */
#include "kelm/doc_state/diff_recorder.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "kelm/core/panic.hpp"
#include "kelm/delta/delta_compose.hpp"

namespace kelm {
namespace {

// A side's own change: the one it carries; a whole content without one changed nothing else;
// any other side's diff is its change. None when empty.
std::optional<ExternalDiff> own_part(const ContainerDiffEvent& e) {
  if (e.own_change) return e.own_change->diff;
  if (e.whole || external_diff_is_empty(e.diff)) return std::nullopt;
  return e.diff;
}

// Example with a counter: an earlier plain +1 joined with a whole content of 5 whose own change is
// +2 gives diff 5 and own change +3.
void compose_entry(ContainerDiffEvent& into, ContainerDiffEvent&& next) {
  if (!into.whole && !next.whole) {
    compose_external_diff(into.diff, std::move(next.diff));
    return;
  }
  // Must run before the diffs below are moved or composed, since a plain side's own part is read
  // from its diff.
  if (into.own_change || next.own_change) {
    std::optional<ExternalDiff> earlier = own_part(into);
    std::optional<ExternalDiff> later = own_part(next);
    OwnChange own;
    if (!earlier) {
      own.diff = std::move(later);
    } else if (!later) {
      own.diff = std::move(earlier);
    } else {
      compose_external_diff(*earlier, std::move(*later));
      own.diff = std::move(earlier);
    }
    // Set even when both parts are empty: a present but empty own change still marks the
    // container.
    into.own_change = std::move(own);
  }
  if (next.whole) {
    into.diff = std::move(next.diff);  // the newer whole content
  } else {
    compose_external_diff(into.diff, std::move(next.diff));
  }
  into.whole = true;
}

// `from` stays the first event's, and the first summary present wins.
void join_into(DocEvent& event, DocEvent&& next) {
  event.to = std::move(next.to);
  if (!event.summary) event.summary = std::move(next.summary);
  std::unordered_map<ContainerID, std::size_t> at;
  for (std::size_t i = 0; i < event.diffs.size(); ++i) at.emplace(event.diffs[i].id, i);
  for (ContainerDiffEvent& d : next.diffs) {
    auto found = at.find(d.id);
    if (found == at.end()) {
      // The id is copied and the index taken before the push moves `d`, so a later diff of the
      // same container finds it.
      at.emplace(d.id, event.diffs.size());
      event.diffs.push_back(std::move(d));
    } else {
      compose_entry(event.diffs[found->second], std::move(d));
    }
  }
}

}  // namespace

void compose_external_diff(ExternalDiff& first, ExternalDiff&& second) {
  std::visit(
      [&](auto& a) {
        using D = std::decay_t<decltype(a)>;
        auto* b = std::get_if<D>(&second);
        if (!b) panic(kUnreachable);  // one container's diffs are always of its one kind
        if constexpr (std::is_same_v<D, ListDelta> || std::is_same_v<D, TextDelta>) {
          delta_rope_compose(a, *b);
        } else if constexpr (std::is_same_v<D, ResolvedMapDelta>) {
          for (auto& [key, entry] : *b) a.insert_or_assign(key, std::move(entry));
        } else if constexpr (std::is_same_v<D, TreeDiff>) {
          a.insert(a.end(), std::make_move_iterator(b->begin()), std::make_move_iterator(b->end()));
        } else if constexpr (std::is_same_v<D, CounterDiff>) {
          a.delta += b->delta;
        }
      },
      first);
}

void sort_container_events(std::vector<ContainerDiffEvent>& diffs) {
  auto key = [](const ContainerDiffEvent& e) {
    // Roots get 0 and counter 0 gets 1, so a root sorts first among paths of equal length.
    const std::int64_t second = e.id.is_root() ? 0 : std::int64_t(e.id.counter()) + 1;
    return std::make_pair(e.path.size(), second);
  };
  std::stable_sort(diffs.begin(), diffs.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
}

std::vector<DocEvent> convert_diffs_to_events(std::vector<DocEvent> recorded) {
  std::vector<DocEvent> out;
  out.reserve(recorded.size());
  for (DocEvent& event : recorded) {
    // Only the last output event is compared: Local, Import, Local stays three events.
    if (!out.empty() && out.back().by == event.by && out.back().origin == event.origin) {
      join_into(out.back(), std::move(event));
    } else {
      out.push_back(std::move(event));
    }
  }
  // Sorting waits until all joins are done, because joining appends new containers at the end.
  for (DocEvent& event : out) {
    if (event.diffs.size() > 1) sort_container_events(event.diffs);
  }
  return out;
}

}  // namespace kelm
