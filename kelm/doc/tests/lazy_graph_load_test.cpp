// A snapshot's causal graph is built block by block as queries reach it: opening the document
// builds no node, a query near the latest version builds only the newest blocks, a dep into a
// block not built yet waits until that block comes, and every answer is the one the graph of the
// same history imported as updates (built whole) gives.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm::lazy_graph_load_test {

using testing::write_notes;

// Peer 1 writes a text long enough for several blocks; peer 9 writes once on top of the first
// half (its change depends on an op inside one of peer 1's middle blocks); both merged.
struct History {
  Bytes snapshot;
  Bytes updates;
  ID fork;  // peer 1's last op when peer 9 wrote
  Counter peer1_end = 0;
};

History two_peers() {
  KelmDoc origin(1);
  auto write = [&](int from, int to) {
    for (int i = from; i < to; ++i) EXPECT_TRUE(write_notes(origin, "cue " + std::to_string(i) + "; ").ok());
  };
  write(0, 1500);
  KelmDoc other(9);
  EXPECT_TRUE(other.import(*origin.export_blob(ExportSnapshot{})).ok());
  EXPECT_TRUE(write_notes(other, "standby").ok());
  History h;
  h.fork = ID{1, origin.oplog_vv().get_or_zero(1) - 1};
  write(1500, 3000);
  EXPECT_TRUE(origin.import(*other.export_updates(origin.oplog_vv())).ok());
  h.peer1_end = origin.oplog_vv().get_or_zero(1);
  h.snapshot = *origin.export_blob(ExportSnapshot{});
  h.updates = *origin.export_updates({});
  return h;
}

// Runs f on the document's graph under the document's lock.
template <typename F>
auto with_dag(const KelmDoc& doc, F f) {
  std::lock_guard lock(doc.core()->state_lock());
  return f(doc.core()->oplog_locked().dag());
}

bool no_block_parsed(const KelmDoc& doc) {
  std::lock_guard lock(doc.core()->state_lock());
  for (const auto& [key, content] : doc.core()->oplog_locked().store().memory_blocks()) {
    if (content != BlockContent::Bytes) return false;
  }
  return true;
}

struct Query {
  const char* name;
  std::function<std::string(const ChangeDag&, ID, ID)> ask;
};

template <typename T>
std::string opt(const std::optional<T>& v) {
  return v ? debug_string(*v) : std::string("none");
}

// Every query the graph answers, on a pair of ids.
const std::vector<Query>& dag_queries() {
  static const std::vector<Query> queries = {
      {"get_node",
       [](const ChangeDag& d, ID x, ID) {
         DagNodePtr n = d.get_node(x);
         // Node shapes may differ (a built graph extends nodes across blocks); what they hold may not.
         return n ? std::to_string(n->contains(x)) + " " + std::to_string(n->lamport_of(x.counter)) : std::string("none");
       }},
      {"lamport_of",
       [](const ChangeDag& d, ID x, ID) {
         auto l = d.lamport_of(x);
         return l ? std::to_string(*l) : std::string("none");
       }},
      {"vv_of_id", [](const ChangeDag& d, ID x, ID) { return opt(d.vv_of_id(x)); }},
      {"id_in_history",
       [](const ChangeDag& d, ID x, ID y) {
         auto r = d.id_in_history(x, y);
         return r ? std::to_string(*r) : std::string("none");
       }},
      {"frontiers_to_vv", [](const ChangeDag& d, ID x, ID y) { return opt(d.frontiers_to_vv(Frontiers{x, y})); }},
      {"shrink_frontiers",
       [](const ChangeDag& d, ID x, ID y) {
         auto f = d.shrink_frontiers(Frontiers{x, y});
         return f ? debug_string(*f) : f.error().to_string();
       }},
      {"vv_to_frontiers",
       [](const ChangeDag& d, ID x, ID y) {
         auto vv = d.frontiers_to_vv(Frontiers{x, y});
         if (!vv) return std::string("none");
         auto f = d.vv_to_frontiers(*vv);
         return f ? debug_string(*f) : f.error().to_string();
       }},
      {"is_before_shallow_start",
       [](const ChangeDag& d, ID x, ID) { return std::to_string(d.is_before_shallow_start(Frontiers::from_id(x))); }},
  };
  return queries;
}

TEST(LazyGraphLoad, QueriesBuildOnlyTheBlocksTheyReach) {
  const History h = two_peers();
  KelmDoc doc(5);
  ASSERT_TRUE(doc.import(h.snapshot).ok());
  with_dag(doc, [&](const ChangeDag& dag) {
    EXPECT_EQ(dag.node_count(), 0u);
    EXPECT_EQ(dag.unparsed_vv(), dag.vv());
  });

  // The newest op of peer 1: only its top block.
  const Counter top_start = with_dag(doc, [&](const ChangeDag& dag) {
    DagNodePtr node = dag.get_node(ID{1, h.peer1_end - 1});
    EXPECT_TRUE(node && node->contains(ID{1, h.peer1_end - 1}));
    const Counter start = dag.unparsed_vv().get_or_zero(1);
    EXPECT_GT(start, h.fork.counter);  // the fork's block stays unbuilt
    EXPECT_EQ(dag.unparsed_vv().get_or_zero(9), dag.vv().get_or_zero(9));  // peer 9 untouched
    return start;
  });
  EXPECT_GT(top_start, 0);

  // Peer 9's change names the fork, whose block is not built: the dep waits.
  with_dag(doc, [&](const ChangeDag& dag) {
    ASSERT_TRUE(dag.get_node(ID{9, 0}));
    EXPECT_EQ(dag.unparsed_vv().get_or_zero(9), 0);
    EXPECT_EQ(dag.pending_dep_points(), std::set<ID>{h.fork});
    EXPECT_EQ(dag.unparsed_vv().get_or_zero(1), top_start);
  });

  // Reaching the fork builds peer 1's blocks down to it and cuts its node right after it.
  with_dag(doc, [&](const ChangeDag& dag) {
    DagNodePtr node = dag.get_node(h.fork);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->id_last(), h.fork);
    EXPECT_TRUE(node->has_dependent);
    EXPECT_TRUE(dag.pending_dep_points().empty());
    const Counter left = dag.unparsed_vv().get_or_zero(1);
    EXPECT_LT(left, top_start);
    EXPECT_LE(left, h.fork.counter);
    EXPECT_GT(left, 0);  // the first blocks stay unbuilt
    DagNodePtr after = dag.get_node(ID{1, h.fork.counter + 1});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->cnt, h.fork.counter + 1);
    // The first op: every block of peer 1, and the peer's entry goes.
    ASSERT_TRUE(dag.get_node(ID{1, 0}));
    EXPECT_TRUE(dag.unparsed_vv().empty());
  });
  // The graph came from the headers: no block's ops were decoded for it.
  EXPECT_TRUE(no_block_parsed(doc));
}

// Blocks built inside a rollback scope go with it: abandoning the scope leaves the graph as
// unbuilt as before, and the next query builds them again with the same answers.
TEST(LazyGraphLoad, BlocksBuiltInAnAbandonedScopeAreBuiltAgainLater) {
  const History h = two_peers();
  KelmDoc doc(5);
  ASSERT_TRUE(doc.import(h.snapshot).ok());
  std::lock_guard lock(doc.core()->state_lock());
  OpLog& log = doc.core()->oplog_locked();
  const VersionVector all = log.vv();
  DagNodePtr peer9 = log.dag().get_node(ID{9, 0});  // its dep on the fork waits
  ASSERT_TRUE(peer9);
  const std::size_t built = log.dag().node_count();
  log.begin_scope();
  ASSERT_TRUE(log.dag().get_node(h.fork));
  EXPECT_TRUE(log.dag().pending_dep_points().empty());
  log.abandon_scope();
  EXPECT_EQ(log.dag().node_count(), built);
  EXPECT_EQ(log.dag().pending_dep_points(), std::set<ID>{h.fork});
  EXPECT_EQ(log.dag().unparsed_vv().get_or_zero(1), all.get_or_zero(1));
  DagNodePtr fork = log.dag().get_node(h.fork);
  ASSERT_TRUE(fork);
  EXPECT_EQ(fork->id_last(), h.fork);
  EXPECT_EQ(log.dag().vv_of_id(ID{9, 0}), VersionVector({{1, h.fork.counter + 1}, {9, 1}}));
}

// The answers of a graph built on demand (each query on a fresh document, so each meets the
// blocks unbuilt) against the graph built whole from the same history.
TEST(LazyGraphLoad, EveryQueryAnswersAsTheWholeGraph) {
  const History h = two_peers();
  KelmDoc eager(5);
  ASSERT_TRUE(eager.import(h.updates).ok());
  const std::vector<ID> ids = {ID{1, 0}, ID{1, h.fork.counter / 2}, h.fork, ID{1, h.fork.counter + 1},
                               ID{1, h.peer1_end - 1}, ID{9, 0}, ID{9, 3}, ID{1, h.peer1_end}, ID{9, 400}};
  for (const Query& q : dag_queries()) {
    for (ID x : ids) {
      for (ID y : ids) {
        SCOPED_TRACE(std::string(q.name) + " " + to_string(x) + " " + to_string(y));
        KelmDoc lazy(5);
        ASSERT_TRUE(lazy.import(h.snapshot).ok());
        EXPECT_EQ(with_dag(lazy, [&](const ChangeDag& d) { return q.ask(d, x, y); }),
                  with_dag(eager, [&](const ChangeDag& d) { return q.ask(d, x, y); }));
      }
    }
  }
}

// Checkout, diff and export walk the graph through the same lookups: on a fresh load each gives
// what the whole graph gives.
TEST(LazyGraphLoad, CheckoutAndExportAnswerAsTheWholeGraph) {
  const History h = two_peers();
  KelmDoc eager(5);
  ASSERT_TRUE(eager.import(h.updates).ok());
  const Frontiers versions[] = {Frontiers::from_id(h.fork), Frontiers::from_id(ID{9, 0}),
                                Frontiers{ID{9, 0}, ID{1, h.peer1_end - 1}}, Frontiers::from_id(ID{1, 10})};
  for (const Frontiers& at : versions) {
    SCOPED_TRACE(debug_string(at));
    KelmDoc lazy(5);
    ASSERT_TRUE(lazy.import(h.snapshot).ok());
    ASSERT_TRUE(lazy.checkout(at).ok());
    ASSERT_TRUE(eager.checkout(at).ok());
    EXPECT_EQ(*lazy.get_deep_value(), *eager.get_deep_value());
    ASSERT_TRUE(eager.checkout_to_latest().ok());
    KelmDoc fresh(5);
    ASSERT_TRUE(fresh.import(h.snapshot).ok());
    auto from_lazy = fresh.export_updates(*with_dag(eager, [&](const ChangeDag& d) { return d.frontiers_to_vv(at); }));
    ASSERT_TRUE(from_lazy.ok());
    KelmDoc back(6);
    ASSERT_TRUE(back.import(*eager.export_blob(ExportSnapshotAt{at})).ok());
    ASSERT_TRUE(back.import(*from_lazy).ok());
    EXPECT_EQ(*back.get_deep_value(), *eager.get_deep_value());
  }
}

// A shallow snapshot (history trimmed at peer 1's op just past the fork) loads the same way: no
// node at first, and every query, walk, checkout and export answers as once its kept history is
// built whole; checkouts and exports inside the kept history answer as the full history does.
TEST(LazyGraphLoad, ShallowSnapshotLoadsOnDemandAndAnswersAsBuiltWhole) {
  const History h = two_peers();
  KelmDoc full(5);
  ASSERT_TRUE(full.import(h.updates).ok());
  const ID start{1, h.fork.counter + 1};
  const Bytes shallow = *full.export_blob(ExportShallowSnapshot{Frontiers::from_id(start)});
  auto load = [&](KelmDoc& doc) { ASSERT_TRUE(doc.import(shallow).ok()); };
  KelmDoc built(5);
  load(built);
  with_dag(built, [&](const ChangeDag& d) {
    // Opening reads the root's side of the history only: peer 1's oldest kept blocks stay unbuilt.
    const std::size_t at_open = d.node_count();
    EXPECT_GT(d.unparsed_vv().get_or_zero(9), 0);
    (void)d.dump();  // builds every block
    EXPECT_GT(d.node_count(), at_open);
    EXPECT_TRUE(d.unparsed_vv().empty());
    EXPECT_TRUE(d.pending_dep_points().empty());
  });
  const std::vector<ID> ids = {ID{1, 0}, h.fork, start, ID{1, start.counter + 1}, ID{1, (start.counter + h.peer1_end) / 2},
                               ID{1, h.peer1_end - 1}, ID{9, 0}, ID{1, h.peer1_end}};
  for (const Query& q : dag_queries()) {
    for (ID x : ids) {
      for (ID y : ids) {
        SCOPED_TRACE(std::string(q.name) + " " + to_string(x) + " " + to_string(y));
        KelmDoc lazy(5);
        load(lazy);
        EXPECT_EQ(with_dag(lazy, [&](const ChangeDag& d) { return q.ask(d, x, y); }),
                  with_dag(built, [&](const ChangeDag& d) { return q.ask(d, x, y); }));
      }
    }
  }
  EXPECT_EQ(with_dag(built, [](const ChangeDag& d) { return d.dump(); }),
            [&] {
              KelmDoc again(5);
              load(again);
              return with_dag(again, [](const ChangeDag& d) { return d.dump(); });
            }());
  // Checkout and export from a fresh load, against a load whose graph was built whole first;
  // where the shallow document can build the version, against the full history too.
  const Frontiers versions[] = {Frontiers::from_id(start), Frontiers::from_id(ID{1, start.counter + 5}),
                                Frontiers{ID{9, 6}, ID{1, start.counter + 5}},
                                Frontiers{ID{9, 6}, ID{1, (start.counter + h.peer1_end) / 2}},
                                Frontiers{ID{9, 6}, ID{1, h.peer1_end - 1}}};
  auto checkout_outcome = [](KelmDoc& doc, const Frontiers& at) {
    auto moved = doc.checkout(at);
    return moved.ok() ? debug_string(*doc.get_deep_value()) : moved.error().to_string();
  };
  int built_versions = 0;
  for (const Frontiers& at : versions) {
    SCOPED_TRACE(debug_string(at));
    KelmDoc lazy(5);
    load(lazy);
    KelmDoc whole(5);
    load(whole);
    with_dag(whole, [](const ChangeDag& d) { return d.dump(); });
    const std::string outcome = checkout_outcome(lazy, at);
    EXPECT_EQ(outcome, checkout_outcome(whole, at));
    if (lazy.state_frontiers() == at) {
      ++built_versions;
      ASSERT_TRUE(full.checkout(at).ok());
      EXPECT_EQ(*lazy.get_deep_value(), *full.get_deep_value());
      ASSERT_TRUE(full.checkout_to_latest().ok());
    }
    KelmDoc fresh(5);
    load(fresh);
    auto vv = with_dag(full, [&](const ChangeDag& d) { return d.frontiers_to_vv(at); });
    auto from_lazy = fresh.export_updates(*vv);
    ASSERT_TRUE(from_lazy.ok());
    KelmDoc back(6);
    ASSERT_TRUE(back.import(*full.export_blob(ExportSnapshotAt{at})).ok());
    ASSERT_TRUE(back.import(*from_lazy).ok());
    EXPECT_EQ(*back.get_deep_value(), *full.get_deep_value());
  }
  EXPECT_GT(built_versions, 0);
}

}  // namespace kelm::lazy_graph_load_test
