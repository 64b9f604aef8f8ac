// Random multi-peer histories built inside one op log, with every version a peer ever stood
// at, and a naive model of what a version holds (the created changes filtered by inclusion).
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/tests/change_builder.hpp"

namespace kelm::testing {

using test::kCounterIdx;
using test::kListIdx;
using test::kMapIdx;
using test::kTextIdx;

// Single ops at a given counter, on the builders' containers unless named.
inline Op map_op(Counter counter, std::int64_t value, ContainerIdx container = kMapIdx) {
  return Op{counter, container, test::map_set("k", value)};
}
inline Op list_op(Counter counter, std::uint32_t n, ContainerIdx container = kListIdx) {
  std::vector<KelmValue> values;
  for (std::uint32_t i = 0; i < n; ++i) values.push_back(KelmValue(std::int64_t(i)));
  return Op{counter, container, test::list_insert(std::move(values), 0)};
}
inline Op text_op(Counter counter, const std::string& text) { return Op{counter, kTextIdx, test::text_insert(text, 0)}; }
inline Op counter_op(Counter counter, double delta) { return Op{counter, kCounterIdx, CounterOp{delta}}; }

// A change holding exactly these ops.
inline Change change_with_ops(ID id, Frontiers deps, std::vector<Op> ops, std::int64_t timestamp = 0) {
  Change c = test::change_of(id, std::move(deps), {}, timestamp);
  c.ops = std::move(ops);
  return c;
}

struct Version {
  VersionVector vv;
  Frontiers frontiers;
};

struct RandomHistory {
  OpLog log;
  std::vector<Change> created;   // every change as it was made
  std::vector<Version> versions;  // the empty version first

  // The version just before an atom of a created change (its deps' closure, the own peer below it).
  VersionVector vv_before(ID atom) const {
    for (const Change& c : created) {
      if (c.id.peer != atom.peer || atom.counter < c.ctr_start() || atom.counter >= c.ctr_end()) continue;
      VersionVector vv = *log.dag().frontiers_to_vv(c.deps);
      if (atom.counter > 0) vv.extend_to_include_end(atom.peer, atom.counter);
      return vv;
    }
    ADD_FAILURE() << "no created change holds " << to_string(atom);
    return {};
  }
};

// Peers 1..peers make `steps` changes, each on top of its own last op merged with up to two
// random ops of the others, so the graph branches and merges often.
inline RandomHistory random_history(std::uint32_t seed, int steps, PeerID peers = 3) {
  std::mt19937 rng(seed);
  RandomHistory h;
  h.versions.push_back(Version{});
  std::vector<ID> all_ids;
  for (int step = 0; step < steps; ++step) {
    PeerID peer = 1 + rng() % peers;
    const Counter next = h.log.vv().get_or_zero(peer);
    VersionVector seen;
    if (next > 0) seen = *h.log.dag().vv_of_id(ID{peer, next - 1});
    for (std::uint32_t k = 0, n = rng() % 3; k < n && !all_ids.empty(); ++k) {
      seen.merge(*h.log.dag().vv_of_id(all_ids[rng() % all_ids.size()]));
    }
    Frontiers deps = h.log.dag().vv_to_frontiers(seen).value();
    std::vector<Op> ops;
    Counter at = next;
    for (std::uint32_t k = 0, n = 1 + rng() % 3; k < n; ++k) {
      switch (rng() % 4) {
        case 0: ops.push_back(map_op(at, std::int64_t(rng() % 50))); break;
        case 1: ops.push_back(list_op(at, 1 + rng() % 3)); break;
        case 2: ops.push_back(text_op(at, std::string(1 + rng() % 4, char('a' + rng() % 26)))); break;
        default: ops.push_back(counter_op(at, double(rng() % 7))); break;
      }
      at = op_end(ops.back());
    }
    Change c = change_with_ops(ID{peer, next}, deps, std::move(ops), step);
    auto r = h.log.import_changes({c});
    EXPECT_TRUE(r) << r.error().to_string();
    for (Counter k = next; k < at; ++k) all_ids.push_back(ID{peer, k});
    h.created.push_back(std::move(c));
    seen.extend_to_include_end(peer, at);
    h.versions.push_back(Version{seen, h.log.dag().vv_to_frontiers(seen).value()});
  }
  h.versions.push_back(Version{h.log.vv(), h.log.frontiers()});
  return h;
}

}  // namespace kelm::testing
