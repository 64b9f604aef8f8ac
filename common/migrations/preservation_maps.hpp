// Per-cue values kept under the cue's identifier while the reference repair carries a show
// through an older form, and put back once it is in its own form again:
//
//   auto kept = preserve_cue_extensions(show.cues);   // before converting down
//   ...                                               // convert down, repair, convert up
//   restore_cue_extensions(show, kept);               // cues still there get theirs back
//
// Every cue gets an entry, one without values too (its entry holds an empty list); the map owns
// duplicates, so changing the show afterwards does not change what was kept. A cue whose
// identifier is not kept keeps what it has, and entries of cues that are gone are dropped.
// Cues that share an identifier keep their own values: the k-th cue with an identifier gets
// back what the k-th cue with it had (the last one's when fewer were kept), so two cues never
// trade their data, and a repaired show stays as it is on a second repair.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "common/legacy/v0_12_0/types.hpp"
#include "common/show/show_file.hpp"

namespace wrenfold::migrations {

template <class Id, class Value>
class PerCueMap {
 public:
  // Keeps `take(cue)` for every cue, in list order.
  template <class Cue, class Take>
  static PerCueMap preserve(const std::vector<Cue>& cues, Take&& take) {
    PerCueMap kept;
    for (const auto& cue : cues) kept.entries_[cue.id].push_back(take(cue));
    return kept;
  }

  // Calls `apply(cue, value)` for every cue of `cues` whose identifier is kept.
  template <class Cue, class Apply>
  void put_back(std::vector<Cue>& cues, Apply&& apply) const {
    std::map<Id, std::size_t> seen;
    for (auto& cue : cues) {
      const auto found = entries_.find(cue.id);
      if (found == entries_.end()) continue;
      std::size_t& occurrence = seen[cue.id];
      apply(cue, found->second[std::min(occurrence, found->second.size() - 1)]);
      ++occurrence;
    }
  }

  // What the `occurrence`-th cue with `id` had, if it was kept.
  const Value* find(const Id& id, std::size_t occurrence = 0) const {
    const auto found = entries_.find(id);
    if (found == entries_.end() || occurrence >= found->second.size()) return nullptr;
    return &found->second[occurrence];
  }
  std::size_t size() const { return entries_.size(); }  // identifiers kept
  void add(const Id& id, Value value) { entries_[id].push_back(std::move(value)); }

 private:
  std::map<Id, std::vector<Value>> entries_;
};

// The ignored warning kinds of the cues of V0_12_0 to V0_12_4, by cue number.
using IgnoredWarningTypesMap = PerCueMap<std::uint32_t, std::vector<legacy::v0_12_0::WarningType>>;
IgnoredWarningTypesMap preserve_ignored_warning_types(const std::vector<legacy::v0_12_0::CueState>& cues);
void restore_ignored_warning_types(std::vector<legacy::v0_12_0::CueState>& cues, const IgnoredWarningTypesMap& kept);

// The extension lists of a current show's cues, by cue UUID.
using CueExtensionsMap = PerCueMap<Uuid, std::vector<CueExtensionData>>;
CueExtensionsMap preserve_cue_extensions(const std::vector<CueState>& cues);
void restore_cue_extensions(ShowFile& show, const CueExtensionsMap& kept);

}  // namespace wrenfold::migrations
