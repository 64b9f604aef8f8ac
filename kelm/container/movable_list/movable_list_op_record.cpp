/*
 * Builds records of local list operations and completes them from the state. The check branches on
 * the kind: a range collects element ids, a single index is compared with the element the op named
 * and then stored as a view, and an unchecked record passes untouched.
 */
#include "kelm/container/movable_list/movable_list_op_record.hpp"

namespace kelm {

MovableListOpRecord MovableListOpRecord::deleted_range(std::uint32_t p, std::uint32_t n) {
  MovableListOpRecord r;
  r.kind = Kind::DeletedRange;
  r.index = p;
  r.count = n;
  return r;
}

MovableListOpRecord MovableListOpRecord::element_at(Kind kind, std::uint32_t i, std::vector<CompactIdLp> named) {
  MovableListOpRecord r;
  r.kind = kind;
  r.index = i;
  r.named = std::move(named);
  return r;
}

bool movable_list_check_op_record(const MovableListState& state, MovableListOpRecord& record) {
  switch (record.kind) {
    case MovableListOpRecord::Kind::Unchecked: return true;
    case MovableListOpRecord::Kind::DeletedRange: {
      std::uint32_t added = 0;
      // Stops at the end of the list: with index 2, count 3 and 4 visible elements it collects two
      // ids and returns false.
      for (std::uint32_t u = record.index; u < state.user_len() && added < record.count; ++u, ++added) {
        record.ids.insert(*state.element_at(u, ListIndexKind::User));
      }
      return added == record.count;
    }
    case MovableListOpRecord::Kind::ElementAt:
    case MovableListOpRecord::Kind::ElementAtTarget: {
      auto elem = state.element_at(record.index, ListIndexKind::User);
      if (!elem) return false;
      const MovableListElement* e = state.element(*elem);
      // The first named element decides; an empty list fails.
      if (record.named.empty() || !(*elem == record.named.front())) return false;
      record.entries.push_back(MovableListElemView{e->value, *elem, record.index, e->pos, e->value_id});
      return true;
    }
  }
  return false;
}

}  // namespace kelm
