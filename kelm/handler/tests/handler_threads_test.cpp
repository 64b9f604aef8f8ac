// Handlers shared between threads: detached content behind its mutex, attached reads behind the
// document-state lock while a transaction writes. Part of the ThreadSanitizer run.
#include <gtest/gtest.h>

#ifndef __EMSCRIPTEN__
#include <atomic>
#include <thread>

#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {
namespace {

// Both threads insert into the same content, so their values may interleave in any order. Only the
// total and the agreement of the two handlers are checked.
TEST(HandlerThreads, CopiesOfADetachedListShareItsContent) {
  ListHandler list;
  ListHandler other = list;
  auto append = [](ListHandler h, int base) {
    // The length may be out of date by the time of the insert. The position is still in range,
    // because no thread removes anything.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(h.insert(nullptr, h.len(), KelmValue(base + i)).ok());
  };
  std::thread a(append, list, 0), b(append, other, 1000);
  // Reads while the writers run, to exercise the mutex; the values are discarded.
  for (int i = 0; i < 50; ++i) (void)list.get_value();
  a.join();
  b.join();
  EXPECT_EQ(list.len(), 400u);
  EXPECT_EQ(other.get_value(), list.get_value());
}

TEST(HandlerThreads, AttachedReadsWhileATransactionWrites) {
  DocCoreRef doc = DocCore::create(4);
  TreeHandler tree = *handler_for(doc, ContainerID::root("t", ContainerType::tree())).get_if<TreeHandler>();
  std::thread writer([&] {
    auto txn_held = Transaction::start(doc);
    Transaction& txn = *txn_held;
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(tree.create(&txn, TreeParentId::root(), 0).ok());
    txn.commit();
  });
  std::size_t seen = 0;
  // How much is seen depends on scheduling, from nothing to all 200 nodes, so only the upper limit
  // is checked.
  for (int i = 0; i < 100; ++i) seen = std::max(seen, tree.get_value().as_list().size());
  writer.join();
  EXPECT_LE(seen, 200u);
  EXPECT_EQ(tree.children(TreeParentId::root()).size(), 200u);
  // Needed for oplog_locked, and taken after the handler reads above, which use the same lock.
  std::lock_guard lock(doc->state_lock());
  EXPECT_EQ(doc->oplog_locked().op_count(), 200u);
}

TEST(HandlerThreads, SeveralThreadsEditOneDocumentThroughClonedHandlers) {
  DocCoreRef doc = DocCore::create(9);
  TextHandler notes = *handler_for(doc, ContainerID::root("notes", ContainerType::text())).get_if<TextHandler>();
  MapHandler cue = *handler_for(doc, ContainerID::root("cue", ContainerType::map())).get_if<MapHandler>();
  // Atomic because commits on different threads may deliver events.
  std::atomic<int> seen_events{0};
  doc->subscribe_events([&](const DocEvent& e) { seen_events += static_cast<int>(e.diffs.size()); });
  constexpr int kThreads = 4, kEdits = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread edits through its own copies of the handlers, and takes its number by value
    // because the loop variable moves on.
    threads.emplace_back([&, t, text = notes, map = cue]() mutable {
      for (int i = 0; i < kEdits; ++i) {
        // Both edits share one transaction, which gives two diffs and two ops per round: 2 * 4 *
        // 50 = 400 of each.
        auto done = with_transaction(doc, [&](Transaction& txn) -> base::Result<void, KelmError> {
          WF_TRY_VOID(text.insert(&txn, text.len_unicode(), std::string(1, char('a' + t))));
          return map.insert(&txn, "k" + std::to_string(t), KelmValue(std::int64_t(i)));
        });
        ASSERT_TRUE(done.ok());
        (void)text.to_string();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(notes.len_unicode(), std::uint64_t(kThreads * kEdits));
  // Each thread keeps overwriting its own key, so 4 entries remain after 200 inserts.
  EXPECT_EQ(cue.len(), std::size_t(kThreads));
  EXPECT_EQ(seen_events.load(), 2 * kThreads * kEdits);
  std::lock_guard lock(doc->state_lock());
  EXPECT_EQ(doc->oplog_locked().op_count(), std::uint64_t(2 * kThreads * kEdits));
}

TEST(HandlerThreads, AutoCommitEditsFromSeveralThreadsAllReachTheOpLog) {
  DocCoreRef doc = DocCore::create(12);
  CounterHandler count = *handler_for(doc, ContainerID::root("n", ContainerType::counter())).get_if<CounterHandler>();
  constexpr int kThreads = 4, kEdits = 60;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Every thread edits without a transaction of its own and commits now and then.
    threads.emplace_back([&, counter = count]() mutable {
      for (int i = 0; i < kEdits; ++i) {
        ASSERT_TRUE(counter.increment(nullptr, 1).ok());
        // Commits at 0, 7, up to 56, so a thread's last three edits may still be pending when it
        // ends.
        if (i % 7 == 0) commit_pending(doc);
      }
    });
  }
  for (auto& th : threads) th.join();
  // Collects whatever is left pending; without it the op count could fall short of 4 * 60 = 240.
  commit_pending(doc);
  EXPECT_EQ(count.get_value(), KelmValue(double(kThreads * kEdits)));
  std::lock_guard lock(doc->state_lock());
  EXPECT_EQ(doc->oplog_locked().op_count(), std::uint64_t(kThreads * kEdits));
}

}  // namespace
}  // namespace kelm
#endif
