// The category-visibility fix-up of V0_10_0 and V0_10_1 files, run on the migrated show.
//
// Those files may still carry each category's old show-wide `visible` switch, which their
// readers skip, and a user's own choice may be stored either as `visibleCueCategoryIds` or, in
// files written by later builds under this version, as `cueCategoryVisibility`. After the
// migration every user's `viewSettings.cueCategoryVisibility` is rebuilt, category by category
// (matched by position between the file and the migrated show):
//
//   1. the user's own `cueCategoryVisibility` entry for the category's old numeric id, when the
//      file holds one ("visible", "hidden" or "skipped");
//   2. else, when the file holds the user's `visibleCueCategoryIds`, what the migration derived
//      from that list (so a category the user hid stays hidden);
//   3. else the category's old switch: hidden when `visible` is the boolean false, otherwise
//      visible (so a user without saved settings, the "__default__" one included, sees every
//      category the file showed, not only the four built-in ones).
//
// Nothing changes when the file's category list is not an array of exactly the migrated
// show's length. The fix-up cannot fail.
#pragma once

#include <boost/json/value.hpp>

namespace wrenfold::legacy {

// `show`: the migrated show in the current schema (JSON); `raw`: the file's whole parsed value.
void fix_v0_10_category_visibility(boost::json::value& show, const boost::json::value& raw);

}  // namespace wrenfold::legacy
