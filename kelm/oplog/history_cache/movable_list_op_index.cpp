/*
 * Indexes the moves, sets and inserts of movable lists by element, so that the latest move or set
 * visible at a version is found by a short downward scan. Inserts are kept as whole runs, from
 * which creation_of works out the op id of a single element. Elements seeded from the shallow root
 * get a set and a move but no insert run, so creation_of cannot find them through their seeds.
 */
#include "kelm/oplog/history_cache/movable_list_op_index.hpp"

#include <tuple>

#include "kelm/core/panic.hpp"

namespace kelm {

// Element first, so its records are adjacent, then age. The op's counter takes no part in the
// order, which is why the search key in last_visible can leave it at 0.
bool MovableListOpIndex::Order::operator()(const ElementOpRef& a, const ElementOpRef& b) const {
  return std::make_tuple(a.element.lamport(), a.element.peer(), a.op_lamport, a.op_peer) <
         std::make_tuple(b.element.lamport(), b.element.peer(), b.op_lamport, b.op_peer);
}

void MovableListOpIndex::insert(const SlicedOp& sliced) {
  Op op = sliced.content_op();
  Lamport lamport = sliced.lamport_start();
  if (const auto* move = std::get_if<ListMove>(&op.content)) {
    // An id with the excluded lamport names no element an insert could have made.
    auto element = CompactIdLp::try_new(move->elem_id.peer, move->elem_id.lamport);
    if (element) moves_.insert(ElementMoveRecord{{*element, lamport, sliced.peer, op.counter}});
  } else if (const auto* set = std::get_if<ListSet>(&op.content)) {
    auto element = CompactIdLp::try_new(set->op->elem_id.peer, set->op->elem_id.lamport);
    if (element) sets_.insert(ElementSetRecord{{*element, lamport, sliced.peer, op.counter}, ElementValueInStore{}});
  } else if (std::holds_alternative<ListInsert>(op.content)) {
    // A run of len elements takes one entry, under the peer and lamport of its first element.
    // Deletes fall through unrecorded, since they neither create, move nor set an element.
    std::uint32_t len = atom_len(op);
    if (len > 0) inserts_.emplace(std::make_pair(sliced.peer, lamport), InsertRun{op.counter, len});
  } else if (!std::holds_alternative<ListDelete>(op.content)) {
    panic(kUnreachable);
  }
}

// The value and the position may come from different ops, so each record carries its own lamport
// and peer.
void MovableListOpIndex::insert_seeded(CompactIdLp element, KelmValue value, IdLp value_id, IdLp pos) {
  sets_.insert(ElementSetRecord{{element, value_id.lamport, value_id.peer, kSeededOpCounter},
                                ElementValueInline{std::make_shared<const KelmValue>(std::move(value))}});
  moves_.insert(ElementMoveRecord{{element, pos.lamport, pos.peer, kSeededOpCounter}});
}

namespace {

// The newest record of the element visible at vv, scanning down from the top of its range.

template <class Set>
const typename Set::value_type* last_visible(const Set& set, CompactIdLp element, const VersionVector& vv) {
  const ElementOpRef top{element, ~Lamport(0), ~PeerID(0), 0};
  for (auto it = set.upper_bound(top); it != set.begin();) {
    --it;
    if (!(it->element == element)) break;
    if (it->visible_at(vv)) return &*it;
  }
  return nullptr;
}

}  // namespace

const ElementMoveRecord* MovableListOpIndex::last_visible_move(CompactIdLp element, const VersionVector& vv) const {
  return last_visible(moves_, element, vv);
}

const ElementSetRecord* MovableListOpIndex::last_visible_set(CompactIdLp element, const VersionVector& vv) const {
  return last_visible(sets_, element, vv);
}

std::optional<ID> MovableListOpIndex::creation_of(CompactIdLp element) const {
  // Finds the last run starting at or before the element. For a run at lamport 20 with counter 7
  // and len 3, lamport 22 gives counter 9, while 23 lies past the end and gives none.
  auto it = inserts_.upper_bound(std::make_pair(element.peer(), element.lamport()));
  if (it == inserts_.begin()) return std::nullopt;
  --it;
  auto [peer, lamport] = it->first;
  // The peer is tested first: only within the same peer is the run's lamport sure not to exceed
  // the element's, so that the unsigned subtraction cannot wrap.
  if (peer != element.peer() || element.lamport() - lamport >= it->second.len) return std::nullopt;
  return ID{peer, saturating_counter_add(it->second.counter, element.lamport() - lamport)};
}

}  // namespace kelm
