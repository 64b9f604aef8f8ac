// ListEdit: a change to a list by positions, as the undo manager keeps it: items walk the list
// from its start, keeping (Retain), inserting (Insert) or removing (Delete) elements. Unlike an
// event's delta it can be inverted against the values it removed, composed with a later edit
// and transformed past an edit made at the same time, which is how an undo step's inverse is
// carried past other peers' edits.
//
//   kelm::ListEdit typed = kelm::list_edit_from_delta(event_delta);
//   kelm::ListEdit back = kelm::invert(typed, values_before, keep);     // takes it back
//   kelm::ListEdit later = kelm::transform(back, remote, true);         // after the remote edit
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kelm/container/list/list_diff.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

// An element of a movable list that an edit moved away rather than removed: it is put back by
// moving that element, so it keeps its identity and whatever others have set on it since.
struct MovedElement {
  IdLp element;
  KelmValue after;  // its value once moved: a value still equal to it was not set since
  friend bool operator==(const MovedElement&, const MovedElement&) = default;
};

// One inserted element. A child container cannot be put back as itself: its deep value is kept
// and a new container of that type, with that content, takes its place.
struct ListEditValue {
  KelmValue value;
  std::optional<ContainerType> container;
  std::optional<MovedElement> moved;
  friend bool operator==(const ListEditValue& a, const ListEditValue& b) {
    return a.container == b.container && a.value == b.value && a.moved == b.moved;
  }
};

struct ListEditItem {
  enum class Kind : std::uint8_t { Retain, Insert, Delete };
  Kind kind = Kind::Retain;
  std::uint64_t count = 0;             // Retain, Delete
  std::vector<ListEditValue> values;   // Insert
  std::uint64_t length() const { return kind == Kind::Insert ? values.size() : count; }
  friend bool operator==(const ListEditItem& a, const ListEditItem& b) {
    return a.kind == b.kind && a.count == b.count && a.values == b.values;
  }
};

class ListEdit {
 public:
  // Neighbours of one kind join, inserts go before deletes at one position, and a trailing
  // retain is dropped, so equal edits compare equal.
  void retain(std::uint64_t n);
  void insert(std::vector<ListEditValue> values);
  void remove(std::uint64_t n);
  void push(ListEditItem item);

  // Drops a trailing retain: keeping the rest is implied.
  void trim();

  const std::vector<ListEditItem>& items() const { return items_; }
  bool changes_nothing() const { return items_.empty(); }
  friend bool operator==(const ListEdit& a, const ListEdit& b) { return a.items_ == b.items_; }

 private:
  std::vector<ListEditItem> items_;
};

// An event's list delta as an edit (inserted values as they stand, child containers as ids).
ListEdit list_edit_from_delta(const ListDelta& delta);

// The edit that takes `edit` back, for a list that held `before` when `edit` was made; `keep`
// turns each removed element (its value and its index in `before`) into what puts it back.
ListEdit invert(const ListEdit& edit, const std::vector<KelmValue>& before,
                const std::function<ListEditValue(const KelmValue&, std::size_t index)>& keep);

// `first`, then `second`.
ListEdit compose(const ListEdit& first, const ListEdit& second);

// `edit` as it applies after `other`, both made on one list: elements `other` removed are no
// longer touched, and positions move past what it inserted. Where both insert at one place,
// `edit`'s elements go first when `edit_first`.
ListEdit transform(const ListEdit& edit, const ListEdit& other, bool edit_first);

// Applies `edit` to a list of values (elements past the end are left alone).
void apply_to(std::vector<KelmValue>& values, const ListEdit& edit);

}  // namespace kelm
