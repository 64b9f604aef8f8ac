/*
 * Gives repeated cue identifiers fresh values, then repairs the show's references in place, and
 * joins both outcomes into one optional report. Renaming comes first, so the lookup tables built
 * by repair_show_references hold the final identifiers and each names a single cue. The rules
 * return whether they changed something, and the answers are gathered with `|=`, which runs a rule
 * even when a change is already known.
 */
#include "common/repair/reference_repair.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "common/id_migration/id_migration.hpp"

namespace wrenfold {

namespace {

// A sorted set of identifiers; the lists it is built from are short (categories, timers,
// destinations) or walked once (cues), so a sorted vector beats a tree.
class IdSet {
 public:
  template <class Items>
  explicit IdSet(const Items& items) {
    ids_.reserve(items.size());
    for (const auto& item : items) ids_.push_back(item.id);
    std::sort(ids_.begin(), ids_.end());
  }
  bool contains(const Uuid& id) const { return std::binary_search(ids_.begin(), ids_.end(), id); }

 private:
  // Sorted by the constructor and not changed afterwards, as binary_search requires.
  std::vector<Uuid> ids_;
};

// For every cue identifier, the position of the last cue that has it: a reference to an
// identifier that several cues share names that last cue.
class LastCueIndex {
 public:
  explicit LastCueIndex(const std::vector<CueState>& cues) {
    entries_.reserve(cues.size());
    for (std::size_t at = 0; at < cues.size(); ++at) entries_.emplace_back(cues[at].id, at);
    // Sorted by identifier, then by position, so the last entry of a run is the last cue.
    std::sort(entries_.begin(), entries_.end());
  }
  std::optional<std::size_t> find(const Uuid& id) const {
    // The search stops just past the run of `id`, so the entry before it is the run's last. With
    // (A,0), (A,3), (B,1), a search for A stops at B and gives 3. Stopping at the beginning means
    // an empty list or an `id` below all entries.
    auto after = std::upper_bound(entries_.begin(), entries_.end(), id,
                                  [](const Uuid& key, const Entry& entry) { return key < entry.first; });
    if (after == entries_.begin() || std::prev(after)->first != id) return std::nullopt;
    return std::prev(after)->second;
  }

 private:
  using Entry = std::pair<Uuid, std::size_t>;
  std::vector<Entry> entries_;
};

bool repair_destination(CueState& cue, std::size_t at, const LastCueIndex& cues) {
  if (!cue.cueDestination) return false;
  const auto* target = std::get_if<CueIdDestination>(&cue.cueDestination->target);
  if (target == nullptr) return false;
  const auto named = cues.find(target->cueId);
  // Compares positions, not identifiers: the cue at position 2 loses a destination that resolves
  // to position 2.
  if (named && *named != at) return false;
  cue.cueDestination.reset();
  return true;
}

bool repair_extension_rows(std::vector<CueExtensionData>& rows, const IdSet& timers, const IdSet& destinations) {
  bool changed = false;
  for (auto& row : rows) {
    if (auto* timer = std::get_if<TimerExtensionData>(&row.kind)) {
      // The second test matters when the show lacks the default timer: without it, a row already
      // naming that timer would be rewritten with the same value and reported as a change on every
      // run.
      if (!timers.contains(timer->timerId) && timer->timerId != default_timer_id()) {
        timer->timerId = default_timer_id();
        changed = true;
      }
    } else if (auto* osc = std::get_if<OscExtensionData>(&row.kind)) {
      if (osc->networkDestinationId && !destinations.contains(*osc->networkDestinationId)) {
        osc->networkDestinationId.reset();
        changed = true;
      }
    }
  }
  return changed;
}

bool repair_visibility(std::map<Uuid, CueCategoryVisibility>& visibility, const std::vector<CueCategory>& categories,
                       const IdSet& category_ids) {
  bool changed = false;
  for (auto it = visibility.begin(); it != visibility.end();) {
    if (category_ids.contains(it->first)) {
      ++it;
    } else {
      it = visibility.erase(it);
      changed = true;
    }
  }
  // try_emplace leaves an existing entry as the user set it, and `second` is true only for an
  // added one.
  for (const auto& category : categories)
    changed |= visibility.try_emplace(category.id, CueCategoryVisibility::visible).second;
  return changed;
}

// Where a followed cue lands, as a fraction of the view's height: kept within 0 to 1, and 0
// when it is no number.
bool repair_jump_position(double& position) {
  // The finite test comes first because clamp would let a NaN through. 1.5 becomes 1 and -0.2
  // becomes 0, but infinity becomes 0, not 1. A NaN equals nothing, so the comparison below counts
  // it as a change.
  const double within = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0;
  if (within == position) return false;
  position = within;
  return true;
}

// True when a rule changed the show.
bool repair_show_references(ShowFile& show) {
  // These tables hold copies of the identifiers, so the writes below do not disturb them.
  const IdSet categories(show.cueCategories);
  const IdSet timers(show.settings.timers);
  const IdSet destinations(show.settings.networkDestinations);
  const LastCueIndex cues(show.cues);
  bool changed = false;
  for (std::size_t at = 0; at < show.cues.size(); ++at) {
    CueState& cue = show.cues[at];
    if (!show.cueCategories.empty() && !categories.contains(cue.cueCategory)) {
      cue.cueCategory = show.cueCategories.front().id;
      changed = true;
    }
    changed |= repair_destination(cue, at, cues);
    changed |= repair_extension_rows(cue.cueExtensions, timers, destinations);
  }
  for (auto& [name, user] : show.userSettingsByUsername) {
    changed |= repair_visibility(user.viewSettings.cueCategoryVisibility, show.cueCategories, categories);
    changed |= repair_jump_position(user.performanceCueJumpPosition);
  }
  return changed;
}

Uuid new_cue_id() {
  auto id = Uuid::parse(new_uuid_v7_text());
  return id ? *id : Uuid{};
}

}  // namespace

// Identifiers A, B, A, A become A, B, X, Y, where X is neither A nor B, and Y is none of A, B and
// X.
bool give_repeated_cue_ids_fresh_ones(ShowFile& show, const std::function<Uuid()>& new_id) {
  std::vector<Uuid> taken;
  taken.reserve(show.cues.size());
  for (const auto& cue : show.cues) taken.push_back(cue.id);
  std::sort(taken.begin(), taken.end());
  std::vector<Uuid> seen;
  seen.reserve(show.cues.size());
  bool changed = false;
  for (auto& cue : show.cues) {
    // `seen` is kept sorted by inserting at the place found here, and holds the identifiers met so
    // far.
    const auto at = std::lower_bound(seen.begin(), seen.end(), cue.id);
    if (at == seen.end() || *at != cue.id) {
      seen.insert(at, cue.id);
      continue;
    }
    // An empty `new_id` selects the default maker. A supplied one is asked again while its answer
    // is in `taken`, so it must not keep returning the same value.
    Uuid fresh = new_id ? new_id() : new_cue_id();
    while (std::binary_search(taken.begin(), taken.end(), fresh)) fresh = new_id ? new_id() : new_cue_id();
    // Recorded so that a later draw cannot repeat it; lower_bound keeps the list sorted for the
    // search above.
    taken.insert(std::lower_bound(taken.begin(), taken.end(), fresh), fresh);
    cue.id = fresh;
    changed = true;
  }
  return changed;
}

void sanitize_references(ShowFile& show) { sanitize_references_with_report(show); }

std::optional<std::string> sanitize_references_with_report(ShowFile& show) {
  const bool renamed = give_repeated_cue_ids_fresh_ones(show);
  // The repair stands first because `&&` stops at a false left side: with `!renamed` in front, a
  // show with renamed cues would skip the reference rules.
  if (!repair_show_references(show) && !renamed) return std::nullopt;
  return std::string(kRepairReport);
}

}  // namespace wrenfold
