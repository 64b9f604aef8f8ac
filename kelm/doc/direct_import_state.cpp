/*
 * Checks whether ops can take a short path straight into the document state, and applies them
 * there. check_direct_op answers true when an op qualifies, false when it needs another path, and
 * an error when its content or position is invalid. It edits no container: the scratch carries the
 * length each sequence would have after the ops accepted so far, so later ops are judged against
 * that. check_first_use fills the scratch and the two sets, lists_with_children_ and fresh_texts_,
 * that later checks consult. apply_state_op edits the real state and tests bounds again itself.
 */
#include "kelm/doc/direct_import_state.hpp"

#include <string>

#include "kelm/container/list/list_diff.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/range_check.hpp"

namespace kelm {
namespace {

// List texts name where they were raised, as the list state's own diff check does.
KelmError list_failure(const std::string& message, int line) {
  return KelmError::unknown(message + " at kelm/doc/direct_import_state.cpp:" + std::to_string(line) + ":9");
}

KelmError sequence_failure(bool is_text, const std::string& what, int line) {
  // The line number appears only in list errors; text errors are decode errors without a place.
  return is_text ? KelmError::decode_error("text diff " + what) : list_failure("list diff " + what, line);
}

std::string retains(std::uint64_t pos, std::uint64_t len) {
  return "retains " + std::to_string(pos) + " items but state only has " + std::to_string(len);
}

// The first position a delete covers: forwards from pos, or backwards ending at pos.
std::int64_t direct_delete_start(std::int64_t pos, std::int64_t signed_len) { return signed_len > 0 ? pos : pos + signed_len + 1; }

// Whether [start, start + count) lies inside a sequence of len items.
bool delete_fits(std::int64_t start, std::uint64_t count, std::uint64_t len) {
  // Compares count with the room left instead of adding it to start, which could overflow. With
  // len 10 and start 8, a count of 2 fits and 3 does not; start may equal len only for a count of
  // 0.
  return start >= 0 && std::uint64_t(start) <= len && count <= len - std::uint64_t(start);
}

bool is_container_or_binary(const KelmValue* v) { return v && (v->is_container() || v->is_binary()); }

bool is_utf8(std::string_view bytes) {
  return is_valid_utf8(BytesView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

bool DocDirectImport::reaches_root(ContainerIdx idx) const {
  const SharedArena& arena = state_.arena();
  // A forged parent link can loop; no honest chain is longer than the arena.
  for (std::uint32_t steps = 0; steps <= arena.container_count(); ++steps) {
    ParentLookup p = arena.get_parent(idx);
    if (p.kind == ParentLookup::Kind::Root) return true;
    // A lookup that gives neither a root nor a parent means the chain is broken, so the container
    // does not count as attached.
    if (p.kind != ParentLookup::Kind::Parent) return false;
    idx = p.parent;
  }
  return false;
}

base::Result<bool, KelmError> DocDirectImport::check_first_use(DirectCheckScratch& scratch, ContainerIdx idx) {
  std::optional<ContainerID> id = state_.arena().idx_to_id(idx);
  // Each refusal here returns before the scratch is written, so the container stays untouched
  // there and its next op runs these checks again.
  if (!id || is_mergeable_child_id(*id) || id->container_type().is_unknown()) return false;
  if (id->is_normal() && !reaches_root(idx)) return false;
  if (state_.is_dead(idx)) return false;
  // A container the state does not hold yet is treated as an empty one, with length 0.
  const bool exists = state_.has_container(idx);
  std::uint64_t len = 0;
  if (exists) {
    WF_TRY(ContainerState * state, state_.state_for_read(idx));
    if (const auto* text = std::get_if<RichtextState>(state)) {
      // Anchors count as entities: a text whose two lengths differ holds marks, and a mark's
      // placement depends on the concurrent history the short path does not see.
      if (text->len_entity() != text->len_unicode()) return false;
      len = text->len_unicode();
    } else if (const auto* list = std::get_if<ListState>(state)) {
      len = list->len();
      // Remembered because check_delete turns down deletes on such a list, while inserts of plain
      // values may still pass.
      if (!list->child_containers().empty()) lists_with_children_.insert(idx);
    }
  }
  // A text that was empty or absent at first use takes only appends on this path: after "ab" at 0,
  // an insert at 2 passes, but one at 1 returns false, and so does a delete within range.
  if (idx.container_type() == ContainerType::text() && len == 0) fresh_texts_.insert(idx);
  scratch.lengths[idx] = len;
  scratch.touched.insert(idx);
  return true;
}

base::Result<bool, KelmError> DocDirectImport::check_map_set(ContainerIdx idx, const MapSet& set) {
  // A set without a value passes this test. The value now under the key is tested further down,
  // since replacing a container or binary value is turned down too.
  if (set.value && (set.value->is_container() || set.value->is_binary())) return false;
  if (!state_.has_container(idx)) return true;
  WF_TRY(ContainerState * state, state_.state_for_read(idx));
  const auto* map = std::get_if<MapState>(state);
  return !(map && is_container_or_binary(map->get(set.key.str())));
}

base::Result<bool, KelmError> DocDirectImport::check_delete(std::uint64_t& len, ContainerIdx idx,
                                                            const CompactDeleteSpan& span) {
  const bool is_text = idx.container_type() == ContainerType::text();
  const std::int64_t n = span.signed_len;
  // The sign gives the direction: pos 5 with length 3 covers 5 to 7, and pos 5 with length -3
  // covers 3 to 5, so start is 3.
  const std::int64_t start = direct_delete_start(span.pos, n);
  // A backwards delete that runs past the front ends up here: pos 1 with length -3 gives a start
  // of -1. This comes before the cast to unsigned, which would turn it into a huge position.
  if (n == 0 || start < 0) return base::Err(sequence_failure(is_text, "deletes at 0 but state only has 0", __LINE__));
  if (!is_text && lists_with_children_.count(idx)) return false;
  const std::uint64_t count = span.len();
  const std::uint64_t from = std::uint64_t(start);
  if (from > len) return base::Err(sequence_failure(is_text, retains(from, len), __LINE__));
  // A sum that wraps round is pinned to the largest value, so the test below sees it as too long.
  // In the plain case, 3 items from 8 in a length of 10 end at 11 and are an error.
  const std::uint64_t end = from + count < from ? ~std::uint64_t(0) : from + count;
  if (end > len) {
    return base::Err(sequence_failure(is_text,
                                      "deletes " + std::to_string(count) + " at " + std::to_string(from) +
                                          " but state only has " + std::to_string(len),
                                      __LINE__));
  }
  // Tested after the range, so a delete beyond the end of a fresh text is an error and not a mere
  // refusal.
  if (is_text && fresh_texts_.count(idx)) return false;
  // len refers to the scratch entry, so the next op on this container sees the shorter length.
  len -= count;
  return true;
}

base::Result<bool, KelmError> DocDirectImport::check_direct_op(DirectCheckScratch& scratch, const Op& op) {
  const ContainerIdx idx = op.container;
  const ContainerType type = idx.container_type();
  const OpContent& content = op.content;
  // The container's type and the op's content must agree; any pair not listed here, such as a tree
  // move, is refused without an error.
  const bool eligible =
      (type == ContainerType::map() && std::holds_alternative<MapOp>(content)) ||
      (type == ContainerType::counter() && std::holds_alternative<CounterOp>(content)) ||
      (type == ContainerType::list() && (std::holds_alternative<ListInsert>(content) || std::holds_alternative<ListDelete>(content))) ||
      (type == ContainerType::text() && (std::holds_alternative<ListInsertText>(content) || std::holds_alternative<ListDelete>(content)));
  if (!eligible) return false;
  // The first-use checks must come before the length is read below, as they store the container's
  // starting length.
  if (!scratch.touched.count(idx)) {
    WF_TRY(bool usable, check_first_use(scratch, idx));
    if (!usable) return false;
  }
  if (const auto* map = std::get_if<MapOp>(&content)) return check_map_set(idx, *map->op);
  if (std::holds_alternative<CounterOp>(content)) return true;
  std::uint64_t& len = scratch.lengths[idx];
  if (const auto* insert = std::get_if<ListInsert>(&content)) {
    const std::vector<KelmValue> values = insert->slice.values();
    // The values are looked through before len changes, so a refused insert leaves the tracked
    // length alone. Otherwise 3 values at the end of a length of 4 make it 7, and a following
    // insert at 7 is in range.
    for (const KelmValue& v : values) {
      if (v.is_container()) return false;
    }
    if (insert->pos > len) return base::Err(list_failure("list diff " + retains(insert->pos, len), __LINE__));
    len += values.size();
    return true;
  }
  if (const auto* text = std::get_if<ListInsertText>(&content)) {
    if (!is_utf8(text->slice.bytes())) return base::Err(KelmError::decode_error("text insert is not utf-8"));
    if (text->pos > len) return base::Err(KelmError::decode_error("text diff " + retains(text->pos, len)));
    if (text->pos < len && fresh_texts_.count(idx)) return false;
    // Counted in Unicode characters, not bytes, to match the len_unicode the entry started from.
    len += text->unicode_len;
    return true;
  }
  return check_delete(len, idx, std::get<ListDelete>(content).span);
}

base::Result<void, KelmError> DocDirectImport::apply_state_op(const StateOp& op) {
  // The state is fetched as mutable before the op's kind is compared with it; each branch below
  // then returns an error on a mismatch before it edits anything.
  WF_TRY(ContainerState * state, state_.state_mut(op.container));
  const IdFull id{op.id.peer, op.lamport, op.id.counter};
  auto out_of_bound = [](std::uint64_t pos, std::uint64_t len) {
    return base::Err(KelmError::out_of_bound(pos, len, range_check_position(__FILE__, __LINE__)));
  };
  if (const auto* set = std::get_if<StateMapSet>(&op.content)) {
    auto* map = std::get_if<MapState>(state);
    if (!map) return base::Err(KelmError::unknown("a map op for a container of another kind"));
    (void)map->apply_local_set(set->key.str(), set->value, IdLp{op.id.peer, op.lamport});
    return {};
  }
  if (const auto* add = std::get_if<StateCounterAdd>(&op.content)) {
    auto* counter = std::get_if<CounterState>(state);
    if (!counter) return base::Err(KelmError::unknown("a counter op for a container of another kind"));
    counter->value += add->delta;
    return {};
  }
  if (auto* text = std::get_if<RichtextState>(state)) {
    const std::uint64_t len = text->len_unicode();
    if (const auto* insert = std::get_if<StateInsertText>(&op.content)) {
      if (insert->pos > len) return out_of_bound(insert->pos, len);
      // The length comes from the op and is not counted again, so unicode_len must match the text.
      text->apply_local_op(id, ListInsertText{TextSlice::from_text(insert->text), insert->unicode_len, insert->pos});
      return {};
    }
    // A text op that is not an insert must be a delete: std::get throws std::bad_variant_access
    // for any other content.
    const auto& del = std::get<StateDelete>(op.content);
    const CompactDeleteSpan span{del.id_start, del.pos, del.signed_len};
    // The covered range is tested, not pos alone: pos 4 with length -2 starts at 3 and just fits a
    // length of 5. The error still reports pos as the op gave it.
    if (!delete_fits(direct_delete_start(del.pos, del.signed_len), span.len(), len)) return out_of_bound(del.pos, len);
    text->apply_local_op(id, ListDelete{span});
    return {};
  }
  // Whatever is neither a map set, a counter add nor an op on a text must find a list state here.
  auto* list = std::get_if<ListState>(state);
  if (!list) return base::Err(KelmError::unknown("a sequence op for a container of another kind"));
  if (const auto* insert = std::get_if<StateInsert>(&op.content)) {
    if (insert->pos > list->len()) return out_of_bound(insert->pos, list->len());
    list_state_local_insert(*list, insert->pos, insert->values, id);
    return {};
  }
  const auto& del = std::get<StateDelete>(op.content);
  const CompactDeleteSpan span{del.id_start, del.pos, del.signed_len};
  if (!delete_fits(direct_delete_start(del.pos, del.signed_len), span.len(), list->len())) return out_of_bound(del.pos, list->len());
  // Takes the op's own position and signed length; the forward start was worked out only for the
  // bounds test.
  list_state_local_delete(*list, del.pos, del.signed_len);
  return {};
}

}  // namespace kelm
