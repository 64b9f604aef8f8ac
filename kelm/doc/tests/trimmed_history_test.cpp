// A document loaded from a shallow snapshot keeps its history only from the root on: it still
// takes remote changes and moves between the versions it holds, and ends where a document with
// the whole history ends.
#include <gtest/gtest.h>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/doc/tests/random_edits.hpp"
#include "kelm/json/value_json.hpp"
#include "kelm/oplog/changes_between.hpp"

namespace kelm {
namespace {

using testing::add_cue;
using testing::loaded;
using testing::fill_show;
using testing::pick;
using testing::random_edit;
using testing::Rng;
using testing::sync_from;
using testing::write_notes;

std::string json_of(const KelmDoc& doc) { return to_json_text(*doc.get_deep_value()); }

// Deep values compare as values (a map's keys in any order); the message shows both.
void expect_same_value(const KelmDoc& a, const KelmDoc& b, const std::string& where) {
  EXPECT_EQ(*a.get_deep_value(), *b.get_deep_value()) << where << "\n" << json_of(a) << "\n" << json_of(b);
}

// Checks out every version in turn on both documents and compares what they show.
void expect_same_versions(KelmDoc& trimmed, KelmDoc& full, const std::vector<Frontiers>& versions) {
  for (const Frontiers& v : versions) {
    auto moved = trimmed.checkout(v);
    ASSERT_TRUE(moved.ok()) << debug_string(v) << ": " << moved.error().to_string();
    ASSERT_TRUE(full.checkout(v).ok());
    expect_same_value(trimmed, full, "at " + debug_string(v));
  }
  ASSERT_TRUE(trimmed.checkout_to_latest().ok());
  ASSERT_TRUE(full.checkout_to_latest().ok());
  EXPECT_FALSE(trimmed.is_detached());
}

// Two peers edit, meet, and one edits once more so that the version a shallow export starts at
// is one op; then the two, a document with the whole history and one trimmed to that root edit
// at random and exchange updates in random pairs. The trimmed document checks out the versions
// it saw, forward and back, and shows what the full one shows at each; all four converge.
TEST(TrimmedHistory, TakesRemoteChangesAndChecksOutLikeAWholeHistory) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Rng rng(seed);
    KelmDoc a(1), b(2);
    for (int round = 0; round < 8; ++round) {
      ASSERT_TRUE(random_edit(a, rng).ok());
      ASSERT_TRUE(random_edit(b, rng).ok());
      if (pick(rng, 2) == 0) ASSERT_TRUE(sync_from(a, b).ok());
    }
    ASSERT_TRUE(sync_from(a, b).ok());
    // A random edit may change nothing; this one is an op for sure.
    ASSERT_TRUE(a.edit([&](Transaction& t) { return a.get_counter("counter").increment(&t, 1); }).ok());
    const Frontiers root = a.oplog_frontiers();
    ASSERT_EQ(root.len(), 1u);
    ASSERT_TRUE(sync_from(b, a).ok());

    std::vector<std::unique_ptr<KelmDoc>> docs;
    docs.push_back(std::make_unique<KelmDoc>(std::move(a)));
    docs.push_back(std::make_unique<KelmDoc>(std::move(b)));
    docs.push_back(std::make_unique<KelmDoc>(loaded(3, *docs[0]->export_blob(ExportShallowSnapshot{root}))));
    docs.push_back(std::make_unique<KelmDoc>(loaded(4, *docs[0]->export_blob(ExportSnapshot{}))));
    KelmDoc& trimmed = *docs[2];
    KelmDoc& full = *docs[3];
    ASSERT_EQ(trimmed.checkout(Frontiers()).error().kind(), KelmErrorKind::SwitchToVersionBeforeShallowRoot);

    std::vector<Frontiers> seen{root};
    for (int round = 0; round < 12; ++round) {
      for (auto& doc : docs) ASSERT_TRUE(random_edit(*doc, rng).ok());
      for (int n = 0; n < 2; ++n) {
        KelmDoc& to = *docs[pick(rng, docs.size())];
        KelmDoc& from = *docs[pick(rng, docs.size())];
        if (&to == &from) continue;
        auto synced = sync_from(to, from);
        ASSERT_TRUE(synced.ok()) << synced.error().to_string();
      }
      seen.push_back(trimmed.oplog_frontiers());
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (auto& to : docs) {
        for (auto& from : docs) {
          if (to != from) ASSERT_TRUE(sync_from(*to, *from).ok());
        }
      }
    }
    for (auto& doc : docs) {
      EXPECT_EQ(doc->oplog_vv(), full.oplog_vv());
      expect_same_value(*doc, full, "converged");
    }
    // Back to the root and forward again, then in a shuffled order.
    expect_same_versions(trimmed, full, seen);
    std::shuffle(seen.begin(), seen.end(), rng);
    expect_same_versions(trimmed, full, seen);

    // A snapshot at a version carries the whole history up to it, which the trimmed document
    // lacks: it is refused, at an older version and at the latest, and the document stays where
    // it stood.
    const Frontiers& mid = seen[pick(rng, seen.size())];
    ASSERT_TRUE(trimmed.checkout(mid).ok());
    for (const Frontiers& at : {mid, trimmed.oplog_frontiers()}) {
      auto refused = trimmed.export_blob(ExportSnapshotAt{at});
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.error().kind(), KelmEncodeErrorKind::InternalError);
      EXPECT_EQ(refused.error().to_string(), "Export failed: Not implemented: fork_at on shallow docs");
      EXPECT_EQ(trimmed.state_frontiers(), mid);
      EXPECT_EQ(trimmed.is_detached(), !(mid == trimmed.oplog_frontiers()));
    }
    ASSERT_TRUE(trimmed.checkout_to_latest().ok());
    EXPECT_FALSE(trimmed.export_blob(ExportSnapshotAt{mid}).ok());
    EXPECT_FALSE(trimmed.is_detached());
  }
}

// The cases by hand: text typed before the root and deleted after it comes back when the
// document moves to an older version, a cue set before the root shows its old label again, and
// a remote edit concurrent with a local one merges as in the full history.
// A trimmed document asked for everything exports everything it holds: the history from its
// root on, which a peer holding the root's past takes whole.
TEST(TrimmedHistory, AnUpdatesExportFromNothingStartsAtTheRoot) {
  KelmDoc a(1);
  fill_show(a);
  KelmDoc peer = loaded(2, *a.export_blob(ExportSnapshot{}));
  KelmDoc trimmed = loaded(3, *a.export_blob(ExportShallowSnapshot{a.oplog_frontiers()}));
  ASSERT_TRUE(add_cue(trimmed, "LX 9").ok());
  for (const ExportMode& mode : {ExportMode(ExportUpdates{VersionVector()}), ExportMode(ExportUpdates{peer.oplog_vv()})}) {
    auto blob = trimmed.export_blob(mode);
    ASSERT_TRUE(blob.ok()) << blob.error().to_string();
    KelmDoc copy = loaded(4, *peer.export_blob(ExportSnapshot{}));
    auto status = copy.import(*blob);
    ASSERT_TRUE(status.ok()) << status.error().to_string();
    EXPECT_TRUE(status->pending.empty());
    expect_same_value(copy, trimmed, "after the export");
  }
  auto updates = trimmed.export_updates(VersionVector());
  ASSERT_TRUE(updates.ok()) << updates.error().to_string();
}

// The refusal of a snapshot at a version comes before the open-transaction check; a trimmed
// history whose root table went missing is named as the engine's own fault.
TEST(TrimmedHistory, ASnapshotAtAVersionIsRefusedInItsOrder) {
  KelmDoc a(1);
  fill_show(a);
  KelmDoc trimmed = loaded(2, *a.export_blob(ExportShallowSnapshot{a.oplog_frontiers()}));
  const Frontiers latest = trimmed.oplog_frontiers();
  {
    auto txn = Transaction::start(trimmed.core());
    ASSERT_TRUE(txn.ok());
    ASSERT_TRUE(trimmed.get_text("notes").insert(&*txn, 0, "x").ok());
    auto refused = trimmed.export_blob(ExportSnapshotAt{latest});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "Not implemented: fork_at on shallow docs");
    txn->commit();
  }
  {
    std::lock_guard lock(trimmed.core()->state_lock());
    trimmed.core()->set_shallow_root_table_locked(std::nullopt);
  }
  auto refused = trimmed.export_blob(ExportSnapshotAt{latest});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmEncodeErrorKind::InternalError);
  const std::string expected = "encode_snapshot_at: shallow oplog is missing shallow root frontiers at ";
  EXPECT_EQ(refused.error().text().substr(0, expected.size()), expected) << refused.error().text();
  EXPECT_NE(refused.error().text().find("kelm_doc.cpp:"), std::string::npos) << refused.error().text();
}

TEST(TrimmedHistory, ContentFromBeforeTheRootReturnsOnCheckout) {
  KelmDoc a(1);
  fill_show(a);
  const Frontiers root = a.oplog_frontiers();
  const KelmValue at_root = *a.get_deep_value();
  KelmDoc trimmed = loaded(2, *a.export_blob(ExportShallowSnapshot{root}));
  KelmDoc remote = loaded(3, *a.export_blob(ExportSnapshot{}));

  ASSERT_TRUE(trimmed.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                        WF_TRY_VOID(trimmed.get_text("notes").delete_range(&t, 0, 6));
                        WF_TRY_VOID(trimmed.get_list("cues").delete_range(&t, 0, 1));
                        return trimmed.get_map("settings").insert(&t, "preWait", KelmValue(2.0));
                      }).ok());
  ASSERT_TRUE(write_notes(remote, "Remote: ").ok());
  ASSERT_TRUE(add_cue(remote, "SQ 3").ok());
  ASSERT_TRUE(a.import(*trimmed.export_updates(a.oplog_vv())).ok());
  ASSERT_TRUE(a.import(*remote.export_updates(a.oplog_vv())).ok());
  auto imported = trimmed.import(*remote.export_updates(trimmed.oplog_vv()));
  ASSERT_TRUE(imported.ok()) << imported.error().to_string();
  expect_same_value(trimmed, a, "merged");

  ASSERT_TRUE(trimmed.checkout(root).ok());
  EXPECT_EQ(*trimmed.get_deep_value(), at_root) << json_of(trimmed);
  EXPECT_TRUE(trimmed.is_detached());
  ASSERT_TRUE(trimmed.checkout_to_latest().ok());
  expect_same_value(trimmed, a, "merged");
}


// A change made beside the root stays in the trimmed history (it was there when the snapshot
// was taken). Every walk still starts at the root, never below it; a remote change on top of that
// change alone would have to be placed among units deleted before the root, and is refused as a
// change on the trimmed past, leaving the document as it was; changes on its own head apply.
TEST(TrimmedHistory, AKeptChangeBesideTheRootIsWalkedFromTheRoot) {
  KelmDoc a(1), b(2);
  fill_show(a);
  ASSERT_TRUE(sync_from(b, a).ok());
  ASSERT_TRUE(b.edit([&](Transaction& t) { return b.get_text("notes").insert(&t, 6, "[b]"); }).ok());
  ASSERT_TRUE(a.edit([&](Transaction& t) { return a.get_text("notes").insert(&t, 0, "Root: "); }).ok());
  const Frontiers root = a.oplog_frontiers();
  ASSERT_TRUE(sync_from(a, b).ok());
  ASSERT_EQ(a.oplog_frontiers().len(), 2u);
  KelmDoc trimmed = loaded(3, *a.export_blob(ExportShallowSnapshot{root}));
  expect_same_value(trimmed, a, "loaded");
  ASSERT_TRUE(write_notes(trimmed, "T: ").ok());
  ASSERT_TRUE(sync_from(a, trimmed).ok());

  {
    std::lock_guard lock(trimmed.core()->state_lock());
    const OpLog& log = trimmed.core()->oplog_locked();
    const VersionVector root_vv = *log.dag().frontiers_to_vv(root);
    const Frontiers b_head = b.oplog_frontiers();
    const Frontiers pairs[][2] = {{root, log.frontiers()}, {log.frontiers(), root}, {b_head, root}, {root, b_head}};
    for (const auto& [from, to] : pairs) {
      SCOPED_TRACE(debug_string(from) + " -> " + debug_string(to));
      auto between = oplog_changes_between(log, *log.dag().frontiers_to_vv(from), from,
                                           *log.dag().frontiers_to_vv(to), to, std::nullopt);
      ASSERT_TRUE(between.ok()) << between.error().to_string();
      const auto order = between->start_vv.partial_cmp(root_vv);
      EXPECT_TRUE(order && *order != VersionOrder::Less) << debug_string(between->start_vv);
      while (auto item = between->iter.next()) ASSERT_TRUE(item->ok()) << item->error().to_string();
    }
  }

  // The version of b's change alone lacks the root: the document cannot show it.
  const KelmValue shown = *trimmed.get_deep_value();
  EXPECT_EQ(trimmed.checkout(b.oplog_frontiers()).error().kind(), KelmErrorKind::SwitchToVersionBeforeShallowRoot);
  EXPECT_EQ(*trimmed.get_deep_value(), shown);
  EXPECT_FALSE(trimmed.is_detached());

  // b goes on from its own change, which lacks the root.
  ASSERT_TRUE(b.edit([&](Transaction& t) { return b.get_text("notes").insert(&t, 2, "(b)"); }).ok());
  const KelmValue before = *trimmed.get_deep_value();
  const VersionVector vv = trimmed.oplog_vv();
  auto refused = trimmed.import(*b.export_updates(trimmed.oplog_vv()));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::ImportUpdatesThatDependsOnOutdatedVersion);
  EXPECT_EQ(*trimmed.get_deep_value(), before);
  EXPECT_EQ(trimmed.oplog_vv(), vv);
  // A peer on the trimmed document's own head still merges.
  KelmDoc later = loaded(4, *trimmed.export_blob(ExportSnapshot{}));
  ASSERT_TRUE(add_cue(later, "on the trimmed head").ok());
  ASSERT_TRUE(write_notes(later, "L: ").ok());
  ASSERT_TRUE(write_notes(trimmed, "T2: ").ok());
  auto applied = trimmed.import(*later.export_updates(trimmed.oplog_vv()));
  ASSERT_TRUE(applied.ok()) << applied.error().to_string();
  ASSERT_TRUE(a.import(*trimmed.export_updates(a.oplog_vv())).ok());
  ASSERT_TRUE(a.checkout(trimmed.oplog_frontiers()).ok());
  expect_same_value(trimmed, a, "merged with the later peer");
}
}  // namespace
}  // namespace kelm
