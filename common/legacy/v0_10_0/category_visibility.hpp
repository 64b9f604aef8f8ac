// The category-visibility fix-up of V0_10_0 and V0_10_1 files, run on the migrated show.
//
// Those files may still carry each category's old show-wide `visible` switch, which their
// readers skip. After the migration, a map from each category's id to "hidden" (the file's
// category at the same position has `visible` the boolean false) or "visible" (anything else)
// replaces the `viewSettings.cueCategoryVisibility` of every user whose entry in the file is not
// an object holding a "cueCategoryVisibility" key (whatever that key's value, an empty map
// included); such a user keeps what the migration gave it. The map replaces, it does not merge:
// what the migration derived from a user's `visibleCueCategoryIds` goes. Categories are matched
// by position; of two with one id the later decides.
//
// Nothing changes when the file's "showFile" is not an object, its "cueCategories" is missing or
// not an array, or that array's length differs from the migrated show's category count. The
// fix-up cannot fail.
#pragma once

#include <boost/json/value.hpp>

namespace wrenfold::legacy {

// `show`: the migrated show in the current schema (JSON); `raw`: the file's whole parsed value.
void fix_v0_10_category_visibility(boost::json::value& show, const boost::json::value& raw);

}  // namespace wrenfold::legacy
