// Detached ops: stored ops turned into a form that owns its data and names its container by
// ContainerID, so changes decoded into a temporary store (with its own container table) can be
// handed on to a document.
//
//   kelm::DetachedChange d = kelm::detach_change(temp_table, change);   // every op, in order
//   kelm::Op op = kelm::attach_op(doc_table, d.ops[0]);                // registered in the doc
//
// Values are copied with their payloads (strings, lists, maps) shared by reference count;
// tree ops keep their shared record.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kelm/change/change.hpp"
#include "kelm/change_block/container_table.hpp"

namespace kelm {

struct DetachedValuesInsert {
  std::vector<KelmValue> values;
  std::uint32_t pos = 0;
  friend bool operator==(const DetachedValuesInsert&, const DetachedValuesInsert&) = default;
};
struct DetachedTextInsert {
  std::string text;
  std::uint32_t unicode_len = 0;
  std::uint32_t pos = 0;
  friend bool operator==(const DetachedTextInsert&, const DetachedTextInsert&) = default;
};
struct DetachedSet {
  IdLp elem_id;
  KelmValue value;
  friend bool operator==(const DetachedSet&, const DetachedSet&) = default;
};
struct DetachedStyleStart {
  InternalString key;
  KelmValue value;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  TextStyleInfo info = 0;
  friend bool operator==(const DetachedStyleStart&, const DetachedStyleStart&) = default;
};
using DetachedListOp = std::variant<DetachedValuesInsert, DetachedTextInsert, CompactDeleteSpan, ListMove, DetachedSet,
                                    DetachedStyleStart, StyleEnd>;

struct DetachedMapOp {
  InternalString key;
  std::optional<KelmValue> value;  // none deletes the key
  friend bool operator==(const DetachedMapOp&, const DetachedMapOp&) = default;
};
struct DetachedUnknownOp {
  std::int32_t prop = 0;
  UnknownOpValue value;
  friend bool operator==(const DetachedUnknownOp&, const DetachedUnknownOp&) = default;
};

// The kinds in their fixed order: map, list, tree, counter, unknown.
using DetachedContent = std::variant<DetachedMapOp, DetachedListOp, TreeOp, CounterOp, DetachedUnknownOp>;

struct DetachedOp {
  ContainerID container;
  Counter counter = 0;
  DetachedContent content;
  friend bool operator==(const DetachedOp&, const DetachedOp&) = default;
};

struct DetachedChange {
  Change header;  // every field of the change but its ops, which stay empty
  std::vector<DetachedOp> ops;
};

// Stops on an op its table does not hold ("called `Option::unwrap()` on a `None` value"), a
// list insert into a container that is no list, a text insert into one that is no text
// ("internal error: entered unreachable code"), and text bytes outside their buffer or not
// UTF-8: the op and the table come from one store, so any of these is a broken store.
DetachedOp detach_op(const ContainerTable& arena, const Op& op);
DetachedChange detach_change(const ContainerTable& arena, const Change& change);

// The op again, its container registered in `arena` (values in a new value run, text in a
// new buffer).
Op attach_op(ContainerTable& arena, const DetachedOp& op);

}  // namespace kelm
