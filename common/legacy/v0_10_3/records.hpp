// How the V0_10_3 records are read and written: V0_10_2's records with the listed extensions.
#pragma once

#include "common/legacy/v0_10_2/records.hpp"
#include "common/legacy/v0_10_3/types.hpp"

namespace wrenfold::legacy {

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_10_3_COMPILED_CODECS(X) X(v0_10_3::CueState) X(v0_10_3::ShowFile)
WF_LEGACY_V0_10_3_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
