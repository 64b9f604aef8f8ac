#include "kelm/txn/auto_commit.hpp"

#include <gtest/gtest.h>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm::auto_commit_test {
namespace {

std::uint64_t changes_of(const KelmDoc& doc) { return doc.oplog_vv().get_or_zero(doc.peer()); }

TEST(AutoCommit, EditsWithoutATransactionWaitForTheCommitAndBecomeOneChange) {
  KelmDoc doc(1);
  TextHandler notes = doc.get_text("notes");
  int events = 0, updates = 0;
  doc.subscribe([&](const DocEvent& e) { events += e.by == TriggerKind::Local; });
  doc.subscribe_local_update([&](const Bytes&) { ++updates; });
  for (const char* c : {"a", "b", "c"}) ASSERT_TRUE(notes.insert(nullptr, notes.len_unicode(), c).ok());
  // The state shows the edits at once; the op log counts them before they become a change.
  EXPECT_EQ(notes.to_string(), "abc");
  EXPECT_EQ(changes_of(doc), 3);
  EXPECT_EQ(events, 0);
  doc.commit(CommitOptions{.commit_msg = "typed"});
  EXPECT_EQ(changes_of(doc), 3);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(updates, 1);
  // The next transaction is open already and continues the counters.
  ASSERT_TRUE(notes.insert(nullptr, 3, "d").ok());
  doc.commit();
  EXPECT_EQ(changes_of(doc), 4);
  EXPECT_EQ(updates, 2);
  // A commit with nothing pending changes nothing.
  doc.commit();
  EXPECT_EQ(updates, 2);
}

TEST(AutoCommit, ImportsExportsAndCheckoutsCommitThePendingEditsFirst) {
  KelmDoc a(1), b(2);
  a.start_auto_commit();
  MapHandler settings = a.get_map("settings");
  ASSERT_TRUE(settings.insert(nullptr, "preWait", KelmValue(0.5)).ok());
  // An export right after the edit holds it.
  auto blob = a.export_updates(b.oplog_vv());
  ASSERT_TRUE(blob.ok());
  ASSERT_TRUE(b.import(*blob).ok());
  EXPECT_EQ(*b.get_deep_value(), *a.get_deep_value());
  // Pending edits go in under this peer before an import, and a new transaction opens after it.
  ASSERT_TRUE(settings.insert(nullptr, "autoFollow", KelmValue(true)).ok());
  ASSERT_TRUE(testing::add_cue(b, "LX 1").ok());
  ASSERT_TRUE(a.import(*b.export_updates(a.oplog_vv())).ok());
  EXPECT_EQ(changes_of(a), 2);
  const Frontiers before_fade = a.oplog_frontiers();
  ASSERT_TRUE(settings.insert(nullptr, "fade", KelmValue(3.0)).ok());
  // A checkout commits too; at an older version nothing opens and edits are refused.
  ASSERT_TRUE(a.checkout(before_fade).ok());
  EXPECT_TRUE(a.is_detached());
  auto refused = settings.insert(nullptr, "late", KelmValue(1.0));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::AutoCommitNotStarted);
  ASSERT_TRUE(a.checkout_to_latest().ok());
  EXPECT_EQ(a.get_deep_value()->as_map().at("settings").as_map().at("fade"), KelmValue(3.0));
  ASSERT_TRUE(settings.insert(nullptr, "late", KelmValue(1.0)).ok());
  a.commit();
  EXPECT_EQ(changes_of(a), 4);
}

TEST(AutoCommit, AnEmptyCommitCarriesItsOptionsToTheNextChange) {
  KelmDoc doc(1);
  doc.start_auto_commit();
  std::vector<std::string> messages, origins;
  doc.core()->subscribe_pre_commit([&](const PreCommitNotice& n) {
    messages.push_back(n.meta.commit_msg ? *n.meta.commit_msg : "");
    origins.push_back(n.origin);
  });
  auto carried = commit_pending(doc.core(), CommitOptions{.origin = "cue list", .commit_msg = "renumber"}, true);
  ASSERT_TRUE(carried.has_value());
  // An origin the caller gave is never carried on.
  EXPECT_EQ(carried->origin, std::nullopt);
  EXPECT_EQ(carried->commit_msg, "renumber");
  ASSERT_TRUE(doc.get_counter("standbys").increment(nullptr, 1).ok());
  doc.commit();
  EXPECT_EQ(messages, std::vector<std::string>{"renumber"});
  EXPECT_EQ(origins, std::vector<std::string>{""});
  // Without keep_carried the carried options are dropped, and so is a message for the next one.
  ASSERT_FALSE(commit_pending(doc.core(), CommitOptions{.commit_msg = "lost"}).has_value());
  ASSERT_TRUE(doc.get_counter("standbys").increment(nullptr, 1).ok());
  doc.commit();
  EXPECT_EQ(messages, (std::vector<std::string>{"renumber", ""}));
}

// A commit with nothing pending keeps its transaction open: between reads (the version, an
// export) and before an edit with options the document must write what it writes without them.
TEST(AutoCommit, CommitsOfNothingBetweenReadsLeaveTheHistoryAsWithoutThem) {
  auto edit = [](KelmDoc& doc, bool commit_between) {
    doc.start_auto_commit();
    TextHandler notes = doc.get_text("notes");
    auto between = [&] {
      if (!commit_between) return;
      doc.commit();
      (void)doc.oplog_vv();
      doc.commit();
      ASSERT_TRUE(doc.export_updates(doc.oplog_vv()).ok());
    };
    between();
    ASSERT_TRUE(notes.insert(nullptr, 0, "Act").ok());
    doc.commit();
    between();
    ASSERT_TRUE(notes.insert(nullptr, 3, " one").ok());
    doc.commit(CommitOptions{.commit_msg = "typed"});
    between();
    ASSERT_TRUE(notes.delete_range(nullptr, 0, 1).ok());
    doc.commit();
    between();
  };
  KelmDoc plain(1), with_commits(1);
  edit(plain, false);
  edit(with_commits, true);
  EXPECT_EQ(with_commits.get_text("notes").to_string(), "ct one");
  EXPECT_EQ(*with_commits.export_updates(VersionVector()), *plain.export_updates(VersionVector()));
}

// The pending transaction is open before anyone listens: its commit must still be heard whole,
// also when the subscriber came after some of its edits.
TEST(AutoCommit, ASubscriberThatCameWhileTheTransactionWasOpenHearsItsWholeCommit) {
  KelmDoc doc(1);
  doc.start_auto_commit();
  TextHandler notes = doc.get_text("notes");
  MapHandler settings = doc.get_map("settings");
  ASSERT_TRUE(notes.insert(nullptr, 0, "Act ").ok());
  std::vector<std::string> diffs;
  doc.subscribe([&](const DocEvent& e) {
    for (const ContainerDiffEvent& d : e.diffs) diffs.push_back(to_string(d.id));
  });
  ASSERT_TRUE(notes.insert(nullptr, 4, "one").ok());
  ASSERT_TRUE(settings.insert(nullptr, "fps", KelmValue(25)).ok());
  doc.commit();
  EXPECT_EQ(diffs, (std::vector<std::string>{"cid:root-notes:Text", "cid:root-settings:Map"}));
  diffs.clear();
  ASSERT_TRUE(notes.insert(nullptr, 0, "[").ok());
  doc.commit();
  EXPECT_EQ(diffs, (std::vector<std::string>{"cid:root-notes:Text"}));
}

TEST(AutoCommit, EditsFromInsideAnEditAreRefusedAndTheLastHandleCommits) {
  int commits = 0;
  {
    KelmDoc doc(1);
    CounterHandler count = doc.get_counter("standbys");
    auto nested = doc.edit([&](Transaction&) { return count.increment(nullptr, 1); });
    ASSERT_FALSE(nested.ok());
    EXPECT_EQ(nested.error().kind(), KelmErrorKind::LockError);
    doc.core()->subscribe_local_commits([&](const LocalCommit&) { ++commits; });
    ASSERT_TRUE(count.increment(nullptr, 2).ok());
    EXPECT_EQ(commits, 0);
  }
  // Neither the document nor the handler is left: the pending edit was committed on the way out.
  EXPECT_EQ(commits, 1);
}

// Edits pending when the last handle goes are committed, and sent like every other commit.
TEST(AutoCommit, TheLastHandleSendsTheEditsItCommits) {
  std::vector<Bytes> sent;
  {
    KelmDoc doc(1);
    doc.subscribe_local_update([&](const Bytes& blob) { sent.push_back(blob); });
    ASSERT_TRUE(doc.get_text("notes").insert(nullptr, 0, "Act one").ok());
    EXPECT_TRUE(sent.empty());
  }
  ASSERT_EQ(sent.size(), 1u);
  KelmDoc peer = testing::loaded(2, sent[0]);
  EXPECT_EQ(peer.get_text("notes").to_string(), "Act one");
}

// Roots of two kinds may share a name (two peers chose it for different things): the name
// shows the one that holds something.
TEST(AutoCommit, ARootThatHoldsNothingDoesNotHideItsNamesake) {
  for (bool map_first : {true, false}) {
    KelmDoc doc(1);
    auto touch_map = [&] {
      ASSERT_TRUE(doc.get_map("cues").insert(nullptr, "x", KelmValue(1)).ok());
      ASSERT_TRUE(doc.get_map("cues").remove(nullptr, "x").ok());
    };
    auto fill_list = [&] { ASSERT_TRUE(doc.get_list("cues").insert(nullptr, 0, KelmValue::string("LX 1")).ok()); };
    if (map_first) touch_map(), fill_list();
    else fill_list(), touch_map();
    doc.commit();
    const KelmValue list = KelmValue::list({KelmValue::string("LX 1")});
    EXPECT_EQ(*doc.get_deep_value(), KelmValue::map({{"cues", list}})) << map_first;
  }
  // A counter says something even at 0.0: an emptied map of its name does not hide it.
  KelmDoc doc(1);
  ASSERT_TRUE(doc.get_counter("x").increment(nullptr, 0).ok());
  ASSERT_TRUE(doc.get_map("x").insert(nullptr, "k", KelmValue(1)).ok());
  ASSERT_TRUE(doc.get_map("x").remove(nullptr, "k").ok());
  doc.commit();
  EXPECT_EQ(*doc.get_deep_value(), KelmValue::map({{"x", KelmValue(0.0)}}));
}

// A root asked for by name holds a state at once, and the document's value names it.
TEST(AutoCommit, ARootAskedForByNameIsInTheValue) {
  KelmDoc doc(1);
  (void)doc.get_counter("c");
  (void)doc.get_map("m");
  EXPECT_EQ(*doc.get_deep_value(), KelmValue::map({{"c", KelmValue(0.0)}, {"m", KelmValue::map(KelmMap{})}}));
}

TEST(AutoCommit, AnExplicitEditJoinsThePendingOpsIntoItsChange) {
  KelmDoc doc(1);
  TextHandler notes = doc.get_text("notes");
  ASSERT_TRUE(notes.insert(nullptr, 0, "Act ").ok());
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return notes.insert(&t, 4, "one"); }).ok());
  EXPECT_EQ(changes_of(doc), 7);
  EXPECT_EQ(doc.oplog_frontiers(), Frontiers::from_id(ID{1, 6}));
  // Auto-commit stays on: the next edit without a transaction opens the pending one again.
  ASSERT_TRUE(notes.insert(nullptr, 7, "!").ok());
  EXPECT_EQ(changes_of(doc), 8);
  doc.commit();
  EXPECT_EQ(notes.to_string(), "Act one!");
  EXPECT_EQ(changes_of(doc), 8);
}

// The op log's version holds the open transaction's ops; what it can export, and the version
// an edit that failed part-way leaves, hold only what is or will be committed.
TEST(AutoCommit, TheOpLogCountsTheOpenTransactionsOps) {
  KelmDoc doc(1), peer(2);
  doc.start_auto_commit();
  TextHandler notes = doc.get_text("notes");
  ASSERT_TRUE(notes.insert(nullptr, 0, "Scene").ok());
  EXPECT_EQ(doc.oplog_vv(), (VersionVector{{1, 5}}));
  EXPECT_EQ(doc.oplog_frontiers(), Frontiers::from_id(ID{1, 4}));
  // The state shows the ops, so its version ends at the last of them, like the op log's.
  EXPECT_EQ(doc.state_frontiers(), Frontiers::from_id(ID{1, 4}));
  EXPECT_EQ(*doc.state_version_vector(), (VersionVector{{1, 5}}));
  {
    std::lock_guard lock(doc.core()->state_lock());
    OpLog& log = doc.core()->oplog_locked();
    EXPECT_EQ(log.next_lamport_after(Frontiers::from_id(ID{1, 2})), 3u);
    EXPECT_EQ(log.next_lamport(), 5u);
  }
  doc.commit();
  EXPECT_EQ(doc.oplog_vv(), (VersionVector{{1, 5}}));
  EXPECT_EQ(doc.state_frontiers(), Frontiers::from_id(ID{1, 4}));

  // An explicit transaction's ops are counted too, but an export inside it holds what is stored.
  KelmDoc explicit_doc(3);
  ASSERT_TRUE(explicit_doc.import(*doc.export_updates({})).ok());
  TextHandler text = explicit_doc.get_text("notes");
  auto txn = Transaction::start(explicit_doc.core());
  ASSERT_TRUE(txn.ok()) << txn.error().to_string();
  ASSERT_TRUE(text.insert(&*txn, 5, " two").ok());
  EXPECT_EQ(explicit_doc.oplog_vv(), (VersionVector{{1, 5}, {3, 4}}));
  auto blob = explicit_doc.export_updates({});
  ASSERT_TRUE(blob.ok()) << blob.error().to_string();
  ASSERT_TRUE(peer.import(*blob).ok());
  EXPECT_EQ(peer.get_text("notes").to_string(), "Scene");
  // An edit that fails part-way takes its ops back out of the version.
  auto failed = txn->all_or_nothing([&]() -> base::Result<void, KelmError> {
    WF_TRY_VOID(text.insert(&*txn, 9, "!!"));
    EXPECT_EQ(explicit_doc.oplog_vv(), (VersionVector{{1, 5}, {3, 6}}));
    EXPECT_EQ(explicit_doc.state_frontiers(), Frontiers::from_id(ID{3, 5}));
    return base::Err(KelmError::arg_err("refused"));
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(explicit_doc.oplog_vv(), (VersionVector{{1, 5}, {3, 4}}));
  EXPECT_EQ(explicit_doc.oplog_frontiers(), Frontiers::from_id(ID{3, 3}));
  EXPECT_EQ(explicit_doc.state_frontiers(), Frontiers::from_id(ID{3, 3}));
  txn->commit();
  ASSERT_TRUE(peer.import(*explicit_doc.export_updates(peer.oplog_vv())).ok());
  EXPECT_EQ(peer.get_text("notes").to_string(), "Scene two");
  EXPECT_EQ(peer.oplog_vv(), (VersionVector{{1, 5}, {3, 4}}));
}

// A transaction whose every op is taken back leaves the state at the version it started from.
TEST(AutoCommit, TakingBackEveryOpReturnsTheStateToTheTransactionsStart) {
  KelmDoc doc(1);
  TextHandler notes = doc.get_text("notes");
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return notes.insert(&t, 0, "Act"); }).ok());
  auto txn = Transaction::start(doc.core());
  ASSERT_TRUE(txn.ok()) << txn.error().to_string();
  auto failed = txn->all_or_nothing([&]() -> base::Result<void, KelmError> {
    WF_TRY_VOID(notes.insert(&*txn, 3, " one"));
    EXPECT_EQ(doc.state_frontiers(), Frontiers::from_id(ID{1, 6}));
    return base::Err(KelmError::arg_err("refused"));
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(doc.state_frontiers(), Frontiers::from_id(ID{1, 2}));
  EXPECT_EQ(doc.oplog_frontiers(), Frontiers::from_id(ID{1, 2}));
  txn->commit();
  EXPECT_EQ(doc.state_frontiers(), Frontiers::from_id(ID{1, 2}));
}

}  // namespace
}  // namespace kelm::auto_commit_test
