// The running headers, footers and page numbers of a script: lines at the top or bottom edge of
// a page whose text (digits aside) stands at that edge of many pages and nowhere else in the
// script. They are left out of the main line alignment: they recur at every page break, so
// when a rewrite moves the breaks, pairing them ("3" and the header with "3" and the header)
// outweighs pairing the one or two lines of the play that moved across the break, and those
// lines would lose their cues. A line of the play that recurs at page edges (a speaker's name
// over a speech that runs across the break, "Enter …", "Exit.") also stands inside pages, so it
// is not furniture; and the engine pairs furniture afterwards wherever it lies between two
// pairs of the play, so an unchanged script keeps every line.
//
//   auto furniture = page_furniture(lines);   // furniture[i]: line i is furniture
#pragma once

#include <vector>

#include "common/cue_migration/document_model.hpp"

namespace wrenfold {

std::vector<bool> page_furniture(const std::vector<ExtractedLine>& lines);

}  // namespace wrenfold
