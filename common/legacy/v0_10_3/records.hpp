// How the V0_10_3 records are read and written: V0_10_2's records with the listed extensions.
#pragma once

#include "common/legacy/v0_10_2/records.hpp"
#include "common/legacy/v0_10_3/types.hpp"
