/*
 * Checks that decode_blob_meta reports the kind, version range, starting frontiers, change count
 * and timestamps of an exported blob, and that it rejects a damaged blob with the same error as an
 * import. Both tests build their blobs from the two documents of one fixture, whose captured
 * version and frontiers of peer 1 serve as the cut point. Expected values follow from the
 * fixture's four commits.
 */
#include "kelm/doc/blob_meta.hpp"

#include <gtest/gtest.h>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/encoding/blob_header.hpp"

namespace kelm {
namespace {

// Peer 1 writes three changes (at 100, 200 and 300 s); peer 2 takes them and adds one at 400 s.
struct TwoPeers {
  KelmDoc a{1}, b{2};
  VersionVector a_vv;
  Frontiers a_frontiers;
  TwoPeers() {
    TextHandler notes = a.get_text("notes");
    for (std::int64_t at : {100, 200, 300}) {
      EXPECT_TRUE(notes.insert(nullptr, notes.len_unicode(), "ab").ok());
      a.commit(CommitOptions{.timestamp = at, .commit_msg = "step " + std::to_string(at)});
    }
    // Each of the three inserts adds two characters, so this holds peer 1 at 6, and the frontiers
    // name its op 5. Taken before peer 2 writes anything, they mark the split between the two
    // histories.
    a_vv = a.oplog_vv();
    a_frontiers = a.oplog_frontiers();
    EXPECT_TRUE(b.import(*a.export_blob(ExportSnapshot{})).ok());
    EXPECT_TRUE(b.get_map("settings").insert(nullptr, "fps", KelmValue(std::int64_t{25})).ok());
    b.commit(CommitOptions{.timestamp = 400});
  }
};

TEST(BlobMeta, UpdatesSnapshotsAndShallowSnapshotsTellTheirVersionsCountsAndTimes) {
  TwoPeers h;
  const Bytes updates = *h.b.export_blob(ExportUpdates{h.a_vv});
  auto meta = decode_blob_meta(updates);
  ASSERT_TRUE(meta.ok()) << meta.error().to_string();
  EXPECT_EQ(blob_kind_name(meta->kind), "updates");
  // Peer 1's ops are all in a_vv, so the range names peer 2 alone, whose single map insert is
  // counter 0: from 0 up to but not including 1.
  EXPECT_EQ(meta->partial_start_vv, (VersionVector{{2, 0}}));
  EXPECT_EQ(meta->partial_end_vv, (VersionVector{{2, 1}}));
  EXPECT_EQ(meta->start_frontiers, h.a_frontiers);
  EXPECT_EQ(meta->change_count, 1u);
  EXPECT_EQ(meta->start_timestamp, 400);
  EXPECT_EQ(meta->end_timestamp, 400);

  meta = decode_blob_meta(*h.b.export_blob(ExportSnapshot{}));
  ASSERT_TRUE(meta.ok()) << meta.error().to_string();
  EXPECT_EQ(blob_kind_name(meta->kind), "snapshot");
  EXPECT_EQ(meta->partial_start_vv, (VersionVector{{1, 0}, {2, 0}}));
  EXPECT_EQ(meta->partial_end_vv, h.b.oplog_vv());
  EXPECT_TRUE(meta->start_frontiers.is_empty());
  EXPECT_EQ(meta->change_count, 4u);
  EXPECT_EQ(meta->start_timestamp, 100);
  EXPECT_EQ(meta->end_timestamp, 400);

  // The whole history as updates starts from nothing too.
  meta = decode_blob_meta(*h.b.export_blob(ExportUpdates{VersionVector()}));
  ASSERT_TRUE(meta.ok());
  EXPECT_TRUE(meta->start_frontiers.is_empty());
  EXPECT_EQ(meta->change_count, 4u);

  // A history trimmed at peer 1's last change starts there.
  meta = decode_blob_meta(*h.b.export_blob(ExportShallowSnapshot{h.a_frontiers}));
  ASSERT_TRUE(meta.ok()) << meta.error().to_string();
  EXPECT_EQ(blob_kind_name(meta->kind), "shallow-snapshot");
  EXPECT_EQ(meta->start_frontiers, h.a_frontiers);
  EXPECT_EQ(meta->partial_end_vv, h.b.oplog_vv());
  EXPECT_EQ(meta->end_timestamp, 400);
}

TEST(BlobMeta, RefusesWhatTheImportRefusesWithItsError) {
  TwoPeers h;
  const Bytes good = *h.b.export_blob(ExportUpdates{h.a_vv});
  Bytes flipped = good;
  flipped.back() ^= 0x40;
  Bytes outdated = good;
  outdated[20] = 0;
  outdated[21] = 1;
  // The checksum is computed again so that the refusal concerns the altered bytes rather than a
  // checksum mismatch; flipped keeps its old one.
  testing::fix_blob_checksum(outdated);
  Bytes corrupt_body = good;
  corrupt_body[kBlobHeaderSize] = 0x7f;  // the first block's length, far past the body
  testing::fix_blob_checksum(corrupt_body);
  for (const Bytes& bad : {flipped, outdated, corrupt_body, Bytes(good.begin(), good.begin() + 10), Bytes{}}) {
    // A new document for each blob, so no earlier import can affect the outcome.
    KelmDoc fresh(3);
    auto imported = fresh.import(bad);
    auto meta = decode_blob_meta(bad);
    ASSERT_FALSE(imported.ok());
    ASSERT_FALSE(meta.ok());
    EXPECT_EQ(meta.error().to_string(), imported.error().to_string());
  }
}

}  // namespace
}  // namespace kelm
