/*
 * Holds the container states at the shallow root and answers reads about them as plain lists of
 * entries, elements or text chunks. A state is stored either ready or as encoded bytes; each read
 * goes through decoded(), which decodes bytes on first use and keeps the result in states_ for
 * later reads. A container without a state reads as empty, while bytes that do not decode, or a
 * state of another kind, give an error. The span reads pick items by the peer and counter of the
 * op that made them and return them in counter order, not in document order.
 */
#include "kelm/oplog/history_cache/container_states_at_root.hpp"

#include <algorithm>

#include "kelm/container/list/list_state_codec.hpp"
#include "kelm/container/map/map_state_codec.hpp"
#include "kelm/container/movable_list/movable_list_state_codec.hpp"
#include "kelm/container/richtext/state/richtext_encoding.hpp"
#include "kelm/container/tree/tree_state_codec.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {

void ContainerStatesAtRoot::add_map(ContainerIdx idx, MapState state) { states_.insert_or_assign(idx, std::move(state)); }
void ContainerStatesAtRoot::add_movable_list(ContainerIdx idx, MovableListState state) {
  states_.insert_or_assign(idx, std::move(state));
}
void ContainerStatesAtRoot::add_tree(ContainerIdx idx, TreeState state) { states_.insert_or_assign(idx, std::move(state)); }
// The bytes are not examined here; a malformed body shows up as an error from the first read of
// the container.
void ContainerStatesAtRoot::add_encoded(ContainerIdx idx, Bytes body) { states_.insert_or_assign(idx, std::move(body)); }

std::vector<ContainerIdx> ContainerStatesAtRoot::containers() const {
  std::vector<ContainerIdx> out;
  for (const auto& [idx, state] : states_) out.push_back(idx);
  return out;
}

namespace {

// The pointer parameter only selects the overload by state type; it is passed as null and must not
// be read.
base::Result<MapState, KelmError> decode_body(const Bytes& body, const MapState*) { return decode_map_state_body(body); }
base::Result<MovableListState, KelmError> decode_body(const Bytes& body, const MovableListState*) {
  return decode_movable_list_state_body(body);
}
// The decoded tree only answers reads here, so its position generator's seed does not matter.
base::Result<TreeState, KelmError> decode_body(const Bytes& body, const TreeState*) { return decode_tree_state(body, 0); }
base::Result<ListState, KelmError> decode_body(const Bytes& body, const ListState*) { return decode_list_state_body(body); }
base::Result<RichtextState, KelmError> decode_body(const Bytes& body, const RichtextState*) {
  return decode_richtext_body(body);
}

// The counters [lo, hi) a span asks for, whichever way round it is given.
Counter lo_of(ShallowSpan span) { return std::min(span.start, span.end); }
Counter hi_of(ShallowSpan span) { return std::max(span.start, span.end); }

// The op that made a text chunk's first unit or a mark's anchor (an end anchor is the op after
// its mark's start).
ID first_id_of(const RichtextElement& e) {
  if (e.is_text()) return ID{e.text().id.peer, e.text().id.counter};
  const StyleAnchor& a = e.anchor();
  // A mark whose style op has counter 7 gives 7 for its start anchor and 8 for its end anchor.
  return ID{a.style->peer, a.style->counter + (a.anchor_type == AnchorType::End ? 1 : 0)};
}

// The part [from, to) of the element's counters, which must lie inside them.
RichtextElement cut(const RichtextElement& e, Counter from, Counter to) {
  const Counter first = first_id_of(e).counter;
  if (from == first && to == first + static_cast<Counter>(e.entity_len())) return e;
  if (!e.is_text()) panic("internal error: a mark's anchor is cut");
  // Slice offsets are relative to the chunk: for a chunk starting at counter 10, the part [12, 14)
  // is slice(2, 4).
  return RichtextElement{e.text().slice(static_cast<std::uint32_t>(from - first), static_cast<std::uint32_t>(to - first))};
}

// Elements arrive in text order, and the stable sort keeps that order among equal counters, so the
// chunk that comes first in the text also comes first here.
void sort_by_counter(std::vector<RichtextElement>& elements) {
  std::stable_sort(elements.begin(), elements.end(), [](const RichtextElement& a, const RichtextElement& b) {
    return first_id_of(a).counter < first_id_of(b).counter;
  });
}

}  // namespace

// Returns null when the container has no state, which callers turn into an empty answer. Otherwise
// the pointer leads into states_, so it must not be kept across an add_ call for the same
// container, which replaces the state.
template <class T>
base::Result<const T*, KelmError> ContainerStatesAtRoot::decoded(ContainerIdx idx) const {
  auto it = states_.find(idx);
  if (it == states_.end()) return static_cast<const T*>(nullptr);
  if (const auto* body = std::get_if<Bytes>(&it->second)) {
    // A failed decode returns from here before the assignment, so the bytes stay stored and a
    // later read reports the error again.
    WF_TRY(T state, decode_body(*body, static_cast<const T*>(nullptr)));
    it->second = std::move(state);
  }
  // The stored state may already be of another kind, for example a MapState decoded by an earlier
  // read and now asked for as a ListState.
  const T* state = std::get_if<T>(&it->second);
  if (!state) return base::Err(KelmError::decode_error("container state at the shallow root is of another kind"));
  return state;
}

base::Result<std::vector<ShallowMapEntry>, KelmError> ContainerStatesAtRoot::map_entries(ContainerIdx map) const {
  WF_TRY(const MapState* state, decoded<MapState>(map));
  std::vector<ShallowMapEntry> out;
  if (!state) return out;
  state->for_each_entry([&](const InternalString& key, const MapValue& v) {
    out.push_back(ShallowMapEntry{key, v.value, v.peer, v.lamp});
  });
  return out;
}

base::Result<std::vector<ShallowListElement>, KelmError> ContainerStatesAtRoot::movable_list_elements(
    ContainerIdx list) const {
  WF_TRY(const MovableListState* state, decoded<MovableListState>(list));
  std::vector<ShallowListElement> out;
  if (!state) return out;
  state->for_each_item([&](const MovableListItem& item) {
    // Items that no element points to have no value to report and are left out, as are items whose
    // element is not found.
    if (!item.pointed_by) return;
    const MovableListElement* e = state->element(*item.pointed_by);
    if (e) out.push_back(ShallowListElement{*item.pointed_by, e->value, e->value_id, e->pos});
  });
  return out;
}

base::Result<std::vector<ShallowTreeNode>, KelmError> ContainerStatesAtRoot::tree_nodes(ContainerIdx tree) const {
  WF_TRY(const TreeState* state, decoded<TreeState>(tree));
  std::vector<ShallowTreeNode> out;
  if (!state) return out;
  // Deleted nodes are part of the answer: they follow those under the root and can be told apart
  // by their parent.
  for (TreeParentId top : {TreeParentId::root(), TreeParentId::deleted()}) {
    for (const TreeNodeRecord& r : state->nodes_under(top, TraversalOrder::DepthFirstByParents)) {
      std::optional<Bytes> position;
      if (r.position) position = Bytes(r.position->bytes().begin(), r.position->bytes().end());
      out.push_back(ShallowTreeNode{r.id, r.parent.to_optional(), std::move(position), r.last_move_id});
    }
  }
  return out;
}

base::Result<std::vector<ShallowListItem>, KelmError> ContainerStatesAtRoot::list_items_in_span(
    ContainerIdx list, ShallowSpan span) const {
  const Counter lo = lo_of(span), hi = hi_of(span);
  auto in_span = [&](const IdFull& id) { return id.peer == span.peer && id.counter >= lo && id.counter < hi; };
  std::vector<ShallowListItem> out;
  out.reserve(static_cast<std::size_t>(std::int64_t(hi) - lo));
  if (list.container_type().kind() == ContainerKind::MovableList) {
    WF_TRY(const MovableListState* state, decoded<MovableListState>(list));
    if (!state) return out;
    state->for_each_item([&](const MovableListItem& item) {
      // The span is matched against the id of the list item, not the id of the element's value, so
      // an item is found by the op that created its place even if its value was set by another op.
      if (!item.pointed_by || !in_span(item.id)) return;
      if (const MovableListElement* e = state->element(*item.pointed_by)) out.push_back(ShallowListItem{e->value, item.id});
    });
  } else {
    WF_TRY(const ListState* state, decoded<ListState>(list));
    if (!state) return out;
    state->for_each([&](const ListElem& e) {
      if (in_span(e.id)) out.push_back(ShallowListItem{e.v, e.id});
    });
  }
  // The states are walked in list order, which differs from counter order once something is
  // inserted in front: items with counters 5, 3, 4 in the list come out as 3, 4, 5.
  std::stable_sort(out.begin(), out.end(),
                   [](const ShallowListItem& a, const ShallowListItem& b) { return a.id.counter < b.id.counter; });
  return out;
}

base::Result<std::vector<RichtextElement>, KelmError> ContainerStatesAtRoot::text_chunks_in_span(ContainerIdx text,
                                                                                               ShallowSpan span) const {
  WF_TRY(const RichtextState* state, decoded<RichtextState>(text));
  std::vector<RichtextElement> out;
  if (!state) return out;
  const Counter lo = lo_of(span), hi = hi_of(span);
  std::vector<RichtextElement> found;
  state->for_each_element([&](const RichtextElement& e) {
    const ID first = first_id_of(e);
    const Counter end = first.counter + static_cast<Counter>(e.entity_len());
    if (first.peer != span.peer || end <= lo || first.counter >= hi) return;
    // Clipping comes before sorting because a chunk may stick out of the span on either side: for
    // the span [3, 9), a chunk over [0, 5) is kept as [3, 5).
    found.push_back(cut(e, std::max(first.counter, lo), std::min(end, hi)));
  });
  sort_by_counter(found);
  // Two chunks that both hold a counter (text typed again over a concurrent edit) give it once.
  Counter cursor = span.start;
  // cursor is the first counter not yet given out. For the span [3, 9) with clipped chunks [3, 5)
  // and [4, 8), the first is given whole and moves cursor to 5, and the second is cut to [5, 8). A
  // chunk lying wholly before cursor is skipped.
  for (const RichtextElement& e : found) {
    const Counter first = first_id_of(e).counter;
    const Counter from = std::max(cursor, first);
    const Counter to = std::min(first + static_cast<Counter>(e.entity_len()), span.end);
    if (from >= to) continue;
    out.push_back(cut(e, from, to));
    cursor = to;
  }
  return out;
}

base::Result<std::vector<RichtextElement>, KelmError> ContainerStatesAtRoot::text_chunks(ContainerIdx text) const {
  WF_TRY(const RichtextState* state, decoded<RichtextState>(text));
  std::vector<RichtextElement> out;
  if (state) state->for_each_element([&](const RichtextElement& e) { out.push_back(e); });
  return out;
}

base::Result<std::optional<std::pair<SharedStyleOp, std::uint64_t>>, KelmError> ContainerStatesAtRoot::style_start(
    ContainerIdx text, ID anchor) const {
  WF_TRY(const RichtextState* state, decoded<RichtextState>(text));
  std::optional<std::pair<SharedStyleOp, std::uint64_t>> found;
  if (!state) return found;
  // The entity index answered is that of the last entity before the anchor (0 when none).
  std::uint64_t before = 0;
  state->for_each_element([&](const RichtextElement& e) {
    // The callback cannot stop the walk, so the elements after the match are passed over here.
    if (found) return;
    if (!e.is_text() && e.anchor().anchor_type == AnchorType::Start && first_id_of(e) == anchor) {
      // With three units of text before the anchor, before is 3 and the index is 2. An anchor at
      // the very start and one after a single entity both give 0, so the index alone does not tell
      // them apart.
      found.emplace(e.anchor().style, before == 0 ? 0 : before - 1);
    }
    // The count includes anchors as well as text, since it sums entity lengths and not characters.
    before += e.entity_len();
  });
  return found;
}

}  // namespace kelm
