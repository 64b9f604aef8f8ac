// The running headers, footers and page numbers of a script: the topmost or bottommost line of
// a page whose text (digits aside) stands at that edge of many pages. They are left out of the
// line alignment: they recur at every page break, so when a rewrite moves the breaks, pairing
// them ("3" and the header with "3" and the header) outweighs pairing the one or two lines of
// the play that moved across the break, and those lines would lose their cues.
//
//   auto furniture = page_furniture(lines);   // furniture[i]: line i is furniture
#pragma once

#include <vector>

#include "common/cue_migration/document_model.hpp"

namespace wrenfold {

std::vector<bool> page_furniture(const std::vector<ExtractedLine>& lines);

}  // namespace wrenfold
