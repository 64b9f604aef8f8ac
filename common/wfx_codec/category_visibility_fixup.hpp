// The fix-up for V0_10_0 and V0_10_1 files: their categories carried "visible" flags that the
// migration steps do not carry into the users' per-category visibility; this copies them from
// the file as it stood (matched by position) into every user that has no visibility of its own
// in the file.
#pragma once

#include <boost/json/value.hpp>

namespace wrenfold {

// `show`: the migrated current show as JSON; `raw`: the file's parsed top-level value.
void fix_v0_10_category_visibility(boost::json::value& show, const boost::json::value& raw);

}  // namespace wrenfold
