#include "common/show_merge/show_merge.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "common/repair/reference_repair.hpp"

namespace wrenfold {

namespace {

template <class Option>
std::optional<Option> option_of(const std::vector<std::pair<Uuid, Option>>& options, const Uuid& id) {
  for (const auto& [item, option] : options) {
    if (item == id) return option;
  }
  return std::nullopt;
}

bool contains(const std::vector<Uuid>& ids, const Uuid& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// A fresh identifier that none of `items` has (the source is time-ordered, so a clash would
// only come from an item made later than now; asking again settles it).
template <class Item>
Uuid fresh_id(const std::vector<Item>& items, const UuidSource& new_uuid) {
  for (;;) {
    auto id = Uuid::parse(new_uuid());
    if (!id) continue;
    const bool taken = std::any_of(items.begin(), items.end(), [&](const Item& item) { return item.id == *id; });
    if (!taken) return *id;
  }
}

bool same_endpoint(const NetworkDestination& a, const NetworkDestination& b) {
  return a.ipAddress == b.ipAddress && a.port == b.port;
}

// Timers (by name) and destinations (by address and port) follow one rule: the selected
// incoming items in order, "keepBoth" appends, otherwise the first match takes the incoming
// fields under its own identifier, and without a match the item is appended. Returns incoming
// identifier -> the identifier it became.
template <class Item, class Same>
std::map<Uuid, Uuid> merge_items(std::vector<Item>& current, const std::vector<Item>& incoming,
                                 const std::vector<Uuid>& selected,
                                 const std::vector<std::pair<Uuid, MiscMergeOption>>& options, Same same,
                                 const UuidSource& new_uuid) {
  std::map<Uuid, Uuid> became;
  for (const Item& item : incoming) {
    if (!contains(selected, item.id)) continue;
    const bool keep_both = option_of(options, item.id) == MiscMergeOption::keepBoth;
    auto match = keep_both ? current.end()
                           : std::find_if(current.begin(), current.end(), [&](const Item& c) { return same(c, item); });
    if (match != current.end()) {
      const Uuid own = match->id;
      *match = item;
      match->id = own;
      became[item.id] = own;
    } else {
      Item added = item;
      added.id = fresh_id(current, new_uuid);
      became[item.id] = added.id;
      current.push_back(std::move(added));
    }
  }
  return became;
}

void remove_cues_if(std::vector<CueState>& cues, const Uuid& category, const std::set<std::string>& numbers,
                    bool every_number) {
  cues.erase(std::remove_if(cues.begin(), cues.end(),
                            [&](const CueState& cue) {
                              return cue.cueCategory == category && (every_number || numbers.count(cue.cueNumber));
                            }),
             cues.end());
}

struct CategoryTarget {
  Uuid id;
  CategoryMergeOption option;
};

std::map<Uuid, CategoryTarget> merge_categories(ShowFile& show, const ShowFile& incoming, const MergeChoices& choices,
                                                const UuidSource& new_uuid) {
  std::map<Uuid, CategoryTarget> became;
  for (const CueCategory& category : incoming.cueCategories) {
    if (!contains(choices.categories, category.id)) continue;
    const auto option = option_of(choices.categoryOptions, category.id).value_or(CategoryMergeOption::keep);
    auto target = std::find_if(show.cueCategories.begin(), show.cueCategories.end(),
                               [&](const CueCategory& c) { return c.fullName == category.fullName; });
    if (option == CategoryMergeOption::addNew || target == show.cueCategories.end()) {
      CueCategory added = category;
      added.id = fresh_id(show.cueCategories, new_uuid);
      for (auto& [user, settings] : show.userSettingsByUsername) {
        settings.viewSettings.cueCategoryVisibility.emplace(added.id, CueCategoryVisibility::visible);
      }
      became[category.id] = {added.id, option};
      show.cueCategories.push_back(std::move(added));
      continue;
    }
    if (option == CategoryMergeOption::overwrite || option == CategoryMergeOption::favorIncoming) {
      std::set<std::string> incoming_numbers;
      for (const CueState& cue : incoming.cues) {
        if (cue.cueCategory == category.id) incoming_numbers.insert(cue.cueNumber);
      }
      remove_cues_if(show.cues, target->id, incoming_numbers, option == CategoryMergeOption::overwrite);
    }
    // Whichever cues stay, the category that receives the incoming cues is drawn as the incoming
    // file draws them: its name, short hand, colour, settings and default extensions.
    const Uuid own = target->id;
    *target = category;
    target->id = own;
    became[category.id] = {target->id, option};
  }
  std::set<Uuid> existing;
  for (const auto& category : show.cueCategories) existing.insert(category.id);
  for (auto& [user, settings] : show.userSettingsByUsername) {
    auto& visibility = settings.viewSettings.cueCategoryVisibility;
    for (auto it = visibility.begin(); it != visibility.end();) {
      it = existing.count(it->first) ? std::next(it) : visibility.erase(it);
    }
  }
  return became;
}

template <class Item, class Same>
const Item* find_in(const std::vector<Item>& items, Same same) {
  auto it = std::find_if(items.begin(), items.end(), same);
  return it == items.end() ? nullptr : &*it;
}

// A merged cue's timer and destination references name what those items became in this show.
void remap_extensions(CueState& cue, const ShowFile& show, const ShowFile& incoming,
                      const std::map<Uuid, Uuid>& timers, const std::map<Uuid, Uuid>& destinations) {
  for (auto& extension : cue.cueExtensions) {
    if (auto* timer = std::get_if<TimerExtensionData>(&extension.kind)) {
      if (auto it = timers.find(timer->timerId); it != timers.end()) {
        timer->timerId = it->second;
      } else if (const auto* theirs = find_in(incoming.settings.timers, [&](auto& t) { return t.id == timer->timerId; })) {
        if (const auto* ours = find_in(show.settings.timers, [&](auto& t) { return t.name == theirs->name; })) {
          timer->timerId = ours->id;
        }
      }
    } else if (auto* osc = std::get_if<OscExtensionData>(&extension.kind)) {
      if (!osc->networkDestinationId) continue;
      if (auto it = destinations.find(*osc->networkDestinationId); it != destinations.end()) {
        osc->networkDestinationId = it->second;
        continue;
      }
      const auto* theirs = find_in(incoming.settings.networkDestinations,
                                   [&](auto& d) { return d.id == *osc->networkDestinationId; });
      const auto* ours = theirs ? find_in(show.settings.networkDestinations,
                                          [&](auto& d) { return same_endpoint(d, *theirs); })
                                : nullptr;
      osc->networkDestinationId = ours ? std::optional<Uuid>(ours->id) : std::nullopt;
    }
  }
}

// A merged cue that links to another merged cue links to that cue's new identifier; a link to an
// incoming cue that did not come along is left for the repair to drop.
void relink_merged_cues(std::vector<CueState>& cues, std::size_t first_merged, const std::map<Uuid, Uuid>& merged_ids) {
  for (std::size_t i = first_merged; i < cues.size(); ++i) {
    if (!cues[i].cueDestination) continue;
    auto* link = std::get_if<CueIdDestination>(&cues[i].cueDestination->target);
    if (!link) continue;
    if (auto it = merged_ids.find(link->cueId); it != merged_ids.end()) link->cueId = it->second;
  }
}

// A coordinate that is no number sorts last on its page instead of breaking the sort's order.
float height_key(const CueState& cue) {
  return std::isnan(cue.cuePosition.y) ? -std::numeric_limits<float>::infinity() : cue.cuePosition.y;
}

}  // namespace

MergeResult apply_merge(ShowFile show, const ShowFile& incoming, const MergeChoices& choices,
                        const UuidSource& new_uuid) {
  const auto timers = merge_items(
      show.settings.timers, incoming.settings.timers, choices.timers, choices.timerOptions,
      [](const TimerDefinition& a, const TimerDefinition& b) { return a.name == b.name; }, new_uuid);
  const auto destinations = merge_items(show.settings.networkDestinations, incoming.settings.networkDestinations,
                                        choices.destinations, choices.destinationOptions, same_endpoint, new_uuid);
  if (choices.mergeWarningIgnores) show.settings.disabledWarningTypes = incoming.settings.disabledWarningTypes;
  if (choices.mergeDisplaySettings) {
    show.settings.cueScale = incoming.settings.cueScale;
    show.settings.cueDestinationScale = incoming.settings.cueDestinationScale;
  }
  const auto categories = merge_categories(show, incoming, choices, new_uuid);

  // "favorExisting" compares with the target's cues as they were before this merge, so two
  // incoming cues that share a number both arrive when the target has neither.
  std::map<Uuid, std::set<std::string>> existing_numbers;
  for (const auto& cue : show.cues) existing_numbers[cue.cueCategory].insert(cue.cueNumber);
  const std::size_t first_merged = show.cues.size();
  std::map<Uuid, Uuid> merged_ids;  // incoming cue identifier -> the merged cue's
  for (const CueState& cue : incoming.cues) {
    const auto target = categories.find(cue.cueCategory);
    if (target == categories.end()) continue;
    if (target->second.option == CategoryMergeOption::favorExisting &&
        existing_numbers[target->second.id].count(cue.cueNumber)) {
      continue;
    }
    CueState merged = cue;
    merged.id = fresh_id(show.cues, new_uuid);
    merged.cueCategory = target->second.id;
    remap_extensions(merged, show, incoming, timers, destinations);
    merged_ids[cue.id] = merged.id;
    show.cues.push_back(std::move(merged));
  }
  relink_merged_cues(show.cues, first_merged, merged_ids);
  std::stable_sort(show.cues.begin(), show.cues.end(), [](const CueState& a, const CueState& b) {
    if (a.cuePosition.page != b.cuePosition.page) return a.cuePosition.page < b.cuePosition.page;
    return height_key(a) > height_key(b);  // y grows upwards: the higher cue first
  });
  auto report = sanitize_references_with_report(show);
  return {std::move(show), std::move(report)};
}

}  // namespace wrenfold
