// Small builders of changes and ops for the op-log tests.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kelm/change/change.hpp"

namespace kelm::test {

// These numbers are fixed here without any container table, so a test that also passes a table
// must give its containers the same numbers.
inline const ContainerIdx kMapIdx = ContainerIdx::from_parts(ContainerType::map(), 0);
inline const ContainerIdx kListIdx = ContainerIdx::from_parts(ContainerType::list(), 1);
inline const ContainerIdx kTextIdx = ContainerIdx::from_parts(ContainerType::text(), 2);
inline const ContainerIdx kTreeIdx = ContainerIdx::from_parts(ContainerType::tree(), 3);
inline const ContainerIdx kMovableIdx = ContainerIdx::from_parts(ContainerType::movable_list(), 4);
inline const ContainerIdx kCounterIdx = ContainerIdx::from_parts(ContainerType::counter(), 5);

inline Frontiers at(PeerID p, Counter c) { return Frontiers::from_id({p, c}); }

inline OpContent map_set(const std::string& key, std::int64_t value) {
  return MapOp{std::make_shared<MapSet>(MapSet{InternalString(key), KelmValue(value)})};
}
inline OpContent text_insert(const std::string& text, std::uint32_t pos) {
  // Counts characters by skipping UTF-8 continuation bytes, those of the form 10xxxxxx: "héllo" is
  // six bytes but counts as 5. The position is taken as given and not checked against a text.
  auto scalars = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
  return ListInsertText{TextSlice::from_text(text), std::uint32_t(scalars), pos};
}
inline OpContent list_insert(std::vector<KelmValue> values, std::uint32_t pos) {
  return ListInsert{make_list_insert_slice(std::move(values)), pos};
}

// A change of one op per content, each on its container, from id on.
inline Change change_of(ID id, Frontiers deps, std::vector<std::pair<ContainerIdx, OpContent>> ops,
                        std::int64_t timestamp = 0) {
  Change c;
  c.id = id;
  c.deps = std::move(deps);
  c.timestamp = timestamp;
  // Ops are numbered without gaps from the id's counter: from counter 4, an insert of three values
  // sits at 4 and the next op at 7.
  Counter counter = id.counter;
  for (auto& [container, content] : ops) {
    Op op{counter, container, std::move(content)};
    // The length has to be read before the op is moved into the change on the next line.
    counter += atom_len(op);
    c.ops.push_back(std::move(op));
  }
  return c;
}

// n map sets of key "k" with values value, value + 1, ...
inline Change map_change(ID id, Frontiers deps, int n, std::int64_t value = 0, std::int64_t timestamp = 0) {
  std::vector<std::pair<ContainerIdx, OpContent>> ops;
  // With n = 3 and value = 5 the key is set to 5, 6 and 7 in turn. With n = 0 the change holds no
  // ops.
  for (int i = 0; i < n; ++i) ops.emplace_back(kMapIdx, map_set("k", value + i));
  return change_of(id, std::move(deps), std::move(ops), timestamp);
}

}  // namespace kelm::test
