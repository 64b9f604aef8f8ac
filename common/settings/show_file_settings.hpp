// ShowFileSettings: the show-wide settings (scales, numbering, destinations, timers, and the
// warning types the show does not check).
#pragma once

#include <vector>

#include "common/cues/cue_state.hpp"
#include "common/json/codec_fwd.hpp"
#include "common/settings/network_destination.hpp"
#include "common/settings/timer_definition.hpp"

namespace wrenfold {

struct ShowFileSettings {
  double cueScale = 1.0;
  double cueDestinationScale = 1.0;
  bool independantNumbersForCueCategories = true;
  std::vector<NetworkDestination> networkDestinations;
  std::vector<TimerDefinition> timers;
  std::vector<WarningType> disabledWarningTypes;
  friend bool operator==(const ShowFileSettings&, const ShowFileSettings&) = default;
};

WF_JSON_DECLARE(ShowFileSettings)

// Scales 1.0, independent numbering, the default destination and the default timer.
ShowFileSettings default_show_file_settings();

}  // namespace wrenfold
