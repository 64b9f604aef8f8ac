// The checkout for callers that hold the transaction slot (the exports), its refusals, the move
// to the heads of a version, and the quiet checkout that delivers nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/oplog/history_cache/history_cache.hpp"
#include "kelm/txn/auto_commit.hpp"

namespace kelm::checkout_entry_test {
namespace {

using testing::add_cue;

std::string error_text(const base::Result<void, KelmError>& r) { return r.ok() ? "ok" : r.error().to_string(); }

TEST(CheckoutHeld, RefusalsWithTheirTexts) {
  KelmDoc doc(1);
  ASSERT_TRUE(add_cue(doc, "LX 1").ok());
  const Frontiers first = doc.oplog_frontiers();
  ASSERT_TRUE(add_cue(doc, "LX 2").ok());
  const Counter end = doc.oplog_vv().get_or_zero(1);
  // Without the slot.
  EXPECT_EQ(error_text(doc.checkout_held(first, false)),
            KelmError::transaction_error("checkout requires the transaction mutex to be held").to_string());
  // Inside a transaction (the slot is held by the edit).
  std::string inside;
  ASSERT_TRUE(doc.edit([&](Transaction&) -> base::Result<void, KelmError> {
                   inside = error_text(doc.checkout_held(first, false));
                   return {};
                 }).ok());
  EXPECT_EQ(inside, KelmError::transaction_error("cannot check out while a transaction is open; commit it first").to_string());
  // Versions the op log does not hold, with the slot held and nothing open.
  struct Case {
    const char* what;
    ID id;
  };
  const std::vector<Case> unknown = {
      {"one past the peer's last op", ID{1, end}}, {"an unknown peer", ID{9, 0}}, {"a negative counter", ID{1, -1}}};
  auto slot = HeldSlot::take(doc.core());
  ASSERT_TRUE(slot.ok());
  for (const Case& c : unknown) {
    auto r = doc.checkout_held(Frontiers::from_id(c.id), false);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().to_string(), KelmError::frontiers_not_found(c.id).to_string()) << c.what;
  }
  EXPECT_FALSE(doc.is_detached());
  // The state's own version: nothing moves.
  ASSERT_TRUE(doc.checkout_held(doc.oplog_frontiers(), false).ok());
  EXPECT_FALSE(doc.is_detached());
  // A state whose version the op log cannot place is named as the current version.
  const Frontiers placed = doc.state_frontiers();
  const Frontiers stray = Frontiers::from_id(ID{7, 3});
  {
    std::lock_guard lock(doc.core()->state_lock());
    doc.core()->doc_state_locked().set_frontiers(stray);
  }
  auto unplaced = doc.checkout_held(first, false);
  ASSERT_FALSE(unplaced.ok());
  EXPECT_EQ(unplaced.error().kind(), KelmErrorKind::NotFoundError);
  EXPECT_EQ(unplaced.error().text(), "Cannot find the current state version " + debug_string(stray));
  std::lock_guard lock(doc.core()->state_lock());
  doc.core()->doc_state_locked().set_frontiers(placed);
}

// {a's last op, b's last op} where b's change builds on a's: the heads are b's alone.
TEST(CheckoutHeld, ShrinkingMovesTheStateToTheHeadsOfTheVersion) {
  KelmDoc a(1), b(2);
  ASSERT_TRUE(add_cue(a, "LX 1").ok());
  ASSERT_TRUE(b.import(*a.export_updates({})).ok());
  ASSERT_TRUE(add_cue(b, "LX 2").ok());
  const ID a_last{1, a.oplog_vv().get_or_zero(1) - 1};
  const ID b_last{2, b.oplog_vv().get_or_zero(2) - 1};
  ASSERT_TRUE(add_cue(b, "LX 3").ok());
  const Frontiers given = Frontiers::from_ids({a_last, b_last});
  auto slot = HeldSlot::take(b.core());
  ASSERT_TRUE(slot.ok());
  ASSERT_TRUE(b.checkout_held(given, /*to_shrink_frontiers=*/true).ok());
  EXPECT_EQ(b.state_frontiers(), Frontiers::from_id(b_last));
  EXPECT_TRUE(b.is_detached());
  // Shrinking names what the graph does not hold.
  auto missing = b.checkout_held(Frontiers::from_ids({a_last, ID{7, 0}}), true);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), KelmErrorKind::FrontiersNotFound);
  slot->release();
  ASSERT_TRUE(b.checkout_to_latest().ok());
  EXPECT_EQ(b.get_deep_value()->as_map().at("cues").as_list().size(), 3u);
}

TEST(CheckoutQuiet, MovesWithoutEventsAndReattachesWhenAsked) {
  KelmDoc doc(1);
  ASSERT_TRUE(add_cue(doc, "LX 1").ok());
  const Frontiers first = doc.oplog_frontiers();
  ASSERT_TRUE(add_cue(doc, "LX 2").ok());
  const Frontiers latest = doc.oplog_frontiers();
  int events = 0;
  doc.subscribe([&](const DocEvent&) { ++events; });

  ASSERT_TRUE(doc.checkout_frontiers_quiet(first, /*reattach=*/false).ok());
  EXPECT_EQ(doc.state_frontiers(), first);
  EXPECT_TRUE(doc.is_detached());
  // At an older version it stays detached even when asked to reattach: an edit there would
  // claim to build on the latest version.
  ASSERT_TRUE(doc.checkout_frontiers_quiet(first, /*reattach=*/true).ok());
  EXPECT_TRUE(doc.is_detached());
  EXPECT_FALSE(doc.is_editable());
  ASSERT_TRUE(doc.checkout_frontiers_quiet(latest, /*reattach=*/true).ok());
  EXPECT_EQ(doc.state_frontiers(), latest);
  EXPECT_FALSE(doc.is_detached());
  EXPECT_EQ(events, 0);
  // Reattaching where the state already stands only clears the flag; a later commit's event
  // carries nothing left over from the quiet moves.
  ASSERT_TRUE(doc.checkout_frontiers_quiet(latest, true).ok());
  ASSERT_TRUE(add_cue(doc, "LX 3").ok());
  EXPECT_EQ(events, 1);
  // Failures come in the export's form.
  auto unknown = doc.checkout_frontiers_quiet(Frontiers::from_id(ID{9, 0}), true);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().to_string(),
            encode_error_from_engine_error(KelmError::frontiers_not_found(ID{9, 0})).to_string());
}

// Changes that wait for a dependency nobody has sent: the roots they use are there, empty,
// before their ops can be applied.
TEST(PendingImport, RootsUsedOnlyByWaitingChangesHoldAnEmptyState) {
  KelmDoc a(1), b(2);
  ASSERT_TRUE(testing::write_notes(a, "Act one").ok());
  ASSERT_TRUE(b.import(*a.export_updates({})).ok());
  const VersionVector after_a = b.oplog_vv();
  ASSERT_TRUE(add_cue(b, "LX 1").ok());
  ASSERT_TRUE(b.edit([&](Transaction& t) { return b.get_counter("standbys").increment(&t, 2); }).ok());
  KelmDoc c(3);
  auto status = c.import(*b.export_updates(after_a));
  ASSERT_TRUE(status.ok());
  EXPECT_FALSE(status->pending.empty());
  EXPECT_EQ(*c.get_deep_value(),
            KelmValue::map({{"cues", KelmValue::list({})}, {"standbys", KelmValue(0.0)}}));
  // The dependency arrives: everything applies onto those states.
  ASSERT_TRUE(c.import(*a.export_updates({})).ok());
  EXPECT_EQ(*c.get_deep_value(), *b.get_deep_value());
}

// A tree's diff cache stays with the op log's history at the version of the last diff, and
// checkouts from there give the tree as it stood; an op recorded later joins the kept cache.
TEST(CheckoutTree, TheTreesDiffCacheIsKeptAtTheLastVersion) {
  KelmDoc doc(1);
  TreeHandler outline = doc.get_tree("outline");
  auto create_at = [&](std::uint32_t index) {
    return doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
      WF_TRY(TreeID node, outline.create(&t, TreeParentId::root(), index));
      (void)node;
      return {};
    });
  };
  ASSERT_TRUE(create_at(0).ok());
  const Frontiers one = doc.oplog_frontiers();
  const VersionVector one_vv = doc.oplog_vv();
  ASSERT_TRUE(create_at(1).ok());
  auto kept_vv = [&]() -> std::optional<VersionVector> {
    std::lock_guard lock(doc.core()->state_lock());
    auto history = doc.core()->oplog_locked().history_cache().lock();
    std::shared_ptr<TreeOpCache> ops = history->tree_cache(*outline.idx());
    if (!ops || !ops->diff) return std::nullopt;
    std::lock_guard tree_lock(ops->mutex);
    return ops->diff->current_vv();
  };
  ASSERT_TRUE(doc.checkout(one).ok());
  EXPECT_EQ(outline.get_value().as_list().size(), 1u);
  EXPECT_EQ(kept_vv(), std::optional<VersionVector>(one_vv));
  ASSERT_TRUE(doc.checkout_to_latest().ok());
  EXPECT_EQ(outline.get_value().as_list().size(), 2u);
  EXPECT_EQ(kept_vv(), std::optional<VersionVector>(doc.oplog_vv()));
  ASSERT_TRUE(create_at(0).ok());
  ASSERT_TRUE(doc.checkout(one).ok());
  EXPECT_EQ(outline.get_value().as_list().size(), 1u);
  ASSERT_TRUE(doc.checkout_to_latest().ok());
  EXPECT_EQ(outline.get_value().as_list().size(), 3u);
}

}  // namespace
}  // namespace kelm::checkout_entry_test
