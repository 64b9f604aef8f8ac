// Handler: the handle of one container of any kind, and ValueOrHandler, what a container holds
// at one place (a plain value, or the handler of a child container).
//
//   kelm::Handler h = kelm::handler_for(doc, kelm::ContainerID::root("cues", kelm::ContainerType::list()));
//   kelm::handler_container_id(h);       // cid:root-cues:List
//   kelm::handler_kind_dispatch(h);      // its current value
//   kelm::Handler same = kelm::handler_kind_switch(h);   // a second handle on the same container
//   WF_TRY_VOID(kelm::check_transferable_descendants(h));
#pragma once

#include <functional>
#include <variant>

#include "kelm/handler/list_handler.hpp"
#include "kelm/handler/map_handler.hpp"
#include "kelm/handler/scalar_handlers.hpp"
#include "kelm/handler/tree_handler.hpp"

namespace kelm {

class Handler {
 public:
  // In the order of ContainerKind.
  using Variant = std::variant<TextHandler, MapHandler, ListHandler, MovableListHandler, TreeHandler, CounterHandler,
                               UnknownHandler>;

  template <class H, class = std::enable_if_t<std::is_constructible_v<Variant, H&&>>>
  Handler(H&& h) : v_(std::forward<H>(h)) {}

  ContainerKind kind() const { return static_cast<ContainerKind>(v_.index()); }
  bool is_attached() const;
  // The attached form (none when detached).
  std::optional<AttachedRef> attached() const;
  const Variant& variant() const { return v_; }
  template <class H>
  const H* get_if() const { return std::get_if<H>(&v_); }

 private:
  Variant v_;
};

class ValueOrHandler {
 public:
  ValueOrHandler(KelmValue value) : v_(std::move(value)) {}
  ValueOrHandler(Handler handler) : v_(std::move(handler)) {}
  bool is_value() const { return v_.index() == 0; }
  const KelmValue& value() const { return std::get<0>(v_); }
  const Handler& handler() const { return std::get<1>(v_); }

 private:
  std::variant<KelmValue, Handler> v_;
};

// The attached handler of a container of doc, registering its id when new.
Handler handler_for(const DocCoreRef& doc, const ContainerID& id);

// Attached: the stored id. Detached: Normal {peer 2^64 - 1, counter 0, the handler's kind}.
ContainerID handler_container_id(const Handler& handler);
// The container's current value (a detached counter reads its local number).
KelmValue handler_kind_dispatch(const Handler& handler);
KelmValue handler_deep_value(const Handler& handler);
// Shares the document (attached) or the local content (detached).
Handler handler_kind_switch(const Handler& handler);
// A container value becomes the attached handler of that container; any other value passes.
ValueOrHandler with_arena_read(const KelmValue& value, const DocCoreRef& doc);

// Refuses, before anything is copied, a container whose content holds at any depth a
// container of the Unknown kind: ArgErr "Cannot create a container of type Unknown(k): the type
// is unknown to this version of Kelm".
base::Result<void, KelmError> check_transferable_descendants(const Handler& handler);

// ArgErr when a container value stands anywhere in the value: a child container goes in through
// the container operations, which create it.
base::Result<void, KelmError> check_value_not_container(const KelmValue& value);

// Inserting child as a new container below the attached container parent: a container attached
// to another document is refused with ArgErr "Cannot insert a container attached to another
// KelmDoc", one of the same document that is parent or one of its ancestors with ArgErr "Cannot
// insert a container into itself or its descendants", and it must pass check_transferable_descendants; then insert_op
// applies the op that places the new container (its id: the id of that op), and child's content
// is copied into it through txn. Gives the new attached handler.
using ChildInsertOp = std::function<base::Result<void, KelmError>(const ContainerID& new_id)>;
base::Result<Handler, KelmError> insert_child_container(Transaction& txn, const AttachedRef& parent,
                                                        const Handler& child, const ChildInsertOp& insert_op);

// The container type of a handler kind (Unknown has none: its handler keeps its own id).
ContainerType container_type_of(ContainerKind kind);

}  // namespace kelm
