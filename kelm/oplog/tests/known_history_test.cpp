#include <gtest/gtest.h>

#include "kelm/oplog/known_history.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/tests/change_builder.hpp"

namespace kelm::known_history_test {
namespace {

using namespace kelm::test;

// Peer 5 holds ops 0..7.
OpLog log_with_peer5() {
  OpLog log;
  EXPECT_TRUE(log.import_changes({map_change({5, 0}, {}, 8)}));
  return log;
}

struct HistoryCase {
  const char* name;
  std::size_t change;  // index in the batch
  VersionVector new_deps, known_deps;
  bool incomplete;
};

void expect_histories(const OpLog& log, const std::vector<Change>& batch, std::initializer_list<HistoryCase> cases) {
  IncomingChanges incoming = index_incoming_changes(batch);
  KnownHistoryScope scope;  // one per batch, shared by every query
  for (const HistoryCase& c : cases) {
    auto h = known_history(scope, log, incoming, batch[c.change]);
    ASSERT_TRUE(h) << c.name;
    EXPECT_EQ(h->new_deps.to_version_vector(), c.new_deps) << c.name;
    EXPECT_EQ(h->known_deps.to_version_vector(), c.known_deps) << c.name;
    EXPECT_EQ(h->incomplete, c.incomplete) << c.name;
  }
}

TEST(KnownHistory, DependenciesByKind) {
  OpLog log = log_with_peer5();
  ASSERT_TRUE(log.import_changes({map_change({6, 0}, at(9, 0), 1)}));  // waits for 0@9
  std::vector<Change> batch = {
      map_change({2, 0}, at(5, 7), 5),  // A: on a known op
      map_change({3, 0}, at(2, 4), 1),  // B: on A's last op
      map_change({4, 0}, at(8, 0), 1),  // nobody has 0@8
      map_change({7, 0}, at(6, 0), 1),  // on the pending change
  };
  expect_histories(log, batch, {
      {"on a known op", 0, {}, VersionVector{{5, 8}}, false},
      {"on a batch change", 1, VersionVector{{2, 5}}, VersionVector{{5, 8}}, false},
      {"on an op nobody has", 2, {}, {}, true},
      // The pending change itself waits for 0@9, which nobody has.
      {"on a pending change", 3, VersionVector{{6, 1}}, {}, true},
  });
}

TEST(KnownHistory, SecondQueryAnswersFromMemo) {
  OpLog log = log_with_peer5();
  std::vector<Change> batch = {map_change({2, 0}, at(5, 3), 2), map_change({3, 0}, at(2, 1), 1)};
  IncomingChanges incoming = index_incoming_changes(batch);
  KnownHistoryScope scope;
  ASSERT_TRUE(known_history(scope, log, incoming, batch[1]));
  EXPECT_EQ(scope.memo.size(), 2u);  // B and, on the way, A
  std::size_t walked = scope.index.size();
  auto again = known_history(scope, log, incoming, batch[0]);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->known_deps.to_version_vector(), (VersionVector{{5, 4}}));
  EXPECT_EQ(scope.index.size(), walked);  // no new walk
}

TEST(KnownHistory, CycleNamesTheFirstEnteredChange) {
  OpLog log = log_with_peer5();
  std::vector<Change> batch = {map_change({2, 0}, at(3, 0), 1), map_change({3, 0}, at(2, 0), 1)};
  IncomingChanges incoming = index_incoming_changes(batch);
  for (int first : {0, 1}) {
    KnownHistoryScope scope;
    auto r = known_history(scope, log, incoming, batch[first]);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), KelmError::decode_error("Invalid change " + to_string(batch[first].id) +
                                                 ": cyclic causal dependency"));
  }
  // A cycle reached from outside still names its first-entered change.
  batch.push_back(map_change({4, 0}, at(2, 0), 1));
  incoming = index_incoming_changes(batch);
  KnownHistoryScope scope;
  auto r = known_history(scope, log, incoming, batch[2]);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "Decode error: (Invalid change 0@2: cyclic causal dependency)");
}

TEST(KnownHistory, TrimmedDependencyIsIncomplete) {
  OpLog log;
  const_cast<ChangeDag&>(log.dag()).set_shallow_start(at(1, 5), VersionVector{{1, 5}}, at(1, 4));
  std::vector<Change> batch = {map_change({2, 0}, at(1, 2), 1), map_change({3, 0}, at(1, 4), 1)};
  expect_histories(log, batch, {
      {"inside the trimmed part", 0, {}, {}, true},
      {"on the version the kept history starts from", 1, {}, VersionVector{{1, 5}}, false},
  });
}

// A kept history whose root merged two peers stands on both together: either op alone is the
// trimmed past, so a change naming only one of them cannot be given a known history.
TEST(KnownHistory, EachOfSeveralRootDepsIsTrimmed) {
  OpLog log;
  Frontiers roots = at(1, 4);
  roots.push(ID{3, 2});
  const_cast<ChangeDag&>(log.dag()).set_shallow_start(at(1, 5), VersionVector{{1, 5}, {3, 3}}, roots);
  std::vector<Change> batch = {map_change({2, 0}, at(3, 2), 1), map_change({4, 0}, at(1, 4), 1),
                               map_change({5, 0}, at(1, 1), 1)};
  expect_histories(log, batch, {
      {"on the second root dep alone", 0, {}, {}, true},
      {"on the first root dep alone", 1, {}, {}, true},
      {"inside the trimmed part", 2, {}, {}, true},
  });
}

TEST(KnownHistory, LongChainsNeedNoRecursion) {
  OpLog log = log_with_peer5();
  // One-op changes of one peer, each on the one before: 60000 levels deep.
  std::vector<Change> batch;
  batch.push_back(map_change({100, 0}, at(5, 7), 1));
  for (Counter c = 1; c < 60000; ++c) batch.push_back(map_change({100, c}, at(100, c - 1), 1));
  IncomingChanges incoming = index_incoming_changes(batch);
  KnownHistoryScope scope;
  auto r = known_history(scope, log, incoming, batch.back());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->known_deps.to_version_vector(), (VersionVector{{5, 8}}));
  EXPECT_EQ(r->new_deps.to_version_vector(), (VersionVector{{100, 59999}}));
}

}  // namespace
}  // namespace kelm::known_history_test
