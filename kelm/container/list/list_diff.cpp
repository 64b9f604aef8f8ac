/*
 * Walks a list diff item by item with a running position, to check it against a state, to apply it
 * while building the delta for events, or to record how to undo it. The check only tracks lengths
 * and leaves the state alone, and applying relies on it having passed. A rollback record copies
 * the elements about to be deleted, so it has to be made before the diff is applied. Undoing
 * replays that record from its last entry to its first.
 */
#include "kelm/container/list/list_diff.hpp"

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

// Copies the slice, because the vector is const and may be shared with other items. An empty slice
// with start equal to end is valid; bounds outside the vector panic.
std::vector<KelmValue> insert_values(const ListRawItem& item) {
  if (!item.values || item.start > item.end || item.end > item.values->size()) {
    panic("range end index out of range for slice");
  }
  return std::vector<KelmValue>(item.values->begin() + item.start, item.values->begin() + item.end);
}

// The line number becomes part of the message, so adding or removing lines above a check changes
// its text.
KelmError check_failure(const std::string& message, int line) {
  return KelmError::unknown(message + " at kelm/container/list/list_diff.cpp:" + std::to_string(line) + ":9");
}

void append_values(ListDelta& out, const std::vector<KelmValue>& values) {
  for (const ListValues& group : ListValues::chunk_values(values)) out.append_insert(group);
}

}  // namespace

ListRawItem ListRawItem::insert(std::vector<KelmValue> values, IdFull id) {
  ListRawItem item;
  item.kind = Kind::Insert;
  // The size is read before the vector is moved from. start stays 0, so the item covers all the
  // values.
  item.end = static_cast<std::uint32_t>(values.size());
  item.values = std::make_shared<const std::vector<KelmValue>>(std::move(values));
  item.id = id;
  return item;
}

// p and len describe the list as the earlier items would have left it, not the original. With 3
// elements, retain 2 and insert 2 give p = 4 and len = 5, so a delete of 1 still fits, while a
// delete of 2 is refused.
base::Result<void, KelmError> list_state_check_diff(const ListState& state, const ListRawDiff& diff) {
  std::uint64_t len = state.len();
  std::uint64_t p = 0;
  for (const ListRawItem& item : diff) {
    switch (item.kind) {
      case ListRawItem::Kind::Retain:
        p += item.n;
        if (p > len) {
          return base::Err(check_failure("list diff retains " + std::to_string(p) + " items but state only has " +
                                             std::to_string(len), __LINE__));
        }
        break;
      case ListRawItem::Kind::Insert:
        if (p > len) {
          return base::Err(check_failure(
              "list diff inserts at " + std::to_string(p) + " but state only has " + std::to_string(len), __LINE__));
        }
        p += item.insert_count();
        len += item.insert_count();
        break;
      case ListRawItem::Kind::Delete:
        if (p + item.n > len) {
          return base::Err(check_failure("list diff deletes " + std::to_string(item.n) + " at " + std::to_string(p) +
                                             " but state only has " + std::to_string(len), __LINE__));
        }
        len -= item.n;
        break;
    }
  }
  return {};
}

// Shares the converting path, so both forms change the state identically; only the delta is
// dropped.
void list_state_apply_diff(ListState& state, const ListRawDiff& diff) { (void)list_state_apply_diff_and_convert(state, diff); }

ListDelta list_state_apply_diff_and_convert(ListState& state, const ListRawDiff& diff) {
  ListDelta out;
  std::uint64_t i = 0;
  for (const ListRawItem& item : diff) {
    switch (item.kind) {
      case ListRawItem::Kind::Retain:
        out.append_retain(item.n);
        i += item.n;
        break;
      // i stays put, since the elements after the deleted range move down to it.
      case ListRawItem::Kind::Delete:
        state.delete_range(i, i + item.n);
        out.append_delete(item.n);
        break;
      case ListRawItem::Kind::Insert: {
        std::vector<KelmValue> values = insert_values(item);
        append_values(out, values);
        // The delta and the count must both be taken before values is moved into the state.
        std::uint64_t count = values.size();
        state.insert_many(i, std::move(values), item.id);
        i += count;
        break;
      }
    }
  }
  return out;
}

// Expresses the whole state as inserts, the delta that would build it from an empty list.
ListDelta list_state_to_diff(const ListState& state) {
  ListDelta out;
  append_values(out, state.collect_values());
  return out;
}

// Reads the half-open range [start, end), so equal bounds give nothing. A position with no element
// panics, as the diff should have been checked already.
std::vector<ListElem> list_state_collect_range(const ListState& state, std::uint64_t start, std::uint64_t end) {
  std::vector<ListElem> out;
  for (std::uint64_t p = start; p < end; ++p) {
    const ListElem* e = state.get(p);
    if (!e) panic("validated list delete");
    out.push_back(*e);
  }
  return out;
}

// Two positions are in play: i counts in the list as changed so far, while the state passed in is
// still unchanged.
ListRollback list_state_record_rollback(const ListState& state, const ListRawDiff& diff) {
  ListRollback record;
  std::uint64_t i = 0, ins = 0, del = 0;
  for (const ListRawItem& item : diff) {
    switch (item.kind) {
      case ListRawItem::Kind::Retain: i += item.n; break;
      case ListRawItem::Kind::Insert:
        record.push_back({ListRollbackEntry::Kind::Remove, i, item.insert_count(), {}});
        i += item.insert_count();
        ins += item.insert_count();
        break;
      case ListRawItem::Kind::Delete: {
        // Maps i back to the unchanged state by dropping inserted elements and adding deleted
        // ones. After insert 2, delete 1 and retain 1, i is 3, so the next delete reads from 3 - 2
        // + 1 = 2.
        std::uint64_t q = i - ins + del;
        record.push_back({ListRollbackEntry::Kind::Restore, i, 0, list_state_collect_range(state, q, q + item.n)});
        del += item.n;
        break;
      }
    }
  }
  return record;
}

void list_state_apply_rollback(ListState& state, ListRollback record) {
  // Each position is valid only for the list as it stood right after that step, so later steps
  // must be undone first.
  for (auto it = record.rbegin(); it != record.rend(); ++it) {
    if (it->kind == ListRollbackEntry::Kind::Remove) {
      state.delete_range(it->pos, it->pos + it->count);
    } else {
      for (std::size_t k = 0; k < it->elements.size(); ++k) {
        // Adding k keeps the restored elements in their old order, and each returns under its own
        // id.
        state.insert(it->pos + k, std::move(it->elements[k].v), it->elements[k].id);
      }
    }
  }
}

void list_state_local_insert(ListState& state, std::uint64_t pos, const std::vector<KelmValue>& values, IdFull id) {
  state.insert_many(pos, values, id);
}

// A backward span includes pos itself: pos 4 with length -3 deletes [2, 5), while length 3 deletes
// [4, 7). A length of 0 gives equal bounds, an empty range.
void list_state_local_delete(ListState& state, std::int64_t pos, std::int64_t signed_len) {
  std::int64_t start = signed_len > 0 ? pos : pos + signed_len + 1;
  std::int64_t end = signed_len > 0 ? pos + signed_len : pos + 1;
  state.delete_range(static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end));
}

}  // namespace kelm
