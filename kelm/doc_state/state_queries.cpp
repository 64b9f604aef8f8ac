// The document state's questions about its containers: text lengths by unit, attachment and
// existence, emptiness of a value or a state, the stored roots, and the caches it can give back.
#include "kelm/container/richtext/text_chunk.hpp"
#include "kelm/container_state/container_wrapper.hpp"
#include "kelm/container_state/state_size.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/core/size_estimate.hpp"
#include "kelm/doc_state/container_path.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/doc_state/whole_state.hpp"

namespace kelm {
namespace {

// Codes other than 0, 2 and 4 are counted in Unicode characters, so 1 and 3 give the same answer.
IndexKind text_unit(std::uint8_t unit) {
  switch (unit) {
    case 0: return IndexKind::Bytes;
    case 2: return IndexKind::Utf16;
    case 4: return IndexKind::Entity;
    default: return IndexKind::Unicode;
  }
}

// is_root() alone is not enough: a mergeable child can pass it although it lives under a parent
// map.
bool is_plain_root(const ContainerID& id) { return id.is_root() && !is_mergeable_child_id(id); }

}  // namespace

// Tries the undecoded value first, so that a plain length need not load the state. Entity lengths
// skip that step, as the lazy text is not asked for them.
base::Result<std::uint64_t, KelmError> DocumentState::text_len_by_unit(ContainerIdx idx, std::uint8_t unit) {
  const IndexKind kind = text_unit(unit);
  if (kind != IndexKind::Entity) {
    std::optional<std::uint64_t> len;
    WF_TRY_VOID(read_undecoded_value(idx, [&](const LazyValue& part) {
      if (const auto* text = std::get_if<LazyText>(&part)) {
        // The units differ outside the basic plane: one emoji such as U+1F600 counts 2 in UTF-16
        // and 1 in Unicode.
        len = kind == IndexKind::Bytes   ? text->text.as_string().size()
              : kind == IndexKind::Utf16 ? text->utf16_len
                                         : text->unicode_len;
      }
    }));
    // Still unset when no lazy text part was visited; the state is then loaded below.
    if (len) return *len;
  }
  WF_TRY(ContainerState * state, state_for_read(idx));
  auto* text = std::get_if<RichtextState>(state);
  if (!text) panic("InternalError: text_len_by_unit on a container that is no text");
  if (kind == IndexKind::Unicode) return text->len_unicode();
  // The entity length and the byte and UTF-16 counts come from the loaded form.
  const RichtextRope& rope = text->rope();
  return kind == IndexKind::Entity ? text->len_entity() : rope.len(kind);
}

// Climbs the parent links and asks at each level whether the parent still holds the child. A link
// alone does not prove attachment, since a deleted child can keep its link.
bool DocumentState::is_container_attached(const ContainerID& id) {
  if (is_plain_root(id)) return true;
  std::optional<ContainerIdx> idx = arena_.id_to_idx(id);
  if (!idx) {
    if (!is_mergeable_child_id(id) && !container_exists(id)) return false;
    // The climb works on arena indexes, so an id that exists without one is registered first.
    idx = arena_.register_container(id);
  }
  ContainerIdx cur = *idx;
  // A chain without a loop visits each registered container once at most, so running out of steps
  // proves a loop. The count is read again on each round because containers may be registered on
  // the way.
  for (std::uint32_t steps = 0; steps <= arena_.container_count(); ++steps) {
    // An unknown link stops here without a loader; with one, the container counts as top-level.
    std::optional<ContainerIdx> parent = arena_.parent_of(cur);
    std::optional<ContainerID> cur_id = arena_.idx_to_id(cur);
    // The chain ended: only a plain root counts as attached, not a normal container whose parent
    // is unknown.
    if (!parent) return cur_id && is_plain_root(*cur_id);
    if (!cur_id || !child_index(*this, *parent, *cur_id)) return false;
    cur = *parent;
  }
  panic("InternalError: the parent links of a container form a loop");
}

// Goes from cheap to costly: the arena's depth, the store, then the loader of creations. A depth
// of 0 means the arena cannot place the container below a root.
bool DocumentState::container_exists(const ContainerID& id) {
  if (is_plain_root(id)) return true;
  bool known_without_depth = false;
  if (id.is_normal()) {
    if (std::optional<ContainerIdx> idx = arena_.id_to_idx(id)) {
      if (arena_.get_depth(*idx) != 0) return true;
      // Remembered so that, if the store lacks the id too, the answer is false without asking the
      // loader.
      known_without_depth = true;
    }
  }
  if (contains_id(id)) return true;
  // This does not recurse back: is_container_attached calls container_exists only for ids that are
  // not mergeable children.
  if (is_mergeable_child_id(id)) return is_container_attached(id);
  if (known_without_depth) return false;
  if (std::optional<ContainerIdx> idx = arena_.id_to_idx(id)) return arena_.get_depth(*idx) != 0;
  // A successful load may have registered the container, so the index is looked up afresh.
  if (id.is_normal() && arena_.load_creation(id.peer(), id.counter())) {
    if (std::optional<ContainerIdx> idx = arena_.id_to_idx(id)) return arena_.get_depth(*idx) != 0;
  }
  return false;
}

bool DocumentState::is_value_empty(ContainerIdx idx) {
  const ContainerKind kind = idx.container_type().kind();
  // These kinds are never reported empty, not even a counter at 0.
  if (kind == ContainerKind::Counter || kind == ContainerKind::Unknown) return false;
  // Maps are answered from the decoded state or the cached value, without building a value just to
  // test it.
  if (auto it = store_.find(idx); it != store_.end()) {
    const Stored& slot = it->second;
    if (const auto* map = slot.state ? std::get_if<MapState>(&*slot.state) : nullptr) return map->present_len() == 0;
    if (const auto* map = slot.cached.value ? std::get_if<LazyMap>(&*slot.cached.value) : nullptr) {
      return map->entries.empty();
    }
  }
  auto value = peek_value(idx);
  if (!value) panic("snapshot-backed container should decode");
  // No value to peek at is treated as the empty value of the container's kind.
  return container_value_is_empty(idx.container_type(), *value ? **value : empty_value_of_kind(idx.container_type()));
}

bool DocumentState::is_state_empty(ContainerIdx idx) {
  auto state = state_for_read(idx);
  // A state that fails to load gives false, so an error is not taken for emptiness.
  return state && state_is_empty(**state);
}

std::vector<ContainerIdx> DocumentState::stored_root_containers() const {
  // Every record read has its slot and its container registered already (state_section.cpp).
  std::vector<ContainerIdx> roots;
  for (ContainerIdx root : arena_.root_containers()) {
    if (has_container(root)) roots.push_back(root);
  }
  return roots;
}

// Returns an estimate, the drop in estimated sizes, and uses saturating sums so that it cannot
// wrap.
std::uint64_t DocumentState::release_caches() {
  std::uint64_t released = 0;
  for (auto& [idx, slot] : store_) {
    if (!slot.state) continue;
    const std::uint64_t before = estimated_state_size(*slot.state);
    release_state_caches(*slot.state);
    const std::uint64_t after = estimated_state_size(*slot.state);
    // The sizes are unsigned, so the difference is taken only when the estimate fell: 500 to 300
    // adds 200, while 300 to 300 adds nothing.
    if (after < before) released = saturating_add(released, before - after);
    // The remembered size described the state with its caches and must be worked out again.
    slot.state_size.reset();
  }
  if (live_cache_) {
    // Counted before the reset below, which destroys the cache. With 3 roots and 16 buckets this
    // adds 4 * 3 + 12 * 16 = 204.
    released = saturating_add(released, saturating_add(saturating_mul(4, live_cache_->roots.size()),
                                                       saturating_mul(12, live_cache_->live->bucket_count())));
    live_cache_.reset();
  }
  return released;
}

}  // namespace kelm
