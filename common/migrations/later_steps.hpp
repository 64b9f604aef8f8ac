// The migration steps of the later generations, and `carry_forward` for each of them: one call
// runs every remaining step up to the current schema.
#pragma once

#include "common/legacy/v0_12_4/records.hpp"
#include <boost/json/value.hpp>

namespace wrenfold::migrations {

// The current show, as the JSON value its reader takes.
using CurrentShow = boost::json::value;

// V0_12_4 only adds an option to the PDF export settings, so every stored value carries over.
legacy::v0_12_4::ShowFile migrate_v0_12_2_to_v0_12_4(legacy::v0_12_2::ShowFile show);

// Numeric identifiers become UUIDs (fresh ones from `new_uuid`, the default timer and network
// destination their fixed ones) and cue extensions a list of rows; the members the current
// schema adds take their defaults.
CurrentShow migrate_v0_12_4_to_v0_13_0(legacy::v0_12_4::ShowFile show);

CurrentShow carry_forward(legacy::v0_12_4::ShowFile show);
CurrentShow carry_forward(legacy::v0_12_2::ShowFile show);

}  // namespace wrenfold::migrations
