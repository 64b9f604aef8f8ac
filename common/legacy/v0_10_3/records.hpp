// How the V0_10_3 records are read and written: V0_10_2's records with the listed extensions.
#pragma once

#include "common/legacy/v0_10_2/records.hpp"
#include "common/legacy/v0_10_3/types.hpp"

namespace wrenfold::legacy {

// The show document is read in many units: its codec is compiled once, in this library.
WF_LEGACY_COMPILED_RECORD(v0_10_3::ShowFile);

}  // namespace wrenfold::legacy
