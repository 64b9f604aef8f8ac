// Builders of the ops and changes the history-cache tests feed in.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelm/change/change.hpp"
#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm::history_test {

inline const ContainerIdx kMap = ContainerIdx::from_parts(ContainerType::map(), 0);
inline const ContainerIdx kOtherMap = ContainerIdx::from_parts(ContainerType::map(), 1);
inline const ContainerIdx kMovable = ContainerIdx::from_parts(ContainerType::movable_list(), 2);
inline const ContainerIdx kTree = ContainerIdx::from_parts(ContainerType::tree(), 3);
inline const ContainerIdx kList = ContainerIdx::from_parts(ContainerType::list(), 4);
inline const ContainerIdx kText = ContainerIdx::from_parts(ContainerType::text(), 5);
inline const ContainerIdx kCounter = ContainerIdx::from_parts(ContainerType::counter(), 6);

inline OpContent map_set(const std::string& key, std::optional<KelmValue> value) {
  return MapOp{std::make_shared<const MapSet>(MapSet{InternalString(key), std::move(value)})};
}
inline OpContent list_insert(std::vector<KelmValue> values, std::uint32_t pos = 0) {
  return ListInsert{make_list_insert_slice(std::move(values)), pos};
}
inline OpContent list_move(IdLp elem, std::uint32_t from = 0, std::uint32_t to = 0) {
  return ListMove{from, elem, to};
}
inline OpContent list_set(IdLp elem, KelmValue value) {
  return ListSet{std::make_shared<const SetListOp>(SetListOp{elem, std::move(value)})};
}
inline OpContent tree_move(TreeID target, std::optional<TreeID> parent, Bytes position = {0x80}) {
  return TreeOp{std::make_shared<const TreeOpData>(TreeOpData{TreeOpKind::Move, target, parent, std::move(position)})};
}

struct OpSpec {
  ContainerIdx container;
  OpContent content;
};

// One change of peer starting at counter with the given lamport and deps; ops laid end to end.
inline Change make_change(PeerID peer, Counter counter, Lamport lamport, Frontiers deps, std::vector<OpSpec> ops) {
  Change c;
  c.id = ID{peer, counter};
  c.lamport = lamport;
  c.deps = std::move(deps);
  Counter next = counter;
  for (OpSpec& op : ops) {
    c.ops.push_back(Op{next, op.container, std::move(op.content)});
    next = op_end(c.ops.back());
  }
  return c;
}

inline void store_change(ChangeStore& store, const Change& change) {
  store.insert_change(change, true, false, nullptr);
}

}  // namespace kelm::history_test
