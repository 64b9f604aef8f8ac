// What a commit tells before and after it: the first commit of a peer, transactions that
// subscribers open while a commit is delivered, and subscribers that throw.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm {
namespace {

// The peer heard and where the open transaction's ops, not stored yet, began when it was told
// (-1: nothing was waiting to be stored).
using Notice = std::pair<PeerID, Counter>;

Counter unstored_start(KelmDoc& doc) {
  std::lock_guard lock(doc.core()->state_lock());
  const DagNode* pending = doc.core()->oplog_locked().dag().pending_node();
  return pending ? pending->cnt : -1;
}

TEST(FirstCommitNotice, GoesOutOncePerPeerBeforeItsFirstChangeIsStored) {
  KelmDoc doc(1);
  doc.start_auto_commit();
  std::vector<Notice> heard;
  doc.core()->subscribe_first_commit_from_peer(
      [&](PeerID peer) { heard.emplace_back(peer, unstored_start(doc)); });
  TextHandler notes = doc.get_text("notes");
  ASSERT_TRUE(notes.insert(nullptr, 0, "a").ok());
  EXPECT_TRUE(heard.empty());
  doc.commit();
  EXPECT_EQ(heard, (std::vector<Notice>{{1, 0}}));
  ASSERT_TRUE(notes.insert(nullptr, 1, "b").ok());
  doc.commit();
  EXPECT_EQ(heard.size(), 1u);
  // A new peer id commits for the first time again.
  ASSERT_TRUE(doc.renew_peer_id().ok());
  ASSERT_TRUE(notes.insert(nullptr, 2, "c").ok());
  doc.commit();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1], Notice(doc.peer(), 0));
  // An explicit edit is announced the same way.
  KelmDoc other(5);
  other.core()->subscribe_first_commit_from_peer([&](PeerID peer) { heard.emplace_back(peer, 0); });
  ASSERT_TRUE(testing::add_cue(other, "LX 1").ok());
  ASSERT_TRUE(testing::add_cue(other, "LX 2").ok());
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[2].first, 5u);
}

// The notice goes out with the transaction slot free: an edit made from it joins the change
// about to be committed.
TEST(FirstCommitNotice, ASubscriberMayStillAddToTheTransaction) {
  KelmDoc doc(1);
  doc.start_auto_commit();
  TextHandler notes = doc.get_text("notes");
  std::optional<base::Result<void, KelmError>> added;
  doc.core()->subscribe_first_commit_from_peer([&](PeerID) { added = notes.insert(nullptr, notes.len_unicode(), "!"); });
  ASSERT_TRUE(notes.insert(nullptr, 0, "Go").ok());
  doc.commit();
  ASSERT_TRUE(added.has_value());
  EXPECT_TRUE(added->ok());
  EXPECT_EQ(notes.to_string(), "Go!");
  EXPECT_EQ(doc.oplog_vv().get_or_zero(1), 3);
  EXPECT_EQ(doc.oplog_frontiers(), Frontiers::from_id(ID{1, 2}));  // one change
}

// A subscriber that edits while a commit's events go out: the edit is committed by the same
// call, so an export or an import after it starts from a document with nothing pending.
TEST(CommitDelivery, ATransactionASubscriberOpensIsCommittedByTheSameCall) {
  for (bool via_export : {false, true}) {
    KelmDoc doc(1);
    doc.start_auto_commit();
    TextHandler notes = doc.get_text("notes");
    bool echoed = false;
    doc.subscribe([&](const DocEvent& e) {
      if (e.by != TriggerKind::Local || echoed) return;
      echoed = true;
      EXPECT_TRUE(notes.insert(nullptr, notes.len_unicode(), "!").ok());
    });
    ASSERT_TRUE(notes.insert(nullptr, 0, "Go").ok());
    if (via_export) {
      auto blob = doc.export_updates({});
      ASSERT_TRUE(blob.ok());
      KelmDoc peer = testing::loaded(2, *blob);
      EXPECT_EQ(peer.get_text("notes").to_string(), "Go!");
    } else {
      doc.commit(CommitOptions{.immediate_renew = false});
    }
    EXPECT_TRUE(echoed);
    EXPECT_EQ(doc.oplog_vv().get_or_zero(1), 3) << via_export;
  }
}

// The exception of a subscriber reaches the caller once the commit is stored, the slot free
// and the pending transaction open again: the document goes on as if nothing had thrown.
// (The WebAssembly build compiles without exception catching.)
#ifndef __EMSCRIPTEN__
TEST(CommitDelivery, AThrowingSubscriberLeavesTheDocumentUsable) {
  KelmDoc doc(1);
  doc.start_auto_commit();
  TextHandler notes = doc.get_text("notes");
  const DocCore::SubscriptionId failing =
      doc.subscribe_local_update([](const Bytes&) { throw std::runtime_error("send failed"); });
  ASSERT_TRUE(notes.insert(nullptr, 0, "a").ok());
  EXPECT_THROW(doc.commit(), std::runtime_error);
  EXPECT_EQ(doc.oplog_vv().get_or_zero(1), 1);
  ASSERT_TRUE(notes.insert(nullptr, 1, "b").ok());
  EXPECT_THROW((void)doc.export_updates({}), std::runtime_error);
  EXPECT_EQ(doc.oplog_vv().get_or_zero(1), 2);
  // Not left holding the slot: an import from this thread is not taken for one inside a
  // transaction, and edits without a transaction go on.
  KelmDoc other(2);
  ASSERT_TRUE(testing::add_cue(other, "LX 1").ok());
  ASSERT_TRUE(doc.import(*other.export_updates({})).ok());
  ASSERT_TRUE(notes.insert(nullptr, 2, "c").ok());
  doc.unsubscribe(failing);
  doc.commit();
  EXPECT_EQ(notes.to_string(), "abc");
  EXPECT_EQ(doc.oplog_vv().get_or_zero(1), 3);
}
#endif

// The last handle commits what is pending, and its events reach the subscribers like any
// commit's.
TEST(CommitDelivery, TheLastHandleDeliversTheEventsOfWhatItCommits) {
  std::vector<std::pair<TriggerKind, std::size_t>> events;
  {
    KelmDoc doc(1);
    doc.subscribe([&](const DocEvent& e) { events.emplace_back(e.by, e.diffs.size()); });
    ASSERT_TRUE(doc.get_map("settings").insert(nullptr, "preWait", KelmValue(0.5)).ok());
    ASSERT_TRUE(doc.get_text("notes").insert(nullptr, 0, "x").ok());
    EXPECT_TRUE(events.empty());
  }
  EXPECT_EQ(events, (std::vector<std::pair<TriggerKind, std::size_t>>{{TriggerKind::Local, 2}}));
}

}  // namespace
}  // namespace kelm
