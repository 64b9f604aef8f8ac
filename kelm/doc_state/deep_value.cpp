// Deep values without recursion; roots of one name ranked by their types, as deep_value.hpp says.
#include "kelm/doc_state/deep_value.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "kelm/core/map_read_order.hpp"
#include "kelm/doc_state/child_containers.hpp"
#include "kelm/doc_state/document_state.hpp"

namespace kelm {
namespace {

// Where a child's deep value goes in the frame that names it.
struct ChildPosition {
  enum class Kind : std::uint8_t { ListIndex, MapSlot, MetaSlot };
  Kind kind = Kind::ListIndex;
  std::uint32_t index = 0;  // list position, slot in the walk's slot stack, or meta slot
};

struct PendingChild {
  ChildPosition position;
  ContainerIdx idx;
  // The arena took the link to the container naming it (see deep_value_cache.hpp).
  bool linked = true;
};

// One entry of a map being read, in the order readers see: its key and value where they are
// held, and the deep value of the child it names once read.
struct MapSlot {
  MapSlot(std::string_view key, const KelmValue& value) : key(key), value(&value) {}
  std::string_view key;
  const KelmValue* value;
  KelmValue child;
  bool has_child = false;
};

struct Frame {
  ContainerIdx idx;
  std::optional<ChildPosition> position;
  // As PendingChild::linked, for the container that named it.
  bool linked = true;
  // Its result may be kept in the cache: every child read has it as its arena parent and was
  // kept itself.
  bool keep = true;
  // Its result is wrapped as {"cid": its id, "value": the deep value}.
  bool with_ids = false;
  // Maps: the walk's slots from first_slot on; `entries` (or `value`, for a map read whole)
  // holds what they point into.
  bool is_map = false;
  std::size_t first_slot = 0;
  std::optional<MapEntries> entries;
  // Other kinds: the shallow value, each child's deep value put in its place.
  KelmValue value;
  // Trees only: the deep value of each node's meta map, in pre-order of the nodes.
  std::vector<KelmValue> meta_slots;
  bool tree_mode = false;
  // Its children still to read are the walk's pending ones from here on while it is on top,
  // taken from the back.
  std::size_t first_pending = 0;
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

// Each map is built once, from its entries where the store holds them, straight in the order
// its shallow value shows; the frames share one stack of map slots and one of pending children.
class DeepWalk {
 public:
  DeepWalk(DocumentState& state, bool with_ids)
      : state_(state), arena_(state.arena()), cache_(state.deep_value_cache()), with_ids_(with_ids) {}

  base::Result<KelmValue, KelmError> run(ContainerIdx top) {
    if (!cache_) return walk(top);
    cache_->check_links(arena_);
    if (const KelmValue* kept = cache_->find(top, with_ids_)) return wrapped(top, with_ids_, *kept);
    auto result = walk(top);
    // A link the walk moved (stored bytes naming a container twice) breaks what was kept on the way.
    cache_->check_links(arena_);
    return result;
  }

 private:
  static constexpr std::uint32_t kOnPath = std::numeric_limits<std::uint32_t>::max();

  base::Result<KelmValue, KelmError> walk(ContainerIdx top) {
    stack_.clear();
    slots_.clear();
    pending_.clear();
    visited_.clear();
    done_.clear();
    done_kept_.clear();
    WF_TRY_VOID(open(top, std::nullopt, with_ids_, true));
    visited_.emplace(top.to_u32(), kOnPath);
    for (;;) {
      Frame& frame = stack_.back();
      if (pending_.size() > frame.first_pending) {
        const PendingChild child = pending_.back();
        pending_.pop_back();
        // A tree node's metadata, and all below it, reads without ids.
        const bool child_ids = frame.with_ids && child.position.kind != ChildPosition::Kind::MetaSlot;
        if (auto known = visited_.find(child.idx.to_u32()); known != visited_.end()) {
          if (known->second == kOnPath) {
            return base::Err(KelmError::decode_error("container " + debug_string(*arena_.idx_to_id(child.idx)) +
                                                     " is stored inside itself"));
          }
          frame.keep = frame.keep && child.linked && done_kept_[known->second];
          insert(frame, child.position, wrapped(child.idx, child_ids, done_[known->second]));
          continue;
        }
        if (const KelmValue* kept = cache_ ? cache_->find(child.idx, child_ids) : nullptr) {
          frame.keep = frame.keep && child.linked;
          // A later mention reuses it, as it would reuse a value read in this walk.
          remember(child.idx, *kept, true);
          insert(frame, child.position, wrapped(child.idx, child_ids, *kept));
          continue;
        }
        WF_TRY_VOID(open(child.idx, child.position, child_ids, child.linked));
        visited_.emplace(child.idx.to_u32(), kOnPath);
        continue;
      }
      KelmValue result = finish(frame);
      const ContainerIdx idx = frame.idx;
      const bool with_ids = frame.with_ids;
      const bool keep = frame.keep;
      const bool linked = frame.linked;
      const std::optional<ChildPosition> position = frame.position;
      stack_.pop_back();
      if (cache_ && keep) cache_->put(idx, with_ids, result);
      if (stack_.empty() || !position) return wrapped(idx, with_ids, std::move(result));
      remember(idx, result, keep);
      Frame& parent = stack_.back();
      parent.keep = parent.keep && keep && linked;
      insert(parent, *position, wrapped(idx, with_ids, std::move(result)));
    }
  }

  // Kept unwrapped for a second mention: it may be met with and without ids.
  void remember(ContainerIdx idx, const KelmValue& result, bool kept) {
    visited_.insert_or_assign(idx.to_u32(), static_cast<std::uint32_t>(done_.size()));
    done_.push_back(result);
    done_kept_.push_back(kept);
  }

  // A new frame on top of the stack, its children pending.
  base::Result<void, KelmError> open(ContainerIdx idx, std::optional<ChildPosition> position, bool with_ids,
                                     bool linked) {
    Frame& frame = stack_.emplace_back();
    frame.idx = idx;
    frame.position = position;
    frame.linked = linked;
    frame.with_ids = with_ids;
    frame.first_pending = pending_.size();
    if (idx.container_type().kind() == ContainerKind::Map) {
      WF_TRY(std::optional<MapEntries> entries, state_.peek_map_entries(idx));
      if (entries) {
        open_map(frame, std::move(entries));
        return {};
      }
    }
    // A container the store does not hold reads as empty; every read leaves the store as it was.
    WF_TRY(std::optional<KelmValue> value, state_.peek_value(idx));
    if (!value) {
      frame.value = empty_value_of_kind(idx.container_type());
      if (frame.value.is_map()) open_map(frame, std::nullopt);
      return {};
    }
    frame.value = std::move(*value);
    const ContainerKind kind = idx.container_type().kind();
    if (kind == ContainerKind::Tree && frame.value.is_list()) {
      frame.tree_mode = true;
      for_each_tree_node(std::as_const(frame.value), [&](const KelmValue& node) -> const KelmValue* {
        const KelmMap& entries = node.as_map();
        auto meta = entries.find("meta");
        if (meta != entries.end() && meta->second.is_container()) {
          ChildPosition at{ChildPosition::Kind::MetaSlot, static_cast<std::uint32_t>(frame.meta_slots.size())};
          pending_.push_back(linked_child(at, meta->second.as_container(), idx));
        }
        frame.meta_slots.emplace_back();
        auto children = entries.find("children");
        return children == entries.end() ? nullptr : &children->second;
      });
    } else if (frame.value.is_list()) {
      const KelmList& items = frame.value.as_list();
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].is_container()) found_child(items[i].as_container(), i);
      }
      add_found_children(idx, ChildPosition::Kind::ListIndex);
    } else if (frame.value.is_map()) {
      open_map(frame, std::nullopt);
      return {};
    }
    std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(frame.first_pending), pending_.end());
    return {};
  }

  // The slots of a map in read order, from its held entries or else from its value read whole,
  // and its children: the containers it names, then the mergeable children its markers stand for.
  void open_map(Frame& frame, std::optional<MapEntries> entries) {
    frame.is_map = true;
    frame.first_slot = slots_.size();
    auto in_slot_order = [&](auto&& visit) {
      for (std::size_t i = frame.first_slot; i < slots_.size(); ++i) visit(i);
    };
    const KelmMap* whole = entries ? entries->built() : &frame.value.as_map();
    if (!whole) {
      keys_.clear();
      values_.clear();
      entries->for_each([&](std::string_view key, const KelmValue& value) {
        keys_.push_back(key);
        values_.push_back(&value);
      });
      for (std::uint32_t i : read_order_.of(keys_)) slots_.emplace_back(keys_[i], *values_[i]);
      frame.entries = std::move(entries);
      add_map_children(frame, in_slot_order);
      return;
    }
    if (!entries && frame.value.map_value().use_count() == 1) {
      for (const auto& [key, value] : frame.value.as_map()) slots_.emplace_back(key, value);
      add_map_children(frame, in_slot_order);
      return;
    }
    // A map value held elsewhere too is read through a copy, as it always was: a copy need not
    // iterate in the same order (one standard library inserts the entries anew), and its
    // children are still met in the order of the value read.
    const KelmValue source = entries ? KelmValue() : frame.value;
    const KelmMap& read = entries ? *whole : source.as_map();
    frame.value = KelmValue::map(read);
    frame.entries = std::move(entries);
    const KelmMap& copy = frame.value.as_map();
    std::vector<std::pair<const KelmValue*, std::uint32_t>> slot_of;
    for (const auto& [key, value] : copy) {
      slot_of.emplace_back(&value, static_cast<std::uint32_t>(slots_.size()));
      slots_.emplace_back(key, value);
    }
    std::sort(slot_of.begin(), slot_of.end());
    add_map_children(frame, [&](auto&& visit) {
      for (const auto& entry : read) {
        const KelmValue* in_copy = &copy.find(entry.first)->second;
        visit(std::lower_bound(slot_of.begin(), slot_of.end(), std::make_pair(in_copy, std::uint32_t(0)))->second);
      }
    });
  }

  // The children among a map's slots, met in the order `for_each_slot` gives them.
  template <class ForEachSlot>
  void add_map_children(const Frame& frame, ForEachSlot&& for_each_slot) {
    for_each_slot([&](std::size_t i) {
      const KelmValue& value = *slots_[i].value;
      if (value.is_container()) found_child(value.as_container(), i);
    });
    add_found_children(frame.idx, ChildPosition::Kind::MapSlot);
    std::optional<ContainerID> id;
    bool parent_known = true;
    for_each_slot([&](std::size_t i) {
      const MapSlot& slot = slots_[i];
      if (!parent_known || !slot.value->is_binary()) return;
      if (!id && !(id = arena_.idx_to_id(frame.idx))) {
        parent_known = false;
        return;
      }
      if (std::optional<ContainerID> child = mergeable_child_of_entry(*id, slot.key, *slot.value)) {
        ChildPosition at{ChildPosition::Kind::MapSlot, static_cast<std::uint32_t>(i)};
        pending_.push_back(linked_child(at, *child, frame.idx));
      }
    });
    std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(frame.first_pending), pending_.end());
  }

  void found_child(const ContainerID& id, std::size_t at) {
    found_ids_.push_back(&id);
    found_at_.push_back(static_cast<std::uint32_t>(at));
  }

  // The children found so far become pending, registered under their parent all at once.
  void add_found_children(ContainerIdx parent, ChildPosition::Kind kind) {
    if (found_ids_.empty()) return;
    registered_.clear();
    const bool linked = arena_.register_with_parent(found_ids_, parent, registered_);
    for (std::size_t k = 0; k < registered_.size(); ++k) {
      pending_.push_back({{kind, found_at_[k]}, registered_[k], linked});
    }
    found_ids_.clear();
    found_at_.clear();
  }

  PendingChild linked_child(ChildPosition at, const ContainerID& id, ContainerIdx parent) const {
    if (std::optional<ContainerIdx> child = arena_.register_child_link(id, parent)) return {at, *child, true};
    return {at, arena_.register_container(id), false};
  }

  KelmValue wrapped(ContainerIdx idx, bool with_ids, KelmValue value) const {
    if (!with_ids) return value;
    std::optional<ContainerID> id = arena_.idx_to_id(idx);
    KelmMap out;
    out.emplace("cid", KelmValue::string(id ? to_string(*id) : std::string()));
    out.emplace("value", std::move(value));
    return KelmValue::map(std::move(out));
  }

  void insert(Frame& parent, const ChildPosition& at, KelmValue child) {
    switch (at.kind) {
      case ChildPosition::Kind::ListIndex: parent.value.list_value().make_mut()[at.index] = std::move(child); break;
      case ChildPosition::Kind::MapSlot:
        slots_[at.index].child = std::move(child);
        slots_[at.index].has_child = true;
        break;
      case ChildPosition::Kind::MetaSlot: parent.meta_slots[at.index] = std::move(child); break;
    }
  }

  KelmValue finish(Frame& frame) {
    if (frame.is_map) {
      // Entries go into a fresh map in the order read: the order every reader has seen so far.
      KelmMap out;
      for (std::size_t i = frame.first_slot; i < slots_.size(); ++i) {
        MapSlot& slot = slots_[i];
        if (slot.has_child) {
          out.emplace(std::piecewise_construct, std::forward_as_tuple(slot.key), std::forward_as_tuple(std::move(slot.child)));
        } else {
          out.emplace(std::piecewise_construct, std::forward_as_tuple(slot.key), std::forward_as_tuple(*slot.value));
        }
      }
      slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(frame.first_slot), slots_.end());
      return KelmValue::map(std::move(out));
    }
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
    return std::move(frame.value);
  }

  DocumentState& state_;
  const SharedArena& arena_;
  DeepValueCache* const cache_;
  const bool with_ids_;
  std::vector<Frame> stack_;
  std::vector<MapSlot> slots_;
  std::vector<PendingChild> pending_;
  // Per container met: on the path down (kOnPath), or read, with its result in done_ (bytes
  // from outside may name one container many times).
  boost::unordered_flat_map<std::uint32_t, std::uint32_t> visited_;
  std::deque<KelmValue> done_;
  std::vector<bool> done_kept_;
  // Scratch: the children of the container being opened, and a map's entries in key order.
  std::vector<const ContainerID*> found_ids_;
  std::vector<std::uint32_t> found_at_;
  std::vector<ContainerIdx> registered_;
  std::vector<std::string_view> keys_;
  std::vector<const KelmValue*> values_;
  MapReadOrder read_order_;
};

// A root's value holds nothing: counters (at 0.0 too) and unknown roots always say something.
bool reads_empty(const KelmValue& value) {
  switch (value.kind()) {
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
  DeepValueCache* cache = state.deep_value_cache();
  if (cache) cache->check_links(state.arena());
  // Names in the order each first appears.
  std::vector<std::string> names;
  std::unordered_map<std::string, ContainerIdx> chosen;
  std::unordered_set<std::string> chosen_holds;
  for (ContainerIdx root : state.arena().root_containers()) {
    std::optional<ContainerID> id = state.arena().idx_to_id(root);
    if (!id || (held_only && !state.has_container(root))) continue;
    // Only named, never made: no export could carry it.
    if (!is_valid_root_name(id->name().view())) continue;
    std::string name(id->name().str());
    // A deep value kept for a held root is as empty as its shallow value, and at hand.
    const KelmValue* kept = cache && state.has_container(root) ? cache->find(root, with_ids) : nullptr;
    bool holds = kept && !reads_empty(*kept);
    if (!kept) {
      WF_TRY(std::optional<KelmValue> shallow, state.peek_value(root));
      holds = shallow && !reads_empty(*shallow);
    }
    auto [at, fresh] = chosen.emplace(name, root);
    if (fresh) {
      names.push_back(name);
    } else {
      // Every replica ranks the roots of one name alike (see deep_value.hpp): one that holds
      // something first, then the later type.
      const bool chosen_held = chosen_holds.count(name) != 0;
      if (chosen_held && !holds) continue;
      if (chosen_held == holds && id->container_type() < state.arena().idx_to_id(at->second)->container_type()) continue;
      at->second = root;
    }
    if (holds) chosen_holds.insert(name);
  }
  KelmMap out;
  // One walk for every root: what it keeps from one to the next is scratch space only.
  DeepWalk walk(state, with_ids);
  const RootVisibility* visibility = state.root_visibility();
  for (const std::string& name : names) {
    const ContainerIdx root = chosen.at(name);
    WF_TRY(KelmValue deep, walk.run(root));
    // A deep value is empty exactly when the shallow one is: children count as entries.
    if (visibility && !visibility->shows(*state.arena().idx_to_id(root), deep)) continue;
    out.emplace(name, std::move(deep));
  }
  return KelmValue::map(std::move(out));
}

}  // namespace kelm
