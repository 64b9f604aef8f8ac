/*
 * Makes cursors that stick to an element of a text, list or movable list instead of to an index,
 * and turns them back into an index later. A cursor is resolved in two steps: the current state is
 * searched first, and if the element is no longer there, the container's history is replayed into
 * a tracker that still knows where the element stood. Movable-list elements are named by Lamport
 * id and the others by op counter, and the helpers that make, find and replay elements must agree
 * on that.
 */
#include "kelm/doc/stable_cursor.hpp"

#include <mutex>

#include "kelm/container/list/list_state.hpp"
#include "kelm/container/movable_list/movable_list_state.hpp"
#include "kelm/container/richtext/state/richtext_state.hpp"
#include "kelm/container_state/container_state.hpp"
#include "kelm/diff_calc/calculator_context.hpp"
#include "kelm/diff_calc/document_diff.hpp"
#include "kelm/diff_calc/sequence_diffs.hpp"
#include "kelm/doc/kelm_doc.hpp"

namespace kelm {
namespace {

// First byte of an encoded cursor; decode refuses any other value.
constexpr std::uint8_t kCursorFormat = 1;

// Callers rely on this test: once list and movable list are ruled out, the helpers below take the
// state as RichtextState without checking, and std::get would throw on another kind.
bool is_sequence(ContainerType type) {
  return type == ContainerType::text() || type == ContainerType::list() || type == ContainerType::movable_list();
}

// The element at a visible position of the state, or none past the end.
std::optional<ID> element_at(ContainerState& held, std::uint64_t pos) {
  if (auto* list = std::get_if<ListState>(&held)) {
    std::optional<IdFull> id = list->get_id(pos);
    return id ? std::optional(ID{id->peer, id->counter}) : std::nullopt;
  }
  if (auto* movable = std::get_if<MovableListState>(&held)) {
    if (pos >= movable->user_len()) return std::nullopt;
    // The ID returned here carries a Lamport value in its counter field. index_in_state and
    // place_in_history read it back that way, so it must not be treated as an op id.
    IdLp elem = movable->user_item(static_cast<std::uint32_t>(pos))->elem.to_idlp();
    return ID{elem.peer, static_cast<Counter>(elem.lamport)};
  }
  std::optional<ID> found;
  std::uint64_t before = 0;
  // The walk has no early exit, so `found` turns the remaining calls into no-ops. Anchors and
  // other non-text elements take no position.
  std::get<RichtextState>(held).for_each_element([&](const RichtextElement& e) {
    if (found || !e.is_text()) return;
    const TextChunk& chunk = e.text();
    // With 3 units before it, a chunk that starts at counter 10 answers position 4 with counter 10
    // + (4 - 3) = 11.
    if (pos < before + chunk.unicode_len) found = ID{chunk.id.peer, chunk.id.counter + static_cast<Counter>(pos - before)};
    before += chunk.unicode_len;
  });
  return found;
}

// Counts in the same units as element_at: for text that is Unicode length, so a position below
// this length has an element.
std::uint64_t visible_len(ContainerState& held) {
  if (auto* list = std::get_if<ListState>(&held)) return list->len();
  if (auto* movable = std::get_if<MovableListState>(&held)) return movable->user_len();
  return std::get<RichtextState>(held).len_unicode();
}

// The visible index of a living element, or none when the state no longer holds it.
std::optional<std::uint64_t> index_in_state(ContainerState& held, ID elem) {
  if (auto* movable = std::get_if<MovableListState>(&held)) {
    auto key = CompactIdLp::try_new(elem.peer, static_cast<Lamport>(elem.counter));
    const MovableListElement* e = key ? movable->element(*key) : nullptr;
    // The lookup goes through the element's current position item, so a cursor follows an element
    // that was moved.
    std::optional<Leaf> item = e ? movable->item_leaf(e->pos) : std::nullopt;
    if (!item) return std::nullopt;
    return movable->user_index_of(*item);
  }
  std::optional<std::uint64_t> found;
  std::uint64_t before = 0;
  if (auto* list = std::get_if<ListState>(&held)) {
    list->for_each([&](const ListElem& e) {
      if (!found && e.id.peer == elem.peer && e.id.counter == elem.counter) found = before;
      ++before;
    });
    return found;
  }
  std::get<RichtextState>(held).for_each_element([&](const RichtextElement& e) {
    if (found || !e.is_text()) return;
    const TextChunk& chunk = e.text();
    // The range is half open and compared in 64 bits, so the end of a chunk near the largest
    // counter does not overflow.
    if (chunk.id.peer == elem.peer && elem.counter >= chunk.id.counter &&
        std::int64_t{elem.counter} < std::int64_t{chunk.id.counter} + chunk.unicode_len) {
      found = before + static_cast<std::uint64_t>(elem.counter - chunk.id.counter);
    }
    before += chunk.unicode_len;
  });
  return found;
}

// The container's whole history replayed into its tracker, checked out at `at`.
template <class Replay, class Apply>
base::Result<Replay, KelmError> replayed(DocCore& core, ContainerIdx idx, const VersionVector& at, Apply&& apply) {
  const ShallowRootSeed* root = core.shallow_root_seed_locked().get();
  WF_TRY(const ContainerState* at_root, container_state_at_root(root, idx));
  Replay replay;
  // Some replay types seed without a result and others can fail; the branch is chosen at compile
  // time so that one template serves both.
  if constexpr (std::is_void_v<decltype(replay.seed(at_root))>) {
    replay.seed(at_root);
  } else {
    WF_TRY_VOID(replay.seed(at_root));
  }
  WF_TRY_VOID(replay_container_history(core.oplog_locked(), idx, at, root, [&](const WalkedOp& w) -> base::Result<void, KelmError> {
    // An op's position refers to the sequence as it stood before that op, so the tracker is moved
    // there first. Without this, concurrent ops would be applied at wrong places.
    replay.checkout(w.before);
    return apply(replay, w);
  }));
  // The last op leaves the tracker at that op's version; this puts it at `at`, so that the active
  // spans are those visible there.
  replay.checkout(at);
  return replay;
}

// The visible units before the unit of a deleted element in the tracker; none when the tracker
// never saw it. Movable-list units are matched by Lamport id, the others by counter.
std::optional<std::uint64_t> place_in_tracker(const Tracker& tracker, ID elem, bool by_lamport) {
  const auto& tree = tracker.rope().tree();
  std::uint64_t before = 0;
  for (auto leaf = tree.first(); leaf; leaf = tree.next(*leaf)) {
    const FugueSpan& s = *tree.get(*leaf);
    const std::int64_t start = by_lamport ? std::int64_t{s.id.lamport} : std::int64_t{s.id.counter};
    if (s.id.peer == elem.peer && elem.counter >= start && std::int64_t{elem.counter} < start + s.rle_len()) {
      // A deleted span takes no room, so all of its units share one place: after 4 visible units,
      // either unit of a deleted span of 2 gives 4.
      if (!s.is_activated() || s.content.is_anchor()) return before;
      return before + static_cast<std::uint64_t>(elem.counter - start);
    }
    // Deleted spans and style anchors stay in the rope but do not move the count.
    if (s.is_activated() && !s.content.is_anchor()) before += s.rle_len();
  }
  return std::nullopt;
}

// Slow path, since it replays the container's history. Text and list match by counter; a movable
// list matches by Lamport value, as element_at stored it.
base::Result<std::optional<std::uint64_t>, KelmError> place_in_history(DocCore& core, ContainerIdx idx, ContainerType type,
                                                                       const VersionVector& at, ID elem) {
  if (type == ContainerType::text()) {
    WF_TRY(TextReplay r, replayed<TextReplay>(core, idx, at, [](TextReplay& t, const WalkedOp& w) {
      return t.apply_one(w.op, w.id, false);
    }));
    return place_in_tracker(r.tracker(), elem, false);
  }
  if (type == ContainerType::list()) {
    WF_TRY(ListReplay r, replayed<ListReplay>(core, idx, at, [](ListReplay& l, const WalkedOp& w) {
      return l.apply_one(w.op, w.id, false);
    }));
    return place_in_tracker(r.tracker(), elem, false);
  }
  const OpLog& oplog = core.oplog_locked();
  WF_TRY(MovableListReplay r, replayed<MovableListReplay>(core, idx, at, [&](MovableListReplay& m, const WalkedOp& w) {
    return m.apply_one(oplog, w.op, w.id);
  }));
  return place_in_tracker(r.tracker(), elem, true);
}

// The type is tested before the lookup, so an unsuitable container gets an argument error even
// when the arena does not know it.
base::Result<ContainerIdx, KelmError> known_sequence(const DocCore& core, const ContainerID& container) {
  if (!is_sequence(container.container_type()))
    return base::Err(KelmError::arg_err("A cursor needs a text, list or movable list: " + to_string(container)));
  std::optional<ContainerIdx> idx = core.arena().id_to_idx(container);
  if (!idx) return base::Err(KelmError::not_found_error("Container not found: " + to_string(container)));
  return *idx;
}

base::Result<StableCursor, KelmError> bad_cursor() { return base::Err(KelmError::decode_error("Decode cursor failed")); }

}  // namespace

// Layout: format byte, side byte, then peer and counter as ULEB128 unless the side is End, then
// the container id. elem must be set for the other sides, as it is read without a test.
Bytes StableCursor::encode() const {
  Bytes out{kCursorFormat, static_cast<std::uint8_t>(side)};
  if (side != CursorSide::End) {
    write_uleb128(out, elem->peer);
    write_uleb128(out, static_cast<std::uint32_t>(elem->counter));
  }
  write_container_id(out, container);
  return out;
}

base::Result<StableCursor, KelmError> StableCursor::decode(BytesView bytes) {
  ByteReader in(bytes);
  std::optional<std::uint8_t> format = in.read_u8(), side = in.read_u8();
  // A missing format byte compares unequal too, so empty input is refused here.
  if (format != kCursorFormat || !side || *side > static_cast<std::uint8_t>(CursorSide::End)) return bad_cursor();
  StableCursor out;
  out.side = static_cast<CursorSide>(*side);
  if (out.side != CursorSide::End) {
    std::optional<std::uint64_t> peer = in.read_uleb128_u64();
    std::optional<std::uint32_t> counter = in.read_uleb128_u32();
    // The counter is read unsigned and must fit the signed Counter before the cast.
    if (!peer || !counter || *counter > static_cast<std::uint32_t>(std::numeric_limits<Counter>::max())) return bad_cursor();
    out.elem = ID{*peer, static_cast<Counter>(*counter)};
  }
  auto container = read_container_id(in.rest());
  // The type test upholds what the state helpers assume about a cursor's container.
  if (!container || !is_sequence(container->container_type())) return bad_cursor();
  out.container = std::move(*container);
  return out;
}

base::Result<StableCursor, KelmError> get_cursor(const KelmDoc& doc, const ContainerID& container, std::uint64_t pos,
                                           CursorSide side) {
  DocCore& core = *doc.core();
  WF_TRY(ContainerIdx idx, known_sequence(core, container));
  std::lock_guard lock(core.state_lock());
  ContainerState& held = core.read_state_locked(idx);
  const std::uint64_t len = visible_len(held);
  if (pos > len) return base::Err(KelmError::out_of_bound(pos, len, "get_cursor"));
  // This must come before the End test: in an empty container After at 0 becomes Before at 0,
  // which then becomes End, and pos - 1 below cannot wrap around.
  if (side == CursorSide::After && pos == 0) side = CursorSide::Before;
  if (side == CursorSide::End || (side == CursorSide::Before && pos == len)) return StableCursor{container, std::nullopt, CursorSide::End};
  // In a sequence of length 5, After at 5 holds on to element 4, while Before at 5 has already
  // become End.
  return StableCursor{container, element_at(held, side == CursorSide::After ? pos - 1 : pos), side};
}

base::Result<CursorPos, KelmError> get_cursor_pos(const KelmDoc& doc, const StableCursor& cursor) {
  // Committing comes before reading the version, so that ops it writes are within `at` if the
  // history has to be replayed.
  doc.commit();
  WF_TRY(VersionVector at, doc.state_version_vector());
  DocCore& core = *doc.core();
  WF_TRY(ContainerIdx idx, known_sequence(core, cursor.container));
  std::lock_guard lock(core.state_lock());
  ContainerState& held = core.read_state_locked(idx);
  // An End cursor has no element and follows the current length, however much the sequence grows
  // or shrinks.
  if (cursor.side == CursorSide::End || !cursor.elem) return CursorPos{visible_len(held), false};
  // An element now at index 4 gives 4 for Before and 5 for After.
  if (std::optional<std::uint64_t> index = index_in_state(held, *cursor.elem))
    return CursorPos{*index + (cursor.side == CursorSide::After ? 1 : 0), false};
  WF_TRY(std::optional<std::uint64_t> place,
         place_in_history(core, idx, cursor.container.container_type(), at, *cursor.elem));
  if (!place) return base::Err(KelmError::not_found_error("Cursor's element not found in the history: " + to_string(cursor.container)));
  // The side adds nothing here: a deleted element has no width, so before and after it are the
  // same index. The flag tells the caller that the place came from the history.
  return CursorPos{*place, true};
}

}  // namespace kelm
