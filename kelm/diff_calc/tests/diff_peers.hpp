// Peers of one document for diff tests: each edits its own document through the handlers and
// takes the others' changes the way an import does (changes into the op log, then the diff from
// its old version to the new one applied to its state).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "kelm/diff_calc/diff_calculator.hpp"
#include "kelm/diff_calc/document_diff.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/oplog/changes_between.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm::test {

// The roots every peer of these tests edits, registered in the same order on every peer so that
// their indexes agree.
struct RootHandlers {
  DocCoreRef doc;
  TextHandler text;
  MapHandler meta;
  ListHandler cues;
  CounterHandler count;
  MovableListHandler order;
  TreeHandler outline;

  explicit RootHandlers(DocCoreRef core)
      : doc(std::move(core)),
        text(*handler_for(doc, ContainerID::root("text", ContainerType::text())).get_if<TextHandler>()),
        meta(*handler_for(doc, ContainerID::root("meta", ContainerType::map())).get_if<MapHandler>()),
        cues(*handler_for(doc, ContainerID::root("cues", ContainerType::list())).get_if<ListHandler>()),
        count(*handler_for(doc, ContainerID::root("count", ContainerType::counter())).get_if<CounterHandler>()),
        order(*handler_for(doc, ContainerID::root("order", ContainerType::movable_list())).get_if<MovableListHandler>()),
        outline(*handler_for(doc, ContainerID::root("outline", ContainerType::tree())).get_if<TreeHandler>()) {}
};

struct DiffPeer : RootHandlers {
  // Set: changes are taken with the document import's calculator, whose diffs carry the Import
  // or Linear mode the walk found; else with the checkout diff of the whole span.
  bool as_import = false;
  // The modes the container diffs taken were calculated in.
  std::set<DiffApplyMode> modes;

  explicit DiffPeer(PeerID peer) : RootHandlers(DocCore::create(peer)) {}

  std::vector<Change> all_changes() {
    std::lock_guard lock(doc->state_lock());
    const OpLog& log = doc->oplog_locked();
    std::vector<Change> out;
    auto between = oplog_changes_between(log, {}, {}, log.vv(), log.frontiers(), std::nullopt);
    if (!between) return out;
    while (auto item = between->iter.next()) {
      if (*item) out.push_back((**item).change.change());
    }
    return out;
  }

  // Imports the other's changes and moves the state forward by their diff.
  base::Result<void, KelmError> take_from(DiffPeer& other) {
    std::vector<Change> changes = other.all_changes();
    std::lock_guard lock(doc->state_lock());
    OpLog& log = doc->oplog_locked();
    VersionVector old_vv = log.vv();
    Frontiers old_f = log.frontiers();
    WF_TRY(ImportStatus status, log.import_changes(std::move(changes)));
    (void)status;
    DocumentDiff diff;
    if (as_import) {
      DiffCalculator calculator(RetainMode::Once);
      WF_TRY(CalculatedDiff calculated,
             calculator.calculate(log, old_vv, old_f, log.vv(), log.frontiers(), nullptr, &doc->arena()));
      diff = std::move(calculated.batch);
    } else {
      WF_TRY(DocumentDiff checkout, calc_document_diff(log, old_vv, old_f, log.vv(), log.frontiers()));
      diff = std::move(checkout);
    }
    for (const ContainerDiff& d : diff.diffs) modes.insert(d.mode);
    return doc->doc_state_locked().apply_diff(std::move(diff));
  }

  KelmValue deep_value() {
    std::lock_guard lock(doc->state_lock());
    auto v = doc->doc_state_locked().get_root_deep_value();
    return v ? *v : KelmValue::string("decode failure");
  }
};

struct Version {
  VersionVector vv;
  Frontiers f;
};
// Peer: anything with a `doc` (a DocCoreRef).
template <class Peer>
Version version_of(Peer& p) {
  std::lock_guard lock(p.doc->state_lock());
  return {p.doc->oplog_locked().vv(), p.doc->oplog_locked().frontiers()};
}

// A state built afresh on a peer's op log from nothing to a version.
template <class Peer>
base::Result<DocumentState, KelmError> state_at(Peer& peer, const VersionVector& vv, const Frontiers& f) {
  std::lock_guard lock(peer.doc->state_lock());
  DocumentState state(peer.doc->arena(), 99);
  WF_TRY(DocumentDiff diff, calc_document_diff(peer.doc->oplog_locked(), {}, {}, vv, f));
  WF_TRY_VOID(state.apply_diff(std::move(diff)));
  return state;
}

}  // namespace kelm::test
