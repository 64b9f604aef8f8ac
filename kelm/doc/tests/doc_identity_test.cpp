// A document's identity and versions as its callers see them: a renewed peer id, the origin
// import events carry, and the version vector of the version the state shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm {
namespace {

TEST(PeerIdentity, RenewingCommitsWhatIsPendingUnderTheOldIdAndEditsOnUnderTheNew) {
  KelmDoc doc(1);
  doc.start_auto_commit();
  MapHandler m = doc.get_map("m");
  ASSERT_TRUE(m.insert(nullptr, "before", KelmValue(1)).ok());
  ASSERT_TRUE(doc.renew_peer_id().ok());
  const PeerID renewed = doc.peer();
  EXPECT_NE(renewed, PeerID{1});
  EXPECT_NE(renewed, kPeerIdMax);
  EXPECT_EQ(doc.oplog_vv().get_or_zero(1), 1) << "the pending edit went in under the old id";
  ASSERT_TRUE(m.insert(nullptr, "after", KelmValue(2)).ok());
  doc.commit();
  EXPECT_EQ(doc.oplog_vv().get_or_zero(renewed), 1);
  EXPECT_EQ(doc.oplog_vv().get_or_zero(1), 1);
  // A peer that takes both changes sees both writers.
  KelmDoc other = testing::loaded(9, *doc.export_blob(ExportSnapshot{}));
  EXPECT_EQ(*other.get_deep_value(), *doc.get_deep_value());
}

TEST(PeerIdentity, AnOpenTransactionKeepsTheIdAsItIs) {
  KelmDoc doc(1);
  std::optional<base::Result<void, KelmError>> refused;
  ASSERT_TRUE(doc.edit([&](Transaction&) {
                   refused.emplace(doc.renew_peer_id());
                   return base::Result<void, KelmError>();
                 }).ok());
  ASSERT_TRUE(refused && !refused->ok());
  EXPECT_EQ(refused->error().to_string(), "Transaction error (Cannot change peer id during transaction)");
  EXPECT_EQ(doc.peer(), PeerID{1});
}

TEST(ImportOrigin, EveryEventOfAnImportCarriesItsOrigin) {
  KelmDoc source(1);
  testing::fill_show(source);
  struct Case {
    const char* name;
    ExportMode mode;
  };
  const Case cases[] = {{"updates", ExportUpdates{VersionVector()}}, {"snapshot", ExportSnapshot{}}};
  for (const Case& c : cases) {
    KelmDoc doc(2);
    std::vector<std::string> origins;
    doc.subscribe([&](const DocEvent& e) { origins.push_back(e.origin); });
    ASSERT_TRUE(doc.import(*source.export_blob(c.mode), "peer:lighting-desk").ok()) << c.name;
    ASSERT_FALSE(origins.empty()) << c.name;
    for (const std::string& o : origins) EXPECT_EQ(o, "peer:lighting-desk") << c.name;
  }
}

TEST(StateVersion, FollowsTheStateThroughACheckoutAndBack) {
  KelmDoc doc(1);
  ASSERT_TRUE(testing::add_cue(doc, "A").ok());
  const Frontiers first = doc.oplog_frontiers();
  const VersionVector first_vv = doc.oplog_vv();
  ASSERT_TRUE(testing::add_cue(doc, "B").ok());
  EXPECT_EQ(*doc.state_version_vector(), doc.oplog_vv());
  ASSERT_TRUE(doc.checkout(first).ok());
  EXPECT_EQ(*doc.state_version_vector(), first_vv);
  EXPECT_NE(doc.oplog_vv(), first_vv);
  ASSERT_TRUE(doc.checkout_to_latest().ok());
  EXPECT_EQ(*doc.state_version_vector(), doc.oplog_vv());
}

// A state that names a version the history lacks is refused with the first id it lacks, not
// answered with the op log's version.
TEST(StateVersion, AVersionTheHistoryLacksIsRefused) {
  KelmDoc doc(1);
  ASSERT_TRUE(testing::add_cue(doc, "A").ok());
  {
    std::lock_guard lock(doc.core()->state_lock());
    doc.core()->doc_state_locked().set_frontiers(Frontiers::from_id(ID{9, 3}));
  }
  auto vv = doc.state_version_vector();
  ASSERT_FALSE(vv.ok());
  EXPECT_EQ(vv.error().kind(), KelmErrorKind::FrontiersNotFound);
  EXPECT_EQ(vv.error(), KelmError::frontiers_not_found(ID{9, 3}));
}

}  // namespace
}  // namespace kelm
