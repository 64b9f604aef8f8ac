// A replica opened from a snapshot builds its causal graph block by block as walks reach it;
// concurrent updates then walk far back through it (the import's checks, the state's move), and
// a checkout walks from an older version. Each must give what a replica that took the same
// history as updates gives, and (under AddressSanitizer) touch no node the graph let go.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/doc/tests/random_edits.hpp"

namespace kelm::reload_then_concurrent_test {
namespace {

using testing::loaded;
using testing::sync_from;

base::Result<void, KelmError> type(KelmDoc& doc, const std::string& text) {
  return doc.edit([&](Transaction& t) {
    TextHandler notes = doc.get_text("notes");
    return notes.insert(&t, notes.len_unicode() / 2, text);
  });
}

// The three peers of the report: p2 edits, p1 takes it; both edit concurrently and p1 takes
// p2's; p0 takes p1's whole history and reloads from its own snapshot; p2 and p0 edit
// concurrently again; then p0 takes p2's update.
TEST(ReloadThenConcurrent, AReloadedReplicaTakesAConcurrentUpdate) {
  KelmDoc p0(100), p1(101), p2(102);
  ASSERT_TRUE(type(p2, "standby ").ok());
  ASSERT_TRUE(sync_from(p1, p2).ok());
  ASSERT_TRUE(type(p1, "LX 1 go ").ok());
  ASSERT_TRUE(type(p2, "SQ 2 go ").ok());
  ASSERT_TRUE(sync_from(p1, p2).ok());
  ASSERT_TRUE(sync_from(p0, p1).ok());
  KelmDoc reloaded = loaded(100, *p0.export_blob(ExportSnapshot{}));
  ASSERT_TRUE(type(p2, "fly out ").ok());
  ASSERT_TRUE(type(reloaded, "house open ").ok());
  ASSERT_TRUE(type(p0, "house open ").ok());  // the same edit on the replica that never reloaded
  const Frontiers before = reloaded.oplog_frontiers();
  for (KelmDoc* doc : {&reloaded, &p0}) ASSERT_TRUE(sync_from(*doc, p2).ok());
  EXPECT_EQ(*reloaded.get_deep_value(), *p0.get_deep_value());
  EXPECT_EQ(reloaded.oplog_vv(), p0.oplog_vv());
  // And back to the version before p2's update, and to the latest again.
  for (KelmDoc* doc : {&reloaded, &p0}) ASSERT_TRUE(doc->checkout(before).ok());
  EXPECT_EQ(*reloaded.get_deep_value(), *p0.get_deep_value());
  for (KelmDoc* doc : {&reloaded, &p0}) ASSERT_TRUE(doc->checkout_to_latest().ok());
  EXPECT_EQ(*reloaded.get_deep_value(), *p0.get_deep_value());
}

// Four authors write 1,800 edits, taking each other's at random; a document opened from the
// snapshot first checks out an older version, where every author's work had forked.
TEST(ReloadThenConcurrent, AFirstCheckoutOfADocumentOpenedFromAFourAuthorSnapshot) {
  std::vector<KelmDoc> authors;
  for (PeerID p = 1; p <= 4; ++p) authors.emplace_back(p);
  testing::Rng rng(88);
  std::vector<Frontiers> versions;
  for (int i = 0; i < 1800; ++i) {
    KelmDoc& author = authors[testing::pick(rng, 4)];
    if (testing::pick(rng, 8) == 0) ASSERT_TRUE(sync_from(author, authors[testing::pick(rng, 4)]).ok());
    ASSERT_TRUE(type(author, std::string(1, char('a' + testing::pick(rng, 26)))).ok());
    if (i % 300 == 299) versions.push_back(author.oplog_frontiers());
  }
  KelmDoc& merged = authors[0];  // its graph built change by change, as the updates came
  for (KelmDoc& a : authors) ASSERT_TRUE(sync_from(merged, a).ok());
  const Bytes snapshot = *merged.export_blob(ExportSnapshot{});
  for (const Frontiers& version : versions) {
    KelmDoc opened = loaded(9, snapshot);
    ASSERT_TRUE(opened.checkout(version).ok()) << debug_string(version);
    ASSERT_TRUE(merged.checkout(version).ok()) << debug_string(version);
    EXPECT_EQ(*opened.get_deep_value(), *merged.get_deep_value()) << debug_string(version);
    ASSERT_TRUE(merged.checkout_to_latest().ok());
  }
}

}  // namespace
}  // namespace kelm::reload_then_concurrent_test
