// Three peers edit a text, a list and a map and take each other's changes at random, each
// through its own Persistent calculator's imports, as a document does. Where the containers an
// import changes all keep their trackers, the import walks only the changes beyond what those
// trackers hold: every import's batch reads as calc_document_diff's from the same versions, and
// once all have everything the peers show the same value.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <memory>

#include "../diff_compare.hpp"
#include "random_edits.hpp"

namespace kelm::kept_import_properties_test {
namespace {

using test::Step;

struct ImportingPeer : test::DiffPeer {
  std::unique_ptr<DiffCalculator> kept = std::make_unique<DiffCalculator>(RetainMode::Persistent);

  explicit ImportingPeer(PeerID peer) : DiffPeer(peer) {}

  base::Result<void, KelmError> take_from(ImportingPeer& other) {
    std::vector<Change> changes = other.all_changes();
    std::lock_guard lock(doc->state_lock());
    OpLog& log = doc->oplog_locked();
    const VersionVector old_vv = log.vv();
    const Frontiers old_f = log.frontiers();
    WF_TRY(ImportStatus status, log.import_changes(std::move(changes)));
    (void)status;
    WF_TRY(DocumentDiff reference, calc_document_diff(log, old_vv, old_f, log.vv(), log.frontiers()));
    WF_TRY(CalculatedDiff calculated,
           kept->calculate_import(log, old_vv, old_f, log.vv(), log.frontiers(), nullptr, &doc->arena()));
    RC_LOG() << debug_string(old_vv) << " -> " << debug_string(log.vv()) << "\n"
             << test::canonical(reference) << "vs\n" << test::canonical(calculated.batch);
    RC_ASSERT(test::canonical(reference) == test::canonical(calculated.batch));
    return doc->doc_state_locked().apply_diff(std::move(calculated.batch));
  }
};

// Mostly text edits and exchanges, so that most imports change the text alone; now and then a
// list or map edit, so that some change the list alone or more than one container.
rc::Gen<std::vector<Step>> text_heavy_steps() {
  using namespace test;
  return rc::gen::container<std::vector<Step>>(
      *rc::gen::inRange(10, 60),
      rc::gen::build<Step>(rc::gen::set(&Step::peer, uniform_in_range(0, 3)),
                           rc::gen::set(&Step::action,
                                        rc::gen::element<int>(kTextInsert, kTextInsert, kTextInsert, kTextDelete,
                                                              kTextMark, kSync, kSync, kSync, kListInsert,
                                                              kListDelete, kMapSet)),
                           rc::gen::set(&Step::a, uniform_in_range(0, 100)),
                           rc::gen::set(&Step::b, uniform_in_range(0, 100))));
}

RC_GTEST_PROP(KeptImportProperties, ImportsOnKeptTrackersGiveTheReferenceBatches, ()) {
  const std::vector<Step> steps = *text_heavy_steps();
  std::vector<ImportingPeer> peers;
  for (PeerID id : {1, 2, 3}) peers.emplace_back(id);
  for (const Step& s : steps) RC_ASSERT(test::run(peers, s).ok());
  for (std::size_t i = 0; i < peers.size(); ++i) {
    for (std::size_t j = 0; j < peers.size(); ++j) {
      if (i != j) RC_ASSERT(peers[i].take_from(peers[j]).ok());
    }
  }
  for (std::size_t i = 1; i < peers.size(); ++i) RC_ASSERT(peers[i].take_from(peers[0]).ok());
  for (ImportingPeer& p : peers) RC_ASSERT(p.deep_value() == peers[0].deep_value());
}

}  // namespace
}  // namespace kelm::kept_import_properties_test
