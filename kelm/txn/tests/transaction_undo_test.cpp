// Edits of several ops that fail part-way, and the delivery of a commit's events: what the
// transaction, the states, the op log and the subscribers are left with.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <boost/json/parse.hpp>

#include "kelm/handler/handler.hpp"
#include "kelm/json/value_json.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm::transaction_undo_test {
namespace {

constexpr PeerID kPeer = 5;

// A transaction's drop commits and passes a subscriber's exception on; a standard holder, whose
// destructor may not throw, would end the program there. So a transaction lives only in the
// Result that start built: nothing copies or moves either out, and nothing else can build one.
using Started = base::Result<Transaction, KelmError>;
static_assert(!std::is_copy_constructible_v<Transaction> && !std::is_move_constructible_v<Transaction>);
// (emplace, make_unique and new need a constructor that only start can reach)
static_assert(!std::is_constructible_v<Transaction, DocCoreRef, std::string>);
static_assert(!std::is_move_constructible_v<Started>);
static_assert(!std::is_constructible_v<std::optional<Transaction>, Transaction>);
static_assert(!std::is_constructible_v<std::optional<Started>, Started>);

struct TxnFixture : ::testing::Test {
  DocCoreRef doc = DocCore::create(kPeer);
  std::vector<std::string> texts;
  void SetUp() override {
    doc->subscribe_events([this](const DocEvent& e) {
      for (const auto& d : e.diffs) texts.push_back(to_string(d.id) + " " + std::to_string(d.diff.index()));
    });
  }
  template <class H>
  H root(std::string_view name, ContainerType type) {
    return *handler_for(doc, ContainerID::root(name, type)).get_if<H>();
  }
  base::Result<Transaction, KelmError> begin() { return Transaction::start(doc); }
  boost::json::value deep_json() {
    std::lock_guard lock(doc->state_lock());
    auto deep = doc->doc_state_locked().get_root_deep_value();
    EXPECT_TRUE(deep.ok());
    return deep ? to_json_value(*deep) : boost::json::value();
  }
  std::uint64_t op_count() {
    std::lock_guard lock(doc->state_lock());
    return doc->oplog_locked().op_count();
  }
};

TEST_F(TxnFixture, AFailedEditTakesBackEveryOpItRecorded) {
  auto notes = root<TextHandler>("notes", ContainerType::text());
  auto show = root<MapHandler>("show", ContainerType::map());
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  ASSERT_TRUE(notes.insert(&txn, 0, "hello").ok());
  const IdFull before = txn.next_id();
  std::optional<ContainerID> taken_back;
  auto failed = txn.all_or_nothing([&]() -> base::Result<void, KelmError> {
    // Continues the pending op (it merges into it), touches a second container, then fails.
    WF_TRY_VOID(notes.insert(&txn, 5, " world"));
    WF_TRY_VOID(show.insert(&txn, "title", KelmValue::string("Hamlet")));
    auto cues = show.insert_container(&txn, "cues", Handler(ListHandler()));
    if (!cues) return base::Err(cues.error());
    ListHandler list = *cues->get_if<ListHandler>();
    taken_back = list.attached().id;
    WF_TRY_VOID(list.insert(&txn, 0, KelmValue(1)));
    return notes.insert(&txn, 99, "!");
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), KelmErrorKind::OutOfBound);
  // The transaction is where it was: same next id, one op of five characters, one hint.
  EXPECT_EQ(txn.next_id(), before);
  ASSERT_EQ(txn.ops().size(), 1u);
  EXPECT_EQ(atom_len(txn.ops()[0]), 5u);
  ASSERT_NE(txn.hints_of(*notes.idx()), nullptr);
  EXPECT_EQ(txn.hints_of(*notes.idx())->size(), 1u);
  EXPECT_EQ(txn.hints_of(*show.idx()), nullptr);
  EXPECT_EQ(notes.to_string(), "hello");
  EXPECT_EQ(deep_json(), boost::json::parse(R"({"notes": "hello", "show": {}})"));
  // The arena forgets where the list it made was linked: it never came to be.
  {
    std::lock_guard lock(doc->state_lock());
    DocumentState& state = doc->doc_state_locked();
    ASSERT_TRUE(taken_back.has_value());
    EXPECT_NE(doc->arena().get_parent(*doc->arena().id_to_idx(*taken_back)).kind, ParentLookup::Kind::Parent);
    EXPECT_FALSE(state.container_exists(*taken_back));
  }

  // Later edits reuse the counters and the commit stores only what stood.
  ASSERT_TRUE(show.insert(&txn, "title", KelmValue::string("Lear")).ok());
  txn.commit();
  EXPECT_EQ(op_count(), 6u);
  EXPECT_EQ(deep_json(), boost::json::parse(R"({"notes": "hello", "show": {"title": "Lear"}})"));
  EXPECT_EQ(texts.size(), 2u);
}

TEST_F(TxnFixture, AnEditThatSucceedsKeepsItsOpsAndNestedEditsJoinIt) {
  auto show = root<MapHandler>("show", ContainerType::map());
  MapHandler settings;
  ASSERT_TRUE(settings.insert(nullptr, "preWait", KelmValue(0.5)).ok());
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  auto kept = txn.all_or_nothing([&]() -> base::Result<void, KelmError> {
    // A child copy runs its own all-or-nothing edit inside this one.
    auto copied = show.insert_container(&txn, "settings", Handler(settings));
    if (!copied) return base::Err(copied.error());
    return show.insert(&txn, "title", KelmValue::string("Hamlet"));
  });
  ASSERT_TRUE(kept.ok());
  auto failed = txn.all_or_nothing([&]() -> base::Result<void, KelmError> {
    WF_TRY_VOID(show.remove(&txn, "title"));
    return base::Err(KelmError::arg_err("refused"));
  });
  EXPECT_FALSE(failed.ok());
  txn.commit();
  EXPECT_EQ(deep_json(), boost::json::parse(R"({"show": {"settings": {"preWait": 0.5}, "title": "Hamlet"}})"));
  EXPECT_EQ(op_count(), 3u);
}

// The WebAssembly build catches no exceptions (a throw ends the module there), so these run
// natively only.
#ifndef __EMSCRIPTEN__
TEST_F(TxnFixture, AThrowingEditIsTakenBackAndTheExceptionPassesOn) {
  auto notes = root<TextHandler>("notes", ContainerType::text());
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  EXPECT_THROW((void)txn.all_or_nothing([&]() -> base::Result<void, KelmError> {
    WF_TRY_VOID(notes.insert(&txn, 0, "abc"));
    throw std::runtime_error("edit failed");
  }),
               std::runtime_error);
  EXPECT_TRUE(txn.ops().empty());
  EXPECT_EQ(notes.to_string(), "");
  txn.commit();
  EXPECT_EQ(op_count(), 0u);
}

TEST_F(TxnFixture, EverySubscriberIsCalledWhenOneThrows) {
  auto notes = root<TextHandler>("notes", ContainerType::text());
  std::vector<Counter> commits;
  doc->subscribe_events([](const DocEvent&) { throw std::runtime_error("subscriber failed"); });
  doc->subscribe_local_commits([&](const LocalCommit& c) { commits.push_back(c.end); });
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  ASSERT_TRUE(notes.insert(&txn, 0, "ab").ok());
  EXPECT_THROW(txn.commit(), std::runtime_error);
  EXPECT_EQ(texts.size(), 1u);
  EXPECT_EQ(commits, std::vector<Counter>{2});
  EXPECT_EQ(op_count(), 2u);
  // A released transaction commits too, and the subscriber's exception goes on from its release.
  EXPECT_THROW(
      {
        auto dropped_held = begin();
        Transaction& dropped = *dropped_held;
        ASSERT_TRUE(notes.insert(&dropped, 2, "c").ok());
      },
      std::runtime_error);
  EXPECT_EQ(commits, (std::vector<Counter>{2, 3}));
  EXPECT_EQ(notes.to_string(), "abc");
  // Released by an exception on its way, it commits and that exception is the one that arrives.
  EXPECT_THROW(
      {
        auto dropped_held = begin();
        Transaction& dropped = *dropped_held;
        ASSERT_TRUE(notes.insert(&dropped, 3, "d").ok());
        throw std::logic_error("edit failed");
      },
      std::logic_error);
  EXPECT_EQ(commits, (std::vector<Counter>{2, 3, 4}));
  EXPECT_EQ(notes.to_string(), "abcd");
  // Held in the result that started it, it passes the exception on as well.
  EXPECT_THROW(
      {
        auto held = Transaction::start(doc);
        ASSERT_TRUE(held.ok());
        ASSERT_TRUE(notes.insert(&*held, 4, "e").ok());
      },
      std::runtime_error);
  EXPECT_EQ(commits, (std::vector<Counter>{2, 3, 4, 5}));
  EXPECT_EQ(notes.to_string(), "abcde");
}

TEST_F(TxnFixture, APreCommitSubscriberThatThrowsDoesNotStopTheCommit) {
  auto notes = root<TextHandler>("notes", ContainerType::text());
  doc->subscribe_pre_commit([](const PreCommitNotice&) { throw std::runtime_error("pre-commit failed"); });
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  ASSERT_TRUE(notes.insert(&txn, 0, "ab").ok());
  EXPECT_THROW(txn.commit(), std::runtime_error);
  EXPECT_EQ(texts.size(), 1u);
  EXPECT_EQ(op_count(), 2u);
  std::lock_guard lock(doc->state_lock());
  EXPECT_FALSE(doc->doc_state_locked().in_txn());
}

#endif

TEST_F(TxnFixture, EventsWithoutDiffsAreNotDelivered) {
  DocEvent empty;
  DocEvent full;
  full.diffs.push_back(ContainerDiffEvent{ContainerID::root("notes", ContainerType::text()), ExternalDiff{}});
  doc->deliver({empty, full, empty}, std::nullopt);
  EXPECT_EQ(texts.size(), 1u);
}

}  // namespace
}  // namespace kelm::transaction_undo_test
