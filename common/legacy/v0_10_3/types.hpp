// Schema V0_10_3: each key of a cue's extension map holds a list of extensions. Everything else
// is V0_10_2's.
#pragma once

#include "common/legacy/v0_10_2/types.hpp"

namespace wrenfold::legacy::v0_10_3 {

using v0_10_2::CueExtensionData;
using v0_10_2::UserSettings;

using CueState = v0_10_2::CueStateOf<std::vector<CueExtensionData>>;
using ShowFile = v0_10_2::ShowFileOf<CueState, UserSettings, v0_10_2::ShowFileSettings>;

}  // namespace wrenfold::legacy::v0_10_3
