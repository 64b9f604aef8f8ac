// Handlers of every kind and the insertion of child containers. A container of a kind this
// version does not know, met anywhere in what an insertion would copy, is refused with
// "Cannot create a container of type Unknown(k): the type is unknown to this version of Kelm",
// the text of the insertion check, also where the tree's copy of node metadata meets one (whose
// own text would stop after "Unknown(k)"): one refusal, one text, and it says why.
#include "kelm/handler/handler.hpp"

#include <vector>

#include "kelm/core/panic.hpp"
#include "kelm/handler/container_reads.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {
namespace {

template <class H>
std::optional<AttachedRef> attached_of(const H& h) {
  if constexpr (std::is_same_v<H, UnknownHandler>) {
    return h.attached();
  } else {
    return h.is_attached() ? std::optional<AttachedRef>(h.attached()) : std::nullopt;
  }
}

Handler attached_handler(AttachedRef ref) {
  switch (ref.id.container_type().kind()) {
    case ContainerKind::Text: return TextHandler(std::move(ref));
    case ContainerKind::Map: return MapHandler(std::move(ref));
    case ContainerKind::List: return ListHandler(std::move(ref));
    case ContainerKind::MovableList: return MovableListHandler(std::move(ref));
    case ContainerKind::Tree: return TreeHandler(std::move(ref));
    case ContainerKind::Counter: return CounterHandler(std::move(ref));
    case ContainerKind::Unknown: break;
  }
  return UnknownHandler(std::move(ref));
}

// A new attached handler of source's kind for new_id, filled with source's content.
template <class H>
base::Result<H, KelmError> attach_content(const H& source, Transaction& txn, const AttachedRef& parent,
                                          const ContainerID& new_id) {
  ContainerIdx idx = parent.doc->register_container(new_id, parent.idx);
  H out(AttachedRef{parent.doc, new_id, idx});
  WF_TRY_VOID(source.transfer_into(txn, out));
  if (!source.is_attached()) source.record_attached(out.attached());
  return out;
}

}  // namespace

bool Handler::is_attached() const { return attached().has_value(); }

std::optional<AttachedRef> Handler::attached() const {
  return std::visit([](const auto& h) { return attached_of(h); }, v_);
}

ContainerType container_type_of(ContainerKind kind) {
  switch (kind) {
    case ContainerKind::Text: return ContainerType::text();
    case ContainerKind::Map: return ContainerType::map();
    case ContainerKind::List: return ContainerType::list();
    case ContainerKind::MovableList: return ContainerType::movable_list();
    case ContainerKind::Tree: return ContainerType::tree();
    case ContainerKind::Counter: return ContainerType::counter();
    case ContainerKind::Unknown: break;
  }
  panic(kUnreachable);
}

Handler handler_for(const DocCoreRef& doc, const ContainerID& id) {
  return attached_handler(AttachedRef{doc, id, doc->register_container(id)});
}

ContainerID handler_container_id(const Handler& handler) {
  if (auto ref = handler.attached()) return ref->id;
  return ContainerID::normal(kPeerIdMax, 0, container_type_of(handler.kind()));
}

KelmValue handler_kind_dispatch(const Handler& handler) {
  return std::visit([](const auto& h) { return h.get_value(); }, handler.variant());
}

KelmValue handler_deep_value(const Handler& handler) {
  return std::visit(
      [](const auto& h) -> KelmValue {
        using H = std::decay_t<decltype(h)>;
        if constexpr (std::is_same_v<H, MapHandler> || std::is_same_v<H, ListHandler> ||
                      std::is_same_v<H, MovableListHandler> || std::is_same_v<H, TreeHandler>) {
          return h.get_deep_value();
        } else {
          return h.get_value();
        }
      },
      handler.variant());
}

KelmValue handler_value_deep_value(const ValueOrHandler& value) {
  if (value.is_value()) return value.value();
  const Handler& handler = value.handler();
  if (const auto* tree = handler.get_if<TreeHandler>()) return tree->get_value();
  return handler_deep_value(handler);
}

Handler handler_kind_switch(const Handler& handler) { return handler; }

ValueOrHandler with_arena_read(const KelmValue& value, const DocCoreRef& doc) {
  if (!value.is_container()) return value;
  return handler_for(doc, value.as_container());
}

base::Result<void, KelmError> check_value_not_container(const KelmValue& value) {
  std::vector<const KelmValue*> pending{&value};
  while (!pending.empty()) {
    const KelmValue* v = pending.back();
    pending.pop_back();
    if (v->is_container()) {
      return base::Err(KelmError::arg_err(
          "Cannot use a KelmValue::Container as a regular value. To create a child container, use "
          "insert_container/set_container, or ensure_mergeable_* on maps for mergeable children"));
    }
    if (v->is_list()) {
      for (const KelmValue& item : v->as_list()) pending.push_back(&item);
    } else if (v->is_map()) {
      for (const auto& [key, item] : v->as_map()) pending.push_back(&item);
    }
  }
  return {};
}

base::Result<void, KelmError> check_transferable_descendants(const Handler& handler) {
  // Containers still to look into; the first refusal ends the whole check.
  std::vector<Handler> pending{handler};
  auto push_children = [&](const KelmValue& values, const DocCoreRef& doc) {
    auto visit = [&](const KelmValue& v) {
      if (v.is_container()) pending.push_back(handler_for(doc, v.as_container()));
    };
    if (values.is_map()) {
      for (const auto& [key, v] : values.as_map()) visit(v);
    } else {
      for (const KelmValue& v : values.as_list()) visit(v);
    }
  };
  while (!pending.empty()) {
    Handler h = std::move(pending.back());
    pending.pop_back();
    std::optional<AttachedRef> ref = h.attached();
    switch (h.kind()) {
      case ContainerKind::Map:
      case ContainerKind::List:
      case ContainerKind::MovableList:
        if (ref) push_children(handler_kind_dispatch(h), ref->doc);
        break;
      case ContainerKind::Tree: {
        if (!ref) panic(kUnreachable);
        const TreeHandler& tree = *h.get_if<TreeHandler>();
        // Every node's metadata map, parents before children.
        std::vector<TreeID> nodes = tree.children(TreeParentId::root());
        std::vector<Handler> metas;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
          WF_TRY(MapHandler meta, tree.get_meta(nodes[i]));
          metas.emplace_back(std::move(meta));
          for (TreeID child : tree.children(TreeParentId::node(nodes[i]))) nodes.push_back(child);
        }
        for (std::size_t i = metas.size(); i-- > 0;) pending.push_back(std::move(metas[i]));
        break;
      }
      case ContainerKind::Text:
      case ContainerKind::Counter: break;
      case ContainerKind::Unknown:
        return base::Err(KelmError::arg_err("Cannot create a container of type " +
                                            to_string(handler_container_id(h).container_type()) +
                                            ": the type is unknown to this version of Kelm"));
    }
  }
  return {};
}

// The content of child copied into the container new_id that was just inserted.
static base::Result<Handler, KelmError> copy_child_content(Transaction& txn, const AttachedRef& parent,
                                                           const Handler& child, const ContainerID& new_id);

namespace {

// Before anything is recorded: every attached container in child, itself or nested in detached
// ones, belongs to the parent's document and holds no container of a kind this version cannot
// copy, and none is the parent or above it (a copy into the container itself or below it would
// copy what it is still copying).
base::Result<void, KelmError> check_child_insertable(const Handler& child, const AttachedRef& parent) {
  std::vector<Handler> pending{child};
  auto push = [&](const ValueOrHandler& item) {
    if (!item.is_value()) pending.push_back(item.handler());
  };
  while (!pending.empty()) {
    Handler h = std::move(pending.back());
    pending.pop_back();
    if (std::optional<AttachedRef> ref = h.attached()) {
      if (ref->doc != parent.doc) {
        return base::Err(KelmError::arg_err("Cannot insert a container attached to another KelmDoc"));
      }
      bool inside = false;
      parent.doc->arena().for_each_ancestor(parent.idx, [&](ContainerIdx at) { inside = inside || at == ref->idx; });
      if (inside) return base::Err(KelmError::arg_err("Cannot insert a container into itself or its descendants"));
      WF_TRY_VOID(check_transferable_descendants(h));
      continue;
    }
    if (const auto* map = h.get_if<MapHandler>()) {
      map_for_each(*map, [&](const std::string&, const ValueOrHandler& item) { push(item); });
    } else if (const auto* list = h.get_if<ListHandler>()) {
      for (std::uint64_t i = 0, n = list->len(); i < n; ++i) push(*list_get(*list, i));
    } else if (const auto* movable = h.get_if<MovableListHandler>()) {
      for (std::uint64_t i = 0, n = movable->len(); i < n; ++i) push(*list_get(*movable, i));
    } else if (const auto* tree = h.get_if<TreeHandler>()) {
      std::vector<TreeID> nodes = tree->children(TreeParentId::root());
      for (std::size_t i = 0; i < nodes.size(); ++i) {
        WF_TRY(MapHandler meta, tree->get_meta(nodes[i]));
        pending.emplace_back(std::move(meta));
        for (TreeID below : tree->children(TreeParentId::node(nodes[i]))) nodes.push_back(below);
      }
    }
  }
  return {};
}

}  // namespace

base::Result<Handler, KelmError> insert_child_container(Transaction& txn, const AttachedRef& parent,
                                                        const Handler& child, const ChildInsertOp& insert_op) {
  WF_TRY_VOID(check_child_insertable(child, parent));
  // Another document's transaction: refused by the insert's op, after the child is checked.
  WF_TRY_VOID(check_edit_txn(&txn, parent));
  // The insert, then the copy of the child's content; a copy that fails part-way leaves what it
  // recorded, as any edit of several ops does.
  ContainerID new_id = ContainerID::normal(txn.next_id().id(), container_type_of(child.kind()));
  WF_TRY_VOID(insert_op(new_id));
  return copy_child_content(txn, parent, child, new_id);
}

static base::Result<Handler, KelmError> copy_child_content(Transaction& txn, const AttachedRef& parent,
                                                           const Handler& child, const ContainerID& new_id) {
  return std::visit(
      [&](const auto& source) -> base::Result<Handler, KelmError> {
        using H = std::decay_t<decltype(source)>;
        if constexpr (std::is_same_v<H, UnknownHandler>) {
          panic(kUnreachable);  // refused by the descendant check
        } else if constexpr (std::is_same_v<H, TreeHandler>) {
          WF_TRY(TreeHandler made, attach_tree_content(source, txn, parent, new_id));
          return Handler(std::move(made));
        } else {
          WF_TRY(H made, attach_content(source, txn, parent, new_id));
          return Handler(std::move(made));
        }
      },
      child.variant());
}

base::Result<TreeHandler, KelmError> attach_tree_content(const TreeHandler& source, Transaction& txn,
                                                         const AttachedRef& parent, const ContainerID& new_id) {
  if (new_id.container_type().kind() != ContainerKind::Tree) panic(kUnreachable);
  return attach_content(source, txn, parent, new_id);
}

}  // namespace kelm

namespace kelm {

base::Result<void, KelmError> check_edit_txn(const Transaction* txn, const AttachedRef& ref) {
  if (!txn) return base::Err(KelmError::auto_commit_not_started());
  // Named by their peers: the transaction's document, then the handler's.
  if (txn->doc() != ref.doc.get()) return base::Err(KelmError::unmatched_context(txn->peer(), ref.doc->peer()));
  return {};
}

}  // namespace kelm
