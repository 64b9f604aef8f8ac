// The reference repair in its layered form, kept beside the tests as the reference the direct
// repair (common/repair/reference_repair.hpp) is checked against: the show is carried down to
// V0_12_4 (`downgrade_for_sanitize`: identifiers numbered, OSC log widgets left out, the numbers
// remembered in `IdMaps`), repaired there by the numbered generations' layers
// (numeric_generation_repair.hpp) and carried back up (`upgrade_from_sanitize`: every
// identifier that resolved gets its UUID back). What V0_12_4 cannot hold is set aside first and
// put back afterwards:
//   - per cue: the destination shape and strikethrough and the whole extension list;
//   - per user: the active settings section and both widget layouts (OSC log widgets and
//     stopwatches keep what they had).
// Last, the extension rows are checked against the current lists: a timer row naming no timer
// names the default timer, an OSC row naming no network destination loses it.
//
// Two cues that share an identifier each keep their own set-aside data (the k-th cue with an
// identifier gets back what the k-th cue with it had), and a cue category that no category can
// replace (a show without categories) keeps its identifier rather than a fresh one.
//
// A conversion that breaks (a value no reader takes back, such as a coordinate that is not a
// finite number) names itself ("downgraded show file deserializes: ...", "upgraded show file
// deserializes: ...") and the show is left exactly as it was.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "common/id_migration/id_migration.hpp"
#include "common/legacy/v0_12_4/types.hpp"
#include "common/migrations/preservation_maps.hpp"
#include "common/show/show_file.hpp"

namespace wrenfold::layered {

base::Result<void, std::string> sanitize_references(ShowFile& show);
// Nothing when the repaired show equals the show as it was, else kRepairReport.
base::Result<std::optional<std::string>, std::string> sanitize_references_with_report(ShowFile& show);

struct DowngradedShow {
  legacy::v0_12_4::ShowFile show;
  IdMaps maps;
};
base::Result<DowngradedShow, std::string> downgrade_for_sanitize(const ShowFile& show);
base::Result<ShowFile, std::string> upgrade_from_sanitize(const legacy::v0_12_4::ShowFile& show, const IdMaps& maps,
                                                          const UuidSource& new_uuid = default_uuid_source());

// What the current schema holds beyond V0_12_4, taken from a show before the repair: per cue
// (by identifier, common/migrations/preservation_maps.hpp) and per user (by name).
struct DestinationAnnotation {
  CueDestinationShape shape = CueDestinationShape::none;
  bool strikethrough = false;
  friend bool operator==(const DestinationAnnotation&, const DestinationAnnotation&) = default;
};
using DestinationAnnotationsMap = migrations::PerCueMap<Uuid, DestinationAnnotation>;
using CueCategoriesMap = migrations::PerCueMap<Uuid, Uuid>;
struct UserOwnData {
  std::optional<std::string> activeSettingsSection;
  PerformanceLayout performanceLayout;
  PerformanceLayout widgetsWindowLayout;
};
using UserOwnDataMap = std::map<std::string, UserOwnData>;
struct SetAsideData {
  DestinationAnnotationsMap destination_annotations;
  migrations::CueExtensionsMap cue_extensions;
  CueCategoriesMap categories;
  UserOwnDataMap users;
};
SetAsideData set_aside_current_data(const ShowFile& show);

// Each puts one kind of set-aside data back on the cues (by identifier and occurrence) or the
// users (by name) that are still in the show; the others keep what they have.
// (`restore_cue_extensions` is in common/migrations/preservation_maps.hpp.)
void restore_destination_annotations(ShowFile& show, const DestinationAnnotationsMap& kept);
void restore_active_settings_section(ShowFile& show, const UserOwnDataMap& kept);
void restore_widget_layouts(ShowFile& show, const UserOwnDataMap& kept);
// A cue whose category names no category after the repair gets its own identifier back.
void restore_unresolved_categories(ShowFile& show, const CueCategoriesMap& kept);

// Timer rows naming no timer name the default timer; OSC rows naming no destination lose it.
void check_extension_references(ShowFile& show);

}  // namespace wrenfold::layered
