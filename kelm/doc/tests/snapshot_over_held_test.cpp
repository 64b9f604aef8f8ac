// A snapshot imported into a document that holds nothing but changes waiting for their
// dependencies: the snapshot loads as it stands, full or shallow, and the waiting changes are
// imported on top of it; a refused snapshot leaves the document as it was: the changes still
// waiting, the roots named before still there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/json/value_json.hpp"

namespace kelm::snapshot_over_held_test {
namespace {

base::Result<void, KelmError> append(KelmDoc& doc, const std::string& text) {
  TextHandler notes = doc.get_text("notes");
  return doc.edit([&](Transaction& t) { return notes.insert(&t, notes.len_unicode(), text); });
}

// Peer 1 writes "Act one" and a cue; `snapshot` is taken there (whole or from that version on),
// then peer 1 goes on, and `next` carries only what came after the snapshot.
struct History {
  KelmDoc doc{1};
  Frontiers at_snapshot;
  Bytes snapshot;
  Bytes next;

  explicit History(bool shallow) {
    EXPECT_TRUE(append(doc, "Act one").ok());
    EXPECT_TRUE(testing::add_cue(doc, "LX 1").ok());
    EXPECT_TRUE(append(doc, ", scene two").ok());
    at_snapshot = doc.oplog_frontiers();
    const VersionVector vv = doc.oplog_vv();
    auto blob = shallow ? doc.export_blob(ExportShallowSnapshot{at_snapshot}) : doc.export_blob(ExportSnapshot{});
    EXPECT_TRUE(blob.ok());
    if (blob.ok()) snapshot = *blob;
    EXPECT_TRUE(append(doc, ": the garden").ok());
    EXPECT_TRUE(testing::add_cue(doc, "SQ 2").ok());
    auto updates = doc.export_updates(vv);
    EXPECT_TRUE(updates.ok());
    if (updates.ok()) next = *updates;
  }
};

// A change of peer 3 that waits for one of its own that nobody sends.
Bytes orphan_of_peer_3() {
  KelmDoc c(3);
  EXPECT_TRUE(append(c, "lost").ok());
  const VersionVector vv = c.oplog_vv();
  EXPECT_TRUE(append(c, " again").ok());
  auto blob = c.export_updates(vv);
  EXPECT_TRUE(blob.ok());
  return blob.ok() ? *blob : Bytes();
}

TEST(SnapshotOverHeldChanges, TheSnapshotLoadsFirstAndTheWaitingChangesLandOnIt) {
  for (bool shallow : {false, true}) {
    SCOPED_TRACE(shallow ? "shallow snapshot" : "whole snapshot");
    History h(shallow);
    KelmDoc b(2);
    auto held = b.import(h.next);
    ASSERT_TRUE(held.ok()) << held.error().to_string();
    ASSERT_FALSE(held->pending.empty());
    ASSERT_TRUE(b.import(orphan_of_peer_3()).ok());
    std::vector<DocEvent> heard;
    b.subscribe([&](const DocEvent& e) { heard.push_back(e); });

    auto imported = b.import(h.snapshot);
    ASSERT_TRUE(imported.ok()) << imported.error().to_string();
    EXPECT_EQ(to_json_text(*b.get_deep_value()), to_json_text(*h.doc.get_deep_value()));
    EXPECT_EQ(b.oplog_frontiers(), h.doc.oplog_frontiers());
    EXPECT_EQ(b.state_frontiers(), h.doc.oplog_frontiers());
    // Everything peer 1 wrote is new here; peer 3's change still waits, alone.
    const CounterRanges whole{{1, {0, h.doc.oplog_vv().get_or_zero(1)}}};
    EXPECT_EQ(imported->applied, whole);
    EXPECT_EQ(imported->pending, (CounterRanges{{3, {4, 10}}}));
    // The snapshot's state is heard first, then the waiting changes as a step from it.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].to, h.at_snapshot);
    EXPECT_EQ(heard[1].from, h.at_snapshot);
    EXPECT_EQ(heard[1].to, h.doc.oplog_frontiers());
    EXPECT_FALSE(b.is_detached());
  }
}

// A waiting change that builds on ops before the shallow snapshot's root can never apply: the
// snapshot loads all the same, and the import reports the dropped change.
TEST(SnapshotOverHeldChanges, AChangeOnTrimmedHistoryIsDroppedAndTheSnapshotStays) {
  KelmDoc a(1);
  ASSERT_TRUE(append(a, "Act one").ok());
  KelmDoc c(3);
  ASSERT_TRUE(c.import(*a.export_updates({})).ok());
  const VersionVector before_c = c.oplog_vv();
  ASSERT_TRUE(append(c, " (cut)").ok());
  const Bytes from_c = *c.export_updates(before_c);
  ASSERT_TRUE(append(a, ", scene two").ok());
  const Bytes shallow = *a.export_blob(ExportShallowSnapshot{a.oplog_frontiers()});

  KelmDoc b(2);
  ASSERT_TRUE(b.import(*a.export_updates(VersionVector{{1, 7}})).ok());
  ASSERT_TRUE(b.import(from_c).ok());
  auto imported = b.import(shallow);
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.error().kind(), KelmErrorKind::ImportUpdatesThatDependsOnOutdatedVersion);
  EXPECT_EQ(to_json_text(*b.get_deep_value()), to_json_text(*a.get_deep_value()));
  EXPECT_EQ(b.oplog_frontiers(), a.oplog_frontiers());
}

TEST(SnapshotOverHeldChanges, ARefusedSnapshotLeavesTheChangesWaiting) {
  History h(false);
  KelmDoc b(2);
  ASSERT_TRUE(b.import(h.next).ok());
  Bytes broken = h.snapshot;
  broken.resize(broken.size() - 7);
  testing::fix_blob_checksum(broken);
  EXPECT_FALSE(b.import(broken).ok());
  EXPECT_TRUE(b.oplog_vv().empty());
  // The repaired snapshot finds them still waiting.
  ASSERT_TRUE(b.import(h.snapshot).ok());
  EXPECT_EQ(*b.get_deep_value(), *h.doc.get_deep_value());
}

// Roots a window looked up before the load hold a state again after a snapshot refused at any
// point of its load, and the repaired snapshot then loads as into a new document.
TEST(SnapshotOverHeldChanges, ARefusedSnapshotKeepsTheRootsNamedBefore) {
  KelmDoc a(1);
  testing::fill_every_kind(a);
  const Bytes snapshot = *a.export_blob(ExportSnapshot{});
  int refused = 0;
  for (std::size_t at : {std::size_t(30), snapshot.size() / 2, snapshot.size() - 20}) {
    SCOPED_TRACE(at);
    KelmDoc b(2);
    (void)b.get_map("m");
    Bytes broken = snapshot;
    broken[at] ^= 0x5a;
    testing::fix_blob_checksum(broken);
    if (b.import(broken).ok()) continue;
    ++refused;
    EXPECT_EQ(to_json_text(*b.get_deep_value()), "{\"m\":{}}");
    auto again = b.import(snapshot);
    ASSERT_TRUE(again.ok()) << again.error().to_string();
    KelmMap expected = a.get_deep_value()->as_map();
    expected.emplace("m", KelmValue::map(KelmMap{}));
    EXPECT_EQ(*b.get_deep_value(), KelmValue::map(expected));
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace kelm::snapshot_over_held_test
