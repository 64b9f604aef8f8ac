#include "kelm/doc_state/deep_value.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kelm/core/mergeable_child.hpp"
#include "kelm/doc_state/child_containers.hpp"
#include "kelm/doc_state/document_state.hpp"

namespace kelm {
namespace {

// Where a child's deep value goes in its parent's value.
struct ChildPosition {
  enum class Kind : std::uint8_t { ListIndex, MapKey, MetaSlot };
  Kind kind = Kind::ListIndex;
  std::size_t index = 0;  // list position or meta slot
  std::string key;
};

struct PendingChild {
  ChildPosition position;
  ContainerIdx idx;
};

struct Frame {
  ContainerIdx idx;
  KelmValue value;
  // Taken from the back: stored in reverse of the order found.
  std::vector<PendingChild> pending;
  // Trees only: the deep value of each node's meta map, in pre-order of the nodes.
  std::vector<KelmValue> meta_slots;
  std::optional<ChildPosition> position;
  bool tree_mode = false;
  // Its result is wrapped as {"cid": its id, "value": the deep value}.
  bool with_ids = false;
};

// The nodes of a tree value in pre-order (a node, its children, then its next sibling); each
// node a map with "meta" and "children". Nodes of another shape are passed over.
template <class Value, class Visit>
void for_each_tree_node(Value& top, Visit&& visit) {
  std::vector<Value*> stack;
  auto push_children = [&](Value& list) {
    if (!list.is_list()) return;
    auto& items = [&]() -> auto& {
      if constexpr (std::is_const_v<Value>) {
        return list.as_list();
      } else {
        return list.list_value().make_mut();
      }
    }();
    for (std::size_t i = items.size(); i-- > 0;) stack.push_back(&items[i]);
  };
  push_children(top);
  while (!stack.empty()) {
    Value* node = stack.back();
    stack.pop_back();
    if (!node->is_map()) continue;
    Value* children = visit(*node);
    if (children) push_children(*children);
  }
}

class DeepWalk {
 public:
  DeepWalk(DocumentState& state, bool with_ids) : state_(state), arena_(state.arena()), with_ids_(with_ids) {}

  base::Result<KelmValue, KelmError> run(ContainerIdx top) {
    WF_TRY(Frame first, build(top, std::nullopt, with_ids_));
    if (first.pending.empty()) return wrapped(first.idx, first.with_ids, finish(first));
    on_path_.insert(top);
    stack_.push_back(std::move(first));
    for (;;) {
      Frame& frame = stack_.back();
      if (!frame.pending.empty()) {
        PendingChild child = std::move(frame.pending.back());
        frame.pending.pop_back();
        // A tree node's metadata, and all below it, reads without ids.
        const bool child_ids = frame.with_ids && child.position.kind != ChildPosition::Kind::MetaSlot;
        if (on_path_.count(child.idx)) {
          return base::Err(KelmError::decode_error("container " + debug_string(*arena_.idx_to_id(child.idx)) +
                                                   " is stored inside itself"));
        }
        if (auto known = done_.find(child.idx); known != done_.end()) {
          insert(frame, child.position, wrapped(child.idx, child_ids, known->second));
          continue;
        }
        WF_TRY(Frame next, build(child.idx, std::move(child.position), child_ids));
        if (next.pending.empty()) {
          KelmValue result = finish(next);
          done_.emplace(next.idx, result);
          insert(stack_.back(), *next.position, wrapped(next.idx, next.with_ids, std::move(result)));
          continue;
        }
        on_path_.insert(next.idx);
        stack_.push_back(std::move(next));
        continue;
      }
      Frame finished = std::move(stack_.back());
      stack_.pop_back();
      on_path_.erase(finished.idx);
      KelmValue result = finish(finished);
      if (stack_.empty() || !finished.position) return wrapped(finished.idx, finished.with_ids, std::move(result));
      done_.emplace(finished.idx, result);
      insert(stack_.back(), *finished.position, wrapped(finished.idx, finished.with_ids, std::move(result)));
    }
  }

 private:
  base::Result<Frame, KelmError> build(ContainerIdx idx, std::optional<ChildPosition> position, bool with_ids) {
    Frame frame{idx, KelmValue(), {}, {}, std::move(position), false, with_ids};
    // A container the store does not hold reads as empty; every read leaves the store as it was.
    WF_TRY(std::optional<KelmValue> value, state_.peek_value(idx));
    if (!value) {
      frame.value = empty_value_of_kind(idx.container_type());
      return frame;
    }
    frame.value = std::move(*value);
    const ContainerKind kind = idx.container_type().kind();
    if (kind == ContainerKind::Tree && frame.value.is_list()) {
      frame.tree_mode = true;
      for_each_tree_node(std::as_const(frame.value), [&](const KelmValue& node) -> const KelmValue* {
        const KelmMap& entries = node.as_map();
        auto meta = entries.find("meta");
        if (meta != entries.end() && meta->second.is_container()) {
          ChildPosition at{ChildPosition::Kind::MetaSlot, frame.meta_slots.size(), {}};
          frame.pending.push_back({std::move(at), arena_.register_with_parent(meta->second.as_container(), idx)});
        }
        frame.meta_slots.emplace_back();
        auto children = entries.find("children");
        return children == entries.end() ? nullptr : &children->second;
      });
    } else if (frame.value.is_list()) {
      const KelmList& items = frame.value.as_list();
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].is_container()) continue;
        frame.pending.push_back({{ChildPosition::Kind::ListIndex, i, {}}, arena_.register_with_parent(items[i].as_container(), idx)});
      }
    } else if (frame.value.is_map()) {
      for (const auto& [key, v] : frame.value.as_map()) {
        if (v.is_container()) {
          frame.pending.push_back({{ChildPosition::Kind::MapKey, 0, key}, arena_.register_with_parent(v.as_container(), idx)});
        }
      }
      if (std::optional<ContainerID> id = arena_.idx_to_id(idx)) {
        for (auto& [key, child] : mergeable_children_of_map(*id, frame.value)) {
          frame.pending.push_back({{ChildPosition::Kind::MapKey, 0, std::string(key.view())}, arena_.register_container(child)});
        }
      }
    }
    std::reverse(frame.pending.begin(), frame.pending.end());
    return frame;
  }

  // Results are kept unwrapped (done_): one container may be met with and without ids.
  KelmValue wrapped(ContainerIdx idx, bool with_ids, KelmValue value) const {
    if (!with_ids) return value;
    std::optional<ContainerID> id = arena_.idx_to_id(idx);
    KelmMap out;
    out.emplace("cid", KelmValue::string(id ? to_string(*id) : std::string()));
    out.emplace("value", std::move(value));
    return KelmValue::map(std::move(out));
  }

  static void insert(Frame& parent, const ChildPosition& at, KelmValue child) {
    switch (at.kind) {
      case ChildPosition::Kind::ListIndex: parent.value.list_value().make_mut()[at.index] = std::move(child); break;
      case ChildPosition::Kind::MapKey: parent.value.map_value().make_mut()[at.key] = std::move(child); break;
      case ChildPosition::Kind::MetaSlot: parent.meta_slots[at.index] = std::move(child); break;
    }
  }

  static KelmValue finish(Frame& frame) {
    if (frame.tree_mode) {
      std::size_t slot = 0;
      for_each_tree_node(frame.value, [&](KelmValue& node) -> KelmValue* {
        KelmMap& entries = node.map_value().make_mut();
        auto meta = entries.find("meta");
        if (meta != entries.end() && slot < frame.meta_slots.size()) {
          // A node whose meta map was not a container keeps what it had.
          if (meta->second.is_container()) meta->second = std::move(frame.meta_slots[slot]);
        }
        ++slot;
        auto children = entries.find("children");
        return children == entries.end() ? nullptr : &children->second;
      });
    }
    if (frame.value.is_map()) {
      // Entries go into a fresh map in the order read: the order every reader has seen so far.
      KelmMap out;
      for (auto& [key, v] : frame.value.map_value().make_mut()) out.emplace(key, std::move(v));
      return KelmValue::map(std::move(out));
    }
    return std::move(frame.value);
  }

  DocumentState& state_;
  const SharedArena& arena_;
  const bool with_ids_;
  std::vector<Frame> stack_;
  std::unordered_set<ContainerIdx> on_path_;
  // Children already read in this walk: bytes from outside may name one container many times.
  std::unordered_map<ContainerIdx, KelmValue> done_;
};

bool reads_empty(const KelmValue& value) {
  switch (value.kind()) {
    case ValueKind::Null: return true;
    case ValueKind::Double: return value.as_double() == 0.0;
    case ValueKind::String: return value.as_string().empty();
    case ValueKind::List: return value.as_list().empty();
    case ValueKind::Map: return value.as_map().empty();
    default: return false;
  }
}

}  // namespace

base::Result<KelmValue, KelmError> deep_value_of_container(DocumentState& state, ContainerIdx idx, bool with_ids) {
  return DeepWalk(state, with_ids).run(idx);
}

base::Result<KelmValue, KelmError> roots_deep_value(DocumentState& state, bool held_only, bool with_ids) {
  state.register_table_roots();
  // Names in the order each first appears.
  std::vector<std::string> names;
  std::unordered_map<std::string, ContainerIdx> chosen;
  std::unordered_set<std::string> chosen_holds;
  for (ContainerIdx root : state.arena().root_containers()) {
    std::optional<ContainerID> id = state.arena().idx_to_id(root);
    if (!id || (held_only && !state.has_container(root))) continue;
    std::string name(id->name().str());
    WF_TRY(std::optional<KelmValue> shallow, state.peek_value(root));
    const bool holds = shallow && !reads_empty(*shallow);
    auto [at, fresh] = chosen.emplace(name, root);
    if (fresh) {
      names.push_back(name);
    } else if (!holds && chosen_holds.count(name)) {
      continue;
    } else {
      at->second = root;
    }
    if (holds) chosen_holds.insert(name);
  }
  KelmMap out;
  for (const std::string& name : names) {
    WF_TRY(KelmValue deep, deep_value_of_container(state, chosen.at(name), with_ids));
    out.emplace(name, std::move(deep));
  }
  return KelmValue::map(std::move(out));
}

}  // namespace kelm
