// A change store filled the way an op log fills it: each added change depends on the latest
// version, so the store, its version vector and frontiers stay consistent.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm {
namespace {

const KelmError kCorrupt = KelmError::decode_data_corruption_error();

struct Fixture {
  std::shared_ptr<SimpleContainerTable> arena = std::make_shared<SimpleContainerTable>();
  SimpleContainerTable& table = *arena;
  ContainerIdx map = table.register_container(ContainerID::root("cues", ContainerType::map()));
  ContainerIdx text = table.register_container(ContainerID::root("script", ContainerType::text()));
  ChangeStore store{arena};
  VersionVector vv;
  Frontiers frontiers;

  // Appends a change of n map sets (or typed text) to peer's history, depending on the latest version.
  Change add(PeerID peer, int n, std::int64_t ts, bool typed = false) {
    Change c;
    c.id = ID{peer, vv.get_or_zero(peer)};
    c.lamport = next_lamport;
    c.deps = frontiers;
    c.timestamp = ts;
    if (typed) {
      c.ops.push_back(Op{c.id.counter, text, ListInsertText{TextSlice::from_text(std::string(n, 'x')), std::uint32_t(n), 0}});
    } else {
      for (int i = 0; i < n; ++i) {
        c.ops.push_back(Op{c.id.counter + i, map, MapOp{std::make_shared<const MapSet>(MapSet{InternalString("k" + std::to_string(i)), KelmValue(i)})}});
      }
    }
    store.insert_change(c, true, false, nullptr);
    vv.insert(peer, c.ctr_end());
    frontiers = Frontiers::from_id(c.id_last());
    next_lamport = c.lamport + atom_len(c);
    return c;
  }
  Bytes table_bytes() {
    EXPECT_TRUE(store.flush_to_kv(vv, frontiers, table).ok());
    return store.kv().with([](MemKvStore& s) { return s.clone_store(); }).export_bytes().value();
  }
  Lamport next_lamport = 0;
};

std::vector<Change> changes_of(const ChangeStore& store) {
  std::vector<Change> out;
  store.for_each_change([&](const Change& c) { out.push_back(c); });
  return out;
}

void expect_same_changes(const std::vector<Change>& a, const std::vector<Change>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(changes_equal(a[i], b[i])) << debug_string(a[i]);
}

}  // namespace
}  // namespace kelm
