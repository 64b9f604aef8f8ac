/*
 * Repairs a show by a round trip through the next older form and writes the result back in place.
 * The V0_12_1 overload calls the V0_12_0 one on its downgraded show, so one call runs both layers.
 * `show` is still read for the lost values after the upgrade, so it is replaced only by the last
 * statement.
 */
#include "common/migrations/repair_v0_12_0.hpp"

#include <set>

#include "common/migrations/downgrades.hpp"
#include "common/migrations/preservation_maps.hpp"
#include "common/migrations/v0_11_0_to_v0_12_0.hpp"
#include "common/migrations/v0_12_0_to_v0_12_1.hpp"

namespace wrenfold::migrations {

using namespace legacy;

namespace {

// Users that were in `before` get their export settings back; the conversions keep every name.
template <class Show>
void restore_export_settings(Show& repaired, const Show& before) {
  for (auto& [name, user] : repaired.user_settings_by_username) {
    auto found = before.user_settings_by_username.find(name);
    if (found == before.user_settings_by_username.end()) continue;
    user.pdf_export_settings = found->second.pdf_export_settings;
    user.csv_export_settings = found->second.csv_export_settings;
  }
}

// Returns the destination if it can stand. For cue 5 in a show with cues 5 and 7, a destination of
// cue 5 or cue 9 is dropped and one of cue 7 is kept; a page destination is kept as it is.
std::optional<v0_12_0::CueDestination> kept_destination(const std::optional<v0_12_0::CueDestination>& destination,
                                                        std::uint32_t own_id, const std::set<std::uint32_t>& cue_ids) {
  if (!destination) return std::nullopt;
  if (const auto* cue = std::get_if<v0_12_0::CueIdDestination>(&destination->value)) {
    if (cue->cue_id == own_id || cue_ids.count(cue->cue_id) == 0) return std::nullopt;
  }
  return destination;
}

}  // namespace

void sanitize_references(v0_12_0::ShowFile& show) {
  using Destination = std::optional<v0_12_0::CueDestination>;
  const auto destinations = PerCueMap<std::uint32_t, Destination>::preserve(
      show.cues, [](const v0_12_0::CueState& cue) { return cue.cue_destination; });
  const auto ignored = preserve_ignored_warning_types(show.cues);
  std::set<std::uint32_t> cue_ids;
  for (const auto& cue : show.cues) cue_ids.insert(cue.id);

  // Passed as a duplicate, not moved, since `restore_export_settings` still reads `show` below.
  auto older = downgrade_v0_12_0_to_v0_11_0(show);
  v0_11_0::sanitize_references(older);
  auto repaired = migrate_v0_11_0_to_v0_12_0(std::move(older));
  // Overwrites the destination the upgraded cue holds, because the older form's page points cannot
  // express a cue destination. `cue_ids` holds the identifiers from before the repair.
  destinations.put_back(repaired.cues, [&](v0_12_0::CueState& cue, const Destination& destination) {
    cue.cue_destination = kept_destination(destination, cue.id, cue_ids);
  });
  restore_ignored_warning_types(repaired.cues, ignored);
  restore_export_settings(repaired, show);
  v0_11_0::ensure_visibility_defaults(repaired);
  show = std::move(repaired);
}

void sanitize_references(v0_12_1::ShowFile& show) {
  auto older = downgrade_v0_12_1_to_v0_12_0(show);
  sanitize_references(older);
  auto repaired = migrate_v0_12_0_to_v0_12_1(std::move(older));
  // The older form has no jump position, so whatever the upgrade filled in gives way to the show's
  // own value.
  repaired.settings.performance_cue_jump_position = show.settings.performance_cue_jump_position;
  restore_export_settings(repaired, show);
  show = std::move(repaired);
}

}  // namespace wrenfold::migrations
