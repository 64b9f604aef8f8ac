// The on-page order of cues: by page, then top to bottom (greater y first) with cues less than
// 15 units apart vertically counting as one line, then left to right.
//
// The pairwise rule (`compare_cue_positions`) is not transitive: with y 500, 490 and 480 the
// first two and the last two are on one line but the first and the last are not. Sorting with
// it would depend on the sort algorithm, and windows running another standard library could
// order the same cues differently. `sort_cues_by_position` therefore sorts by a strict weak
// ordering that agrees with the pairwise rule wherever that rule is consistent: on each page
// the cues form lines, chains of cues each within 15 units of the next one in y; lines go from
// the greatest y down, cues in a line by x, and equal cues keep their order (stable).
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

namespace wrenfold::transforms {

// Less than zero when a comes before b, zero when equal, greater than zero after.
int compare_cue_positions(const boost::json::value& a, const boost::json::value& b);
void sort_cues_by_position(boost::json::array& cues);

}  // namespace wrenfold::transforms
