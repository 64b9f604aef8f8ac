// Cue order, the order of every list of cues the user sees, saves or reads over OSC: by page;
// on one page from the top down (y grows upwards), cues whose y values differ by 15 points or
// less counting as one line, ordered left to right.
//
//   sort_cues_by_position(show.cues);                  // typed cues, or a JSON array of cues
//   compare_cue_positions(a, b) < 0                    // a comes first
//
// The pairwise rule is not transitive (a (y 0, x 0) < b (y 10, x 50) < c (y 20, x 100) < a),
// so the lists are sorted by stable_merge_order (stable_merge_sort.hpp), the sort the pages run: for one input
// order every implementation gives the same output order. The shared cases live in
// tests/data/cue_order_cases.json, read by the pages' tests too.
#pragma once

#include <vector>

#include <boost/json/fwd.hpp>

#include "common/cues/cue_state.hpp"
#include "common/cues/page_point.hpp"

namespace wrenfold {

// A cue's place as the order reads it: each coordinate a double, as written (a JSON cue) or as
// stored (a typed cue, whose x and y are 32-bit floats); a missing "cuePosition", a missing
// member or a member that is not a number counts as 0.
struct CuePlace {
  double page = 0;
  double x = 0;
  double y = 0;
};

CuePlace cue_place(const PagePoint& position);
// The place of a cue object's "cuePosition"; every coordinate 0 when the cue has none.
CuePlace cue_place(const boost::json::value& cue);

// -1 when a comes first, 1 when b does, 0 when neither.
int compare_cue_positions(const CuePlace& a, const CuePlace& b);
int compare_cue_positions(const CueState& a, const CueState& b);
int compare_cue_positions(const boost::json::value& a, const boost::json::value& b);

void sort_cues_by_position(std::vector<CueState>& cues);
void sort_cues_by_position(boost::json::array& cues);

// Puts a JSON cue list back into the order a document lists its cues in: the cues `listed` holds
// (by "id") in its order, then the others in their own. The documents never re-sort their list
// (a moved item is deleted and inserted again, and a collaborator's concurrent edit of the cue
// would be lost), so a write whose transform sorted the cues is put back first.
void keep_listed_cue_order(boost::json::array& cues, const boost::json::array& listed);

}  // namespace wrenfold
