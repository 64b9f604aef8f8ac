/*
 * Rebuilds each cue around a single optional destination and converts the users through a function
 * of the V0_12_0 records, while settings pass unchanged. carry_forward then continues with the
 * V0_12_0 overload.
 */
#include "common/migrations/v0_11_0_to_v0_12_0.hpp"

#include "common/migrations/show_conversion.hpp"
#include "common/migrations/v0_12_0_to_v0_12_1.hpp"

namespace wrenfold::migrations {

using namespace legacy;

v0_12_0::CueState migrate_cue_v0_11_0_to_v0_12_0(v0_11_0::CueState cue) {
  v0_12_0::CueState out;
  move_shared_cue_members(cue, out);
  if (cue.page_position) {
    v0_12_0::CueDestination destination;
    // The old mark held just a point on a page, so the highlight is left unset.
    destination.value = v0_12_0::PagePositionDestination{*cue.page_position, std::nullopt};
    out.cue_destination = std::move(destination);
  }
  // Extensions have the same form in both generations and are moved whole.
  out.cue_extensions = std::move(cue.cue_extensions);
  return out;
}

v0_12_0::ShowFile migrate_v0_11_0_to_v0_12_0(v0_11_0::ShowFile show) {
  return convert_show<v0_12_0::ShowFile>(std::move(show), &migrate_cue_v0_11_0_to_v0_12_0,
                                         &v0_12_0::user_from_v0_11_0<v0_12_0::CsvExportSettings>, Unchanged{});
}

CurrentShow carry_forward(v0_11_0::ShowFile show) { return carry_forward(migrate_v0_11_0_to_v0_12_0(std::move(show))); }

}  // namespace wrenfold::migrations
