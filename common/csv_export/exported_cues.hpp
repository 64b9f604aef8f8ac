// The cues an export writes: all of them, or with "onlyVisibleCues" those whose category is
// among the visible ones, in the order given. Shared by the CSV writer and the ETC check so
// that the check looks at exactly the rows that would be written.
#pragma once

#include <vector>

#include "common/cues/cue_state.hpp"
#include "common/uuid/uuid.hpp"
#include "common/views/export_settings.hpp"

namespace wrenfold {

std::vector<const CueState*> exported_cues(const std::vector<CueState>& cues,
                                           const std::vector<Uuid>& visible_category_ids,
                                           CsvVisbilityOption visibility);

}  // namespace wrenfold
