// Walks over a graph built block by block while they run: a lookup in the middle of a walk loads
// a block whose deps split or mark a node the walk holds, which replaces that node in the map.
// Every walk must answer what the same history built whole answers (and, under AddressSanitizer,
// touch no node the map let go).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "kelm/oplog/dag/causal_iter.hpp"
#include "kelm/oplog/dag/dag_walks.hpp"

namespace kelm::lazy_walks_test {
namespace {

constexpr PeerID X = 1;
constexpr PeerID Y = 2;
constexpr PeerID S = 3;

DagNode node(ID start, Lamport lamport, std::uint32_t len, Frontiers deps) {
  DagNode n;
  n.peer = start.peer;
  n.cnt = start.counter;
  n.lamport = lamport;
  n.len = len;
  n.deps = std::move(deps);
  return n;
}

// Stored blocks of each peer, as the op log's change store gives them.
class Blocks : public DagNodeSource {
 public:
  void add(std::vector<DagNode> block) { blocks_[block.front().peer].push_back(std::move(block)); }
  base::Result<std::vector<DagNode>, KelmError> block_nodes_containing(ID id) const override {
    auto peer = blocks_.find(id.peer);
    if (peer == blocks_.end()) return std::vector<DagNode>{};
    for (const auto& block : peer->second) {
      if (block.front().cnt <= id.counter && id.counter < block.back().ctr_end()) {
        std::vector<DagNode> out;
        for (const DagNode& n : block) push_merged(out, n);
        return out;
      }
    }
    return std::vector<DagNode>{};
  }

 private:
  std::map<PeerID, std::vector<std::vector<DagNode>>> blocks_;
};

// Y writes 0..4; X writes 0..9 on top; Y writes 5..9 on top of X's 5, in the same block as its
// first five; S writes once on top of X's last. Walking back from S reaches X's node before Y's
// block: loading that block splits X's node after 5, while the walk holds it.
struct History {
  Blocks blocks;
  ChangeDag whole;
  VersionVector vv{{X, 10}, {Y, 10}, {S, 1}};
  Frontiers heads{ID{S, 0}, ID{Y, 9}};

  History() {
    blocks.add({node({X, 0}, 5, 10, Frontiers::from_id({Y, 4}))});
    blocks.add({node({Y, 0}, 0, 5, {}), node({Y, 5}, 11, 5, Frontiers::from_id({X, 5}))});
    blocks.add({node({S, 0}, 15, 1, Frontiers::from_id({X, 9}))});
    whole.handle_new_change({Y, 0}, 0, 0, {}, 5);
    whole.handle_new_change({X, 0}, 5, 0, Frontiers::from_id({Y, 4}), 10);
    whole.handle_new_change({Y, 5}, 11, 0, Frontiers::from_id({X, 5}), 5);
    whole.handle_new_change({S, 0}, 15, 0, Frontiers::from_id({X, 9}), 1);
  }

  // A graph that has built nothing yet.
  ChangeDag lazy() const {
    ChangeDag dag;
    dag.init_from_snapshot(vv, heads, 16, 0, &blocks);
    return dag;
  }
};

template <typename T>
std::string opt(const std::optional<T>& v) {
  if constexpr (std::is_same_v<T, bool>) return v ? (*v ? "true " : "false ") : "unknown ";
  else return v ? debug_string(*v) : std::string("none");
}

// The ops of a walk that visits nodes, each once, in order: node shapes may differ between a
// graph built whole and one built block by block (a walk may finish on a node that a split
// replaced), the ops they hold may not.
std::string ops_of(const std::vector<std::pair<ID, Counter>>& runs) {
  std::set<ID> seen;
  for (auto [start, end] : runs) {
    for (Counter c = start.counter; c < end; ++c) {
      if (!seen.insert(ID{start.peer, c}).second) return "twice " + to_string(ID{start.peer, c});
    }
  }
  std::string out;
  for (ID id : seen) out += to_string(id) + " ";
  return out;
}

// The causal order's ops, and whether each came after the op before it and after its deps.
std::string walked(const ChangeDag& dag, TargetSpans spans) {
  auto it = CausalIter::create(dag, {}, std::move(spans));
  if (!it) return it.error().to_string();
  std::vector<std::pair<ID, Counter>> runs;
  std::set<ID> done;
  std::string late;
  while (auto item = it->next()) {
    const DagNode& n = *item->node;
    for (Counter c = n.cnt + item->start; c < n.cnt + item->end; ++c) {
      DagNodePtr now = dag.get_node({n.peer, c});
      Frontiers deps = now->cnt == c ? now->deps : Frontiers::from_id({n.peer, c - 1});
      deps.for_each_id([&](ID d) {
        if (!done.count(d)) late += to_string(ID{n.peer, c}) + " before " + to_string(d) + " ";
      });
      done.insert(ID{n.peer, c});
    }
    runs.emplace_back(ID{n.peer, n.cnt + item->start}, n.cnt + item->end);
  }
  return ops_of(runs) + late;
}

struct Walk {
  const char* name;
  std::function<std::string(const ChangeDag&)> run;
};

// Each walk starts from S, X's last op or the heads, where the walk meets X's node before Y's block.
const std::vector<Walk>& walks() {
  static const std::vector<Walk> all = {
      {"frontiers_to_vv", [](const ChangeDag& d) { return opt(d.frontiers_to_vv(Frontiers::from_id({S, 0}))); }},
      {"frontiers_to_vv of the heads", [](const ChangeDag& d) {
         return opt(d.frontiers_to_vv(Frontiers{ID{S, 0}, ID{Y, 9}}));
       }},
      {"vv_of_id", [](const ChangeDag& d) { return opt(d.vv_of_id({S, 0})); }},
      {"id_in_history", [](const ChangeDag& d) {
         return opt(d.id_in_history({S, 0}, {Y, 3})) + opt(d.id_in_history({S, 0}, {Y, 7}));
       }},
      {"id_in_history after a start version", [](const ChangeDag& d) {
         (void)d.vv_of_id({X, 9});
         return opt(d.id_in_history({S, 0}, {Y, 3})) + opt(d.id_in_history({Y, 9}, {X, 5}));
       }},
      {"shrink_frontiers", [](const ChangeDag& d) {
         auto f = d.shrink_frontiers(Frontiers{ID{S, 0}, ID{Y, 9}, ID{X, 2}});
         return f ? debug_string(*f) : f.error().to_string();
       }},
      {"vv_to_frontiers", [](const ChangeDag& d) {
         auto f = d.vv_to_frontiers(VersionVector{{X, 8}, {Y, 7}});
         return f ? debug_string(*f) : f.error().to_string();
       }},
      {"common_ancestor_and_mode", [](const ChangeDag& d) {
         auto [ancestor, mode] = common_ancestor_and_mode(d, Frontiers::from_id({S, 0}), Frontiers::from_id({Y, 9}));
         return opt(ancestor) + " " + to_string(mode);
       }},
      {"common_ancestor_and_mode from the heads", [](const ChangeDag& d) {
         auto [ancestor, mode] = common_ancestor_and_mode(d, Frontiers{ID{S, 0}, ID{Y, 9}}, Frontiers::from_id({X, 3}));
         return opt(ancestor) + " " + to_string(mode);
       }},
      {"single_meeting_point", [](const ChangeDag& d) {
         return debug_string(single_meeting_point(d, Frontiers::from_id({S, 0}), Frontiers::from_id({Y, 9})));
       }},
      {"travel_ancestors", [](const ChangeDag& d) {
         std::vector<std::pair<ID, Counter>> runs;
         Lamport last = ~Lamport(0);
         std::string order;
         auto done = travel_ancestors(d, {S, 0}, [&](const DagNode& n) {
           runs.emplace_back(n.id_start(), n.ctr_end());
           if (n.lamport_last() > last) order = " not newest first";
           last = n.lamport_last();
           return AncestorStep::GoOn;
         });
         return done ? ops_of(runs) + order : done.error().to_string();
       }},
      {"causal order", [](const ChangeDag& d) {
         return walked(d, TargetSpans{{S, CounterSpan{0, 1}}, {X, CounterSpan{0, 10}}, {Y, CounterSpan{0, 10}}});
       }},
  };
  return all;
}

TEST(LazyWalks, AWalkThatLoadsABlockSplittingANodeItHoldsAnswersAsTheWholeGraph) {
  const History h;
  for (const Walk& w : walks()) {
    const ChangeDag dag = h.lazy();
    EXPECT_EQ(w.run(dag), w.run(h.whole)) << w.name;
    EXPECT_TRUE(dag.pending_dep_points().empty()) << w.name;
  }
  // The split the walk met is the graph's, and the start versions on it are right.
  const ChangeDag dag = h.lazy();
  EXPECT_EQ(opt(dag.frontiers_to_vv(Frontiers::from_id({S, 0}))), opt(h.whole.frontiers_to_vv(Frontiers::from_id({S, 0}))));
  EXPECT_EQ(dag.get_node({X, 5})->len, 6u);
  EXPECT_EQ(opt(dag.vv_of_id({X, 7})), debug_string(VersionVector{{X, 8}, {Y, 5}}));
  EXPECT_EQ(opt(dag.vv_of_id({Y, 6})), debug_string(VersionVector{{X, 6}, {Y, 7}}));
}

}  // namespace
}  // namespace kelm::lazy_walks_test
