// ListHandler and MovableListHandler: the handlers of the two sequence containers.
//
//   kelm::ListHandler cues;                                       // detached
//   WF_TRY_VOID(cues.insert(nullptr, 0, kelm::KelmValue(1)));
//   WF_TRY_VOID(cues.delete_range(nullptr, 0, 1));                // OutOfBound past the end
//
// A detached list given a transaction refuses the edit with MisuseDetachedContainer, after the
// position checks ("with_state" for a movable list's insert, after its value guard too); an empty
// delete through a transaction succeeds wherever it starts. A plain empty delete of a detached
// list is not taken as unchecked: its start must lie within the items (OutOfBound otherwise),
// as for any other delete of a detached list.
// A movable list reads like a list and also moves its elements and replaces their values; child
// containers go in at its end only (all that copying a detached movable list needs).
#pragma once

#include <cstdint>

#include "kelm/handler/handler_base.hpp"

namespace kelm {

class Handler;
struct DetachedListContent;

class ListHandler : public HandlerBase<DetachedListContent> {
 public:
  ListHandler();
  explicit ListHandler(AttachedRef ref);

  // OutOfBound when pos is beyond the length.
  base::Result<void, KelmError> insert(Transaction* txn, std::uint64_t pos, KelmValue value);
  base::Result<Handler, KelmError> insert_container(Transaction* txn, std::uint64_t pos, const Handler& child);
  base::Result<void, KelmError> delete_range(Transaction* txn, std::uint64_t pos, std::uint64_t len);

  KelmValue get_value() const;
  KelmValue get_deep_value() const;
  std::uint64_t len() const;

  base::Result<void, KelmError> transfer_into(Transaction& txn, const ListHandler& target) const;
};

struct DetachedMovableListContent;

class MovableListHandler : public HandlerBase<DetachedMovableListContent> {
 public:
  MovableListHandler();
  explicit MovableListHandler(AttachedRef ref);

  base::Result<void, KelmError> push(Transaction* txn, KelmValue value);
  base::Result<Handler, KelmError> push_container(Transaction* txn, const Handler& child);
  // Positions count visible elements; OutOfBound past the end.
  base::Result<void, KelmError> insert(Transaction* txn, std::uint64_t pos, KelmValue value);
  base::Result<void, KelmError> delete_range(Transaction* txn, std::uint64_t pos, std::uint64_t len);
  // Moves the element at from so that it stands at to afterwards.
  base::Result<void, KelmError> mov(Transaction* txn, std::uint64_t from, std::uint64_t to);
  // Gives the element at pos a new value; it keeps its place.
  // ArgErr for a value that is or holds a container: set_container makes one.
  base::Result<void, KelmError> set(Transaction* txn, std::uint64_t pos, KelmValue value);
  // The element at pos takes a new child container with the child's content as its value.
  base::Result<Handler, KelmError> set_container(Transaction* txn, std::uint64_t pos, const Handler& child);

  KelmValue get_value() const;
  KelmValue get_deep_value() const;
  std::uint64_t len() const;

  base::Result<void, KelmError> transfer_into(Transaction& txn, const MovableListHandler& target) const;
};

}  // namespace kelm
