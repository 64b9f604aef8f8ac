// Random three-peer histories over every container kind: the document's checkout calculator,
// moving one state from version to version with the trackers it keeps, gives the batches that
// calc_document_diff gives for each move (texts and lists in their normal form), and the state
// it moves shows each version.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "../diff_compare.hpp"
#include "random_history.hpp"

namespace kelm {
namespace {

RC_GTEST_PROP(DiffCalculatorProperties, KeptTrackersGiveTheBatchesOfAFreshCalculation, ()) {
  auto h = test::random_history(false);
  test::check_persistent_moves(*h, [](const DocumentDiff& d) { return test::canonical(d); }, false);
}

}  // namespace
}  // namespace kelm
