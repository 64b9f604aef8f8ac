// Random three-peer histories over every container kind (a map also losing keys), compared with
// calc_document_diff: a fresh Once calculator gives its batch exactly, between any two versions
// any peer was at and forward from one to a later one, and so does a text tracker rebuilt from
// the text's first op; the document's Persistent calculator, moving back and forth with the
// calculators it keeps, gives it too (texts and lists in their normal form).
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "../diff_exact.hpp"
#include "random_history.hpp"
#include "base/testing/uniform_draws.hpp"

using base::testing::uniform_in_range;

namespace kelm::calculator_table_properties_test {
namespace {

using test::DiffPeer;
using test::Version;

RC_GTEST_PROP(CalculatorTableProperties, OnceGivesTheReferenceBatchExactly, ()) {
  auto h = test::random_history(true);
  DiffPeer& p = h->peers[0];
  const std::size_t n = h->versions.size();
  for (int round = 0; round < 6; ++round) {
    const Version& from = h->versions[*uniform_in_range<std::size_t>(0, n)];
    // Every other round goes forward, from a version to one that holds it (often one chain:
    // Linear mode).
    std::vector<const Version*> later;
    for (const Version& v : h->versions) {
      auto order = from.vv.partial_cmp(v.vv);
      if (round % 2 == 1 && order && *order != VersionOrder::Greater) later.push_back(&v);
    }
    const Version& to = later.empty() ? h->versions[*uniform_in_range<std::size_t>(0, n)]
                                      : *later[*uniform_in_range<std::size_t>(0, later.size())];
    std::lock_guard lock(p.doc->state_lock());
    const OpLog& log = p.doc->oplog_locked();
    auto reference = calc_document_diff(log, from.vv, from.f, to.vv, to.f);
    DiffCalculator once(RetainMode::Once);
    auto calculated = once.calculate(log, from.vv, from.f, to.vv, to.f, nullptr, &p.doc->arena());
    RC_ASSERT(reference.ok());
    RC_ASSERT(calculated.ok());
    RC_LOG() << debug_string(from.vv) << " -> " << debug_string(to.vv) << "\n"
             << test::exact(*reference) << "vs\n" << test::exact(calculated->batch);
    RC_ASSERT(test::exact(*reference) == test::exact(calculated->batch));
    // The text's tracker rebuilt from its first op gives the same text diff.
    VersionVector both = from.vv;
    both.merge(to.vv);
    const ContainerIdx text = p.text.attached().idx;
    auto rebuilt = rebuild_text_tracker(log, text, both, nullptr);
    RC_ASSERT(rebuilt.ok());
    std::optional<ChunkDelta> text_diff = rebuilt->diff(from.vv, to.vv, SequenceWalk::AllSpans);
    RC_ASSERT(text_diff.has_value());
    std::string expected;
    for (const ContainerDiff& d : reference->diffs) {
      if (d.idx == text) expected = test::exact(std::get<ChunkDelta>(d.diff));
    }
    RC_ASSERT(test::exact(*text_diff) == expected);
  }
}

RC_GTEST_PROP(CalculatorTableProperties, PersistentGivesTheReferenceBatchMoveAfterMove, ()) {
  auto h = test::random_history(true);
  test::check_persistent_moves(*h, [](const DocumentDiff& d) { return test::normal_else_exact(d); }, true);
}

}  // namespace
}  // namespace kelm::calculator_table_properties_test
