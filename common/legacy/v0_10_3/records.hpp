// How the V0_10_3 records are read and written: V0_10_2's records with the listed extensions.
#pragma once

#include "common/legacy/v0_10_2/records.hpp"
#include "common/legacy/v0_10_3/types.hpp"

namespace wrenfold::legacy {

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
WF_LEGACY_COMPILED_CODEC(v0_10_3::CueState);
WF_LEGACY_COMPILED_CODEC(v0_10_3::ShowFile);

}  // namespace wrenfold::legacy
