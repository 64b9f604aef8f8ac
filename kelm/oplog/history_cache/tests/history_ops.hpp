// Builders of the ops and changes the history-cache tests feed in, beside the op log's own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelm/change/change.hpp"
#include "kelm/oplog/change_store/change_store.hpp"
#include "kelm/oplog/tests/change_builder.hpp"

namespace kelm::history_test {

using test::kCounterIdx;
using test::kListIdx;
using test::kMapIdx;
using test::kMovableIdx;
using test::kTextIdx;
using test::kTreeIdx;
inline const ContainerIdx kOtherMapIdx = ContainerIdx::from_parts(ContainerType::map(), 6);

inline OpContent map_set(const std::string& key, std::optional<KelmValue> value) {
  return MapOp{std::make_shared<const MapSet>(MapSet{InternalString(key), std::move(value)})};
}
using test::list_insert;
inline OpContent list_move(IdLp elem, std::uint32_t from = 0, std::uint32_t to = 0) {
  return ListMove{from, elem, to};
}
inline OpContent list_set(IdLp elem, KelmValue value) {
  return ListSet{std::make_shared<const SetListOp>(SetListOp{elem, std::move(value)})};
}
inline OpContent tree_move(TreeID target, std::optional<TreeID> parent, Bytes position = {0x80}) {
  return TreeOp{std::make_shared<const TreeOpData>(TreeOpData{TreeOpKind::Move, target, parent, std::move(position)})};
}

using OpSpec = std::pair<ContainerIdx, OpContent>;

// One change of peer starting at counter with the given lamport and deps; ops laid end to end.
inline Change make_change(PeerID peer, Counter counter, Lamport lamport, Frontiers deps, std::vector<OpSpec> ops) {
  Change c = test::change_of(ID{peer, counter}, std::move(deps), std::move(ops));
  c.lamport = lamport;
  return c;
}

inline void store_change(ChangeStore& store, const Change& change) {
  store.insert_change(change, true, false, nullptr);
}

}  // namespace kelm::history_test
