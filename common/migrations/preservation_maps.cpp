/*
 * Binds `PerCueMap` to two cue fields: each pair of functions reads and writes the same field
 * through small lambdas.
 */
#include "common/migrations/preservation_maps.hpp"

namespace wrenfold::migrations {

using legacy::v0_12_0::CueState;

IgnoredWarningTypesMap preserve_ignored_warning_types(const std::vector<CueState>& cues) {
  return IgnoredWarningTypesMap::preserve(cues, [](const CueState& cue) { return cue.ignored_warning_types; });
}

void restore_ignored_warning_types(std::vector<CueState>& cues, const IgnoredWarningTypesMap& kept) {
  // The value is assigned as a duplicate, not moved, because one entry may serve several cues:
  // with two entries kept and three cues of that number, the third gets the second entry again.
  kept.put_back(cues, [](CueState& cue, const auto& types) { cue.ignored_warning_types = types; });
}

CueExtensionsMap preserve_cue_extensions(const std::vector<wrenfold::CueState>& cues) {
  return CueExtensionsMap::preserve(cues, [](const wrenfold::CueState& cue) { return cue.cueExtensions; });
}

void restore_cue_extensions(ShowFile& show, const CueExtensionsMap& kept) {
  kept.put_back(show.cues, [](wrenfold::CueState& cue, const auto& rows) { cue.cueExtensions = rows; });
}

}  // namespace wrenfold::migrations
