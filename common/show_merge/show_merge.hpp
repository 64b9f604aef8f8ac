// Merging another show file into the open show: the chosen cue categories with their cues, the
// chosen timers and network destinations, and optionally the warning and display settings.
//
//   MergeResult merged = apply_merge(current, incoming, choices, default_uuid_source());
//   if (merged.repairReport) log_warning(kMergeRepairWarning);
//
// Category options say what happens to an incoming category whose full name the open show
// already has (the target): "overwrite" drops the target's cues, "favorIncoming" drops the
// target's cues whose numbers come in again, "keep" keeps them all and "favorExisting" skips
// incoming cues whose number the target already has; with each of these four the target takes
// the incoming name, short hand, colour, settings and default extensions under its own
// identifier. "addNew" (and any category without a target) is appended as a new category. Timers match by name and
// destinations by address and port: "replace" updates the match in place (keeping its
// identifier, so cues that use it keep working), "keepBoth" appends. Everything appended gets a
// fresh identifier, never the incoming one; a merged cue that links to another merged cue links
// to that cue's new identifier. The result has been through the reference repair,
// so a second repair finds nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "common/id_migration/id_migration.hpp"
#include "common/json/codec_fwd.hpp"
#include "common/show/show_file.hpp"
#include "common/uuid/uuid.hpp"

namespace wrenfold {

enum class CategoryMergeOption : std::uint8_t { overwrite, keep, favorExisting, favorIncoming, addNew };
enum class MiscMergeOption : std::uint8_t { keepBoth, replace };
WF_JSON_DECLARE(CategoryMergeOption)
WF_JSON_DECLARE(MiscMergeOption)

struct MergeChoices {
  std::vector<Uuid> categories;  // incoming identifiers
  std::vector<std::pair<Uuid, CategoryMergeOption>> categoryOptions;  // without a pair: "keep"
  std::vector<Uuid> timers;
  std::vector<std::pair<Uuid, MiscMergeOption>> timerOptions;  // without a pair: "replace"
  std::vector<Uuid> destinations;
  std::vector<std::pair<Uuid, MiscMergeOption>> destinationOptions;
  bool mergeWarningIgnores = false;
  bool mergeDisplaySettings = false;
};

struct MergeResult {
  ShowFile show;
  std::optional<std::string> repairReport;  // what the repair of the merged show said
};

inline constexpr std::string_view kMergeRepairWarning = "Repaired show file references while merging.";

MergeResult apply_merge(ShowFile current, const ShowFile& incoming, const MergeChoices& choices,
                        const UuidSource& new_uuid);

// The arguments as the web module and wftool pass them: the two shows as show JSON texts, the
// rest as JSON texts of their values (identifier lists, lists of [identifier, option] pairs,
// booleans).
struct MergeArgumentTexts {
  std::string_view currentShow, incomingShow;
  std::string_view selectedCategories, categoryOptions;
  std::string_view selectedTimers, timerOptions;
  std::string_view selectedDestinations, destinationOptions;
  std::string_view mergeWarningIgnores, mergeDisplaySettings;
};

// The merged show's JSON text and the repair's report; fails with "Failed to parse current
// show: ", "Failed to parse incoming show: ", "Failed to parse selected category IDs: ",
// "Failed to parse merge options: ", "Failed to parse selected timer IDs: ", "Failed to parse
// timer merge options: ", "Failed to parse selected network destination IDs: ", "Failed to
// parse network destination merge options: ", "Failed to parse merge warning ignores flag: " or
// "Failed to parse merge display settings flag: " followed by the reader's error.
struct MergeTextResult {
  std::string show;
  std::optional<std::string> repairReport;
};
base::Result<MergeTextResult, std::string> apply_merge_json(const MergeArgumentTexts& texts,
                                                            const UuidSource& new_uuid);

}  // namespace wrenfold
