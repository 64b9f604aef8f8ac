// MovableListOpIndex: every move and every set of movable-list elements the history holds,
// ordered by (element lamport, element peer, op lamport, op peer), and the inserts that created
// elements, so an element's position and value at any version are the first visible records
// scanning down from the newest.
//
//   kelm::MovableListOpIndex index;
//   index.insert(kelm::SlicedOp::whole(change, op));            // a move, set or insert
//   index.insert_seeded(elem, value, value_id, pos);            // an element at the shallow root
//   const kelm::ElementMoveRecord* m = index.last_visible_move(elem, vv);
//   std::optional<kelm::ID> created = index.creation_of(elem);  // the insert that made it
//
// Seeded records carry no real op (a negative op counter) and are visible at every version.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "kelm/core/kelm_value.hpp"
#include "kelm/oplog/history_cache/sliced_op.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

inline constexpr Counter kSeededOpCounter = -1;

// The op a record stands for, and the element it moved or set.
struct ElementOpRef {
  CompactIdLp element;
  Lamport op_lamport = 0;
  PeerID op_peer = 0;
  Counter op_counter = 0;

  bool is_seeded() const { return op_counter < 0; }
  bool visible_at(const VersionVector& vv) const { return is_seeded() || vv.get_or_zero(op_peer) > op_counter; }
  IdLp op_idlp() const { return IdLp{op_peer, op_lamport}; }
};

struct ElementMoveRecord : ElementOpRef {};

// The set op (op_peer, op_counter) in the change store holds the value.
struct ElementValueInStore {};
// A value seeded from the shallow root.
struct ElementValueInline {
  std::shared_ptr<const KelmValue> value;
};

struct ElementSetRecord : ElementOpRef {
  std::variant<ElementValueInStore, ElementValueInline> value;
};

class MovableListOpIndex {
 public:
  // Records a move or a set; an insert records the elements it creates; deletions nothing.
  void insert(const SlicedOp& op);
  // The element's value and position as the shallow-root state holds them.
  void insert_seeded(CompactIdLp element, KelmValue value, IdLp value_id, IdLp pos);

  const ElementMoveRecord* last_visible_move(CompactIdLp element, const VersionVector& vv) const;
  const ElementSetRecord* last_visible_set(CompactIdLp element, const VersionVector& vv) const;
  // The ID of the insert op that created the element, when the history holds it.
  std::optional<ID> creation_of(CompactIdLp element) const;

  std::size_t move_count() const { return moves_.size(); }
  std::size_t set_count() const { return sets_.size(); }

 private:
  // Transparent: a bound is looked up by its op reference alone, without a whole record.
  struct Order {
    using is_transparent = void;
    bool operator()(const ElementOpRef& a, const ElementOpRef& b) const;
  };
  struct InsertRun {
    Counter counter = 0;
    std::uint32_t len = 0;
  };

  std::set<ElementMoveRecord, Order> moves_;
  std::set<ElementSetRecord, Order> sets_;
  // Per peer, by the lamport of a movable-list insert's first element: its counter and length.
  std::map<std::pair<PeerID, Lamport>, InsertRun> inserts_;
};

}  // namespace kelm
