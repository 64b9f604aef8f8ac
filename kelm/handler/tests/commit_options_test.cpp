// Commit options, timestamps and pre-commit subscribers: what a commit stamps on its change, what
// the subscribers see and may change, and what an empty commit hands to the next transaction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm::commit_options_test {
namespace {

// The ids expected below all use this peer, so they differ only in their counters.
constexpr PeerID kPeer = 5;

TEST(CommitTimestamp, ExplicitClockAndLatest) {
  // The stamp starts from explicit_ts, or from the clock when record is set, and is then raised to
  // latest if it is lower. The clock is in milliseconds and the stamp in seconds: 1499 gives 1 and
  // 1500 gives 2.
  struct Row {
    std::optional<std::int64_t> explicit_ts;
    bool record;
    std::int64_t latest;
    double clock_ms;
    std::int64_t want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {std::nullopt, true, 0, 1499, 1},     // rounded half up
      {std::nullopt, true, 0, 1500, 2},
      {std::nullopt, false, 0, 1500, 0},    // the switch off: no clock
      {std::nullopt, false, 40, 1500, 40},  // never before what the change depends on
      {30, true, 40, 99000, 40},            // an explicit stamp below latest is raised too
      {50, false, 40, 0, 50},
      {std::nullopt, true, 7, nan, 7},      // a clock reading NaN stamps 0
  };
  for (const Row& r : rows) {
    EXPECT_EQ(commit_timestamp(r.explicit_ts, r.record, r.latest, r.clock_ms), r.want)
        << r.explicit_ts.value_or(-1) << " " << r.record << " " << r.latest << " " << r.clock_ms;
  }
}

// doc must stay declared before text and cue, whose initialisers use it.
struct CommitFixture : ::testing::Test {
  DocCoreRef doc = DocCore::create(kPeer);
  TextHandler text = *handler_for(doc, ContainerID::root("notes", ContainerType::text())).get_if<TextHandler>();
  MapHandler cue = *handler_for(doc, ContainerID::root("cue", ContainerType::map())).get_if<MapHandler>();
  std::vector<PreCommitNotice> notices;

  base::Result<Transaction, KelmError> begin() { return Transaction::start(doc); }
  // The reference points into the change kept by held, and the next call replaces held, so finish
  // with one result before asking for another.
  const Change& stored(Counter counter) {
    std::lock_guard lock(doc->state_lock());
    held = doc->oplog_locked().store().get_change(ID{kPeer, counter});
    return held->change();
  }
  void listen(std::function<void(const PreCommitNotice&)> also = nullptr) {
    doc->subscribe_pre_commit([this, also](const PreCommitNotice& n) {
      // Copied before also runs, so notices show the message and stamp as the commit proposed
      // them, not as a subscriber changed them.
      notices.push_back(n);
      if (also) also(n);
    });
  }
  std::optional<ChangeRef> held;
};

TEST_F(CommitFixture, OptionsStampTheChangeAndALaterStampNeverGoesBack) {
  listen();
  {
    auto txn_held = begin();
    Transaction& txn = *txn_held;
    txn.apply_commit_options(CommitOptions{100, "typing", "first cue", true});
    ASSERT_TRUE(text.insert(&txn, 0, "Go").ok());
    txn.commit();
  }
  const Change& first = stored(0);
  EXPECT_EQ(first.timestamp, 100);
  ASSERT_TRUE(first.commit_msg);
  EXPECT_EQ(*first.commit_msg, "first cue");
  {
    auto txn_held = begin();
    Transaction& txn = *txn_held;
    // The stamp of 30 lies below the first change's 100, and the missing origin is expected to
    // reach the subscriber as an empty string.
    txn.apply_commit_options(CommitOptions{30, std::nullopt, std::nullopt, true});
    ASSERT_TRUE(text.insert(&txn, 2, "!").ok());
    txn.commit();
  }
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].origin, "typing");
  EXPECT_EQ(notices[1].origin, "");
  EXPECT_EQ(notices[1].meta.timestamp, 100);  // raised to what its deps carry
  // "Go" took counters 0 and 1, so the second change depends on 1 and starts at counter 2 with
  // lamport 2.
  EXPECT_EQ(notices[1].meta.deps, Frontiers::from_id(ID{kPeer, 1}));
  EXPECT_EQ(notices[1].meta.id, (ID{kPeer, 2}));
  EXPECT_EQ(notices[1].meta.lamport, 2u);
}

TEST_F(CommitFixture, SubscribersMayChangeMessageAndTimestamp) {
  listen([](const PreCommitNotice& n) {
    n.modifier->set_message("checked");
    n.modifier->set_timestamp(3);  // taken as given, below what the deps carry or not
  });
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  txn.apply_commit_options(CommitOptions{9, std::nullopt, "draft", true});
  ASSERT_TRUE(cue.insert(&txn, "label", KelmValue::string("LX 4")).ok());
  txn.commit();
  ASSERT_EQ(notices.size(), 1u);
  ASSERT_TRUE(notices[0].meta.commit_msg);
  // The notice still shows the draft message and stamp 9, while the stored change below has the
  // subscriber's "checked" and 3.
  EXPECT_EQ(*notices[0].meta.commit_msg, "draft");
  EXPECT_EQ(notices[0].meta.timestamp, 9);
  const Change& change = stored(0);
  ASSERT_TRUE(change.commit_msg);
  EXPECT_EQ(*change.commit_msg, "checked");
  EXPECT_EQ(change.timestamp, 3);
}

TEST_F(CommitFixture, HeaderLengthSpansEveryOpOfTheChange) {
  {
    auto txn_held = begin();
    Transaction& txn = *txn_held;
    // Ten characters take counters 0 to 9, so the change under test starts at 10 rather than at
    // zero.
    ASSERT_TRUE(text.insert(&txn, 0, "0123456789").ok());
    txn.commit();
  }
  // Listening starts only after the setup commit, which keeps notices at the single entry expected
  // below.
  listen();
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  ASSERT_TRUE(text.insert(&txn, 0, "abcd").ok());                       // counters 10..13
  ASSERT_TRUE(cue.insert(&txn, "page", KelmValue(3.0)).ok());           // 14
  ASSERT_TRUE(text.insert(&txn, 0, "xy").ok());                         // 15..16
  txn.commit();
  ASSERT_EQ(notices.size(), 1u);
  // 4 characters, 1 map set and 2 characters make 7 counters across two containers; from 10 the
  // last one is 16, the frontier checked at the end.
  EXPECT_EQ(notices[0].meta.len, 7u);
  EXPECT_EQ(notices[0].meta.id, (ID{kPeer, 10}));
  std::lock_guard lock(doc->state_lock());
  EXPECT_EQ(doc->doc_state_locked().frontiers(), Frontiers::from_id(ID{kPeer, 16}));
}

TEST_F(CommitFixture, AnEmptyCommitHandsItsOptionsOn) {
  listen();
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  txn.apply_commit_options(CommitOptions{42, "sync", "nothing", false});
  std::optional<CommitOptions> carried = txn.commit();
  ASSERT_TRUE(carried);
  // The last flag went in as false and comes back true; the other three fields are unchanged.
  EXPECT_EQ(*carried, (CommitOptions{42, "sync", "nothing", true}));
  EXPECT_TRUE(notices.empty());
  // An empty origin is no origin; options without a message or stamp clear them.
  auto next_held = begin();
  Transaction& next = *next_held;
  next.apply_commit_options(CommitOptions{7, std::nullopt, "x", true});
  // The second call replaces the options as a whole instead of merging them, so neither the 7 nor
  // the "x" survives.
  next.apply_commit_options(CommitOptions{});
  // The result must hold default options; an empty optional would not compare equal to them.
  EXPECT_EQ(next.commit(), (CommitOptions{}));
  // A committed transaction hands nothing on.
  auto edit_held = begin();
  Transaction& edit = *edit_held;
  ASSERT_TRUE(text.insert(&edit, 0, "a").ok());
  EXPECT_FALSE(edit.commit());
  // Committing the same transaction a second time is allowed and also returns nothing.
  EXPECT_FALSE(edit.commit());
}

TEST_F(CommitFixture, RecordedTimestampsFollowTheClock) {
  doc->set_record_timestamp(true);
  // Division and cast round down here, while a stamp rounds half up: a commit at 10.6 s is stamped
  // 11 though truncation gives 10. The 1 added to after makes room for that.
  std::int64_t before = static_cast<std::int64_t>(wall_clock_ms() / 1000);
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  ASSERT_TRUE(text.insert(&txn, 0, "a").ok());
  txn.commit();
  std::int64_t after = static_cast<std::int64_t>(wall_clock_ms() / 1000) + 1;
  std::int64_t ts = stored(0).timestamp;
  EXPECT_GE(ts, before);
  EXPECT_LE(ts, after);
}

}  // namespace
}  // namespace kelm::commit_options_test
