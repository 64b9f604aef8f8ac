// How the document state changes a list: imported diffs (checked first, optionally recorded for
// rollback), their conversion into the list delta that events report, and local edits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "kelm/container/list/list_state.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/delta/array_vec.hpp"
#include "kelm/delta/delta_rope.hpp"

namespace kelm {

// One item of an imported list diff, read against a running position.
struct ListRawItem {
  enum class Kind : std::uint8_t { Retain, Delete, Insert };
  Kind kind = Kind::Retain;
  std::uint64_t n = 0;  // Retain, Delete
  std::shared_ptr<const std::vector<KelmValue>> values;  // Insert: values[start, end)
  std::uint32_t start = 0, end = 0;
  IdFull id;  // Insert: the id of the first value

  static ListRawItem retain(std::uint64_t n) { return ListRawItem{Kind::Retain, n, nullptr, 0, 0, {}}; }
  static ListRawItem remove(std::uint64_t n) { return ListRawItem{Kind::Delete, n, nullptr, 0, 0, {}}; }
  static ListRawItem insert(std::vector<KelmValue> values, IdFull id);
  std::uint64_t insert_count() const { return end - start; }
};
using ListRawDiff = std::vector<ListRawItem>;

// The user-facing list delta (plain values; child containers stay container values).
using ListValues = ArrayVec<KelmValue>;
using ListDelta = DeltaRope<ListValues, ListDeltaMeta>;

struct ListRollbackEntry {
  enum class Kind : std::uint8_t { Remove, Restore };
  Kind kind;
  std::uint64_t pos;
  std::uint64_t count = 0;          // Remove
  std::vector<ListElem> elements;   // Restore
};
using ListRollback = std::vector<ListRollbackEntry>;

base::Result<void, KelmError> list_state_check_diff(const ListState& state, const ListRawDiff& diff);
void list_state_apply_diff(ListState& state, const ListRawDiff& diff);
ListDelta list_state_apply_diff_and_convert(ListState& state, const ListRawDiff& diff);
ListDelta list_state_to_diff(const ListState& state);
ListRollback list_state_record_rollback(const ListState& state, const ListRawDiff& diff);
void list_state_apply_rollback(ListState& state, ListRollback record);
std::vector<ListElem> list_state_collect_range(const ListState& state, std::uint64_t start, std::uint64_t end);

// Local edits of a transaction: an insert of values at pos, and a delete span whose negative
// length deletes backwards, ending at pos.
void list_state_local_insert(ListState& state, std::uint64_t pos, const std::vector<KelmValue>& values, IdFull id);
void list_state_local_delete(ListState& state, std::int64_t pos, std::int64_t signed_len);

}  // namespace kelm
