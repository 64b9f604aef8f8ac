// The migration steps of the later generations, and `carry_forward` for each of them: one call
// runs every remaining step up to the current schema.
#pragma once

#include <string>

#include "base/result.hpp"
#include "common/legacy/v0_12_4/records.hpp"
#include "common/show/show_file.hpp"

namespace wrenfold::migrations {

// The current show that the last step produced. The steps themselves cannot fail for data their
// schema holds; should the current reader still refuse a migrated show, the error names the
// broken conversion ("migrated show file deserializes: ...") and the file is refused as a whole,
// never half converted.
using CurrentShow = base::Result<ShowFile, std::string>;

// V0_12_4 only adds an option to the PDF export settings, so every stored value carries over.
legacy::v0_12_4::ShowFile migrate_v0_12_2_to_v0_12_4(legacy::v0_12_2::ShowFile show);

// The show is written as JSON, its numeric identifiers become UUIDs (fresh version 7 ones, the
// default timer and network destination their fixed ones) and cue extensions a list of rows;
// the current reader then reads it with its defaults for what V0_12_4 did not have (destination
// shape "none", no strikethrough, no active settings section).
CurrentShow migrate_v0_12_4_to_v0_13_0(legacy::v0_12_4::ShowFile show);

CurrentShow carry_forward(ShowFile show);
CurrentShow carry_forward(legacy::v0_12_4::ShowFile show);
CurrentShow carry_forward(legacy::v0_12_2::ShowFile show);

}  // namespace wrenfold::migrations
