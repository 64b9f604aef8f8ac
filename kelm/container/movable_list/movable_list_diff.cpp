/*
 * Checks a diff against a movable list's state, applies it, and builds the list delta that tells
 * the same change in user indexes. The check has to pass first, since the apply step panics on a
 * new element without a position or value id. Applying takes three passes: deletions, new slots,
 * then elements. Visible changes are composed onto one output as they happen, so each index refers
 * to the list as the output leaves it so far.
 */
#include "kelm/container/movable_list/movable_list_diff.hpp"

#include <string>
#include <unordered_map>

#include "kelm/core/diagnostics.hpp"
#include "kelm/core/range_check.hpp"
#include "kelm/delta/delta_compose.hpp"

namespace kelm {

namespace {

using Values = ArrayVec<KelmValue>;

// Strict, so an equal id is not newer and importing the same change again keeps what is there.
bool newer(IdLp a, IdLp b) { return b < a; }

// Composes "retain `at`, then the item" onto the output.
void compose_at(MovableListDelta& out, std::uint32_t at, const MovableListDelta::Item& item) {
  MovableListDelta piece;
  if (at > 0) piece.append_retain(at);
  piece.append_item(item);
  delta_rope_compose(out, piece);
}

void compose_insert(MovableListDelta& out, std::uint32_t at, const KelmValue& value, bool from_move) {
  compose_at(out, at, MovableListDelta::Item::replace(Values({value}), ListDeltaMeta{from_move}, 0));
}

void compose_delete(MovableListDelta& out, std::uint32_t at, std::uint32_t n) {
  // A drained range may hold dead slots alone; n is then 0 and subscribers have nothing to see.
  if (n == 0) return;
  compose_at(out, at, MovableListDelta::Item::deletion(n));
}

struct Apply {
  MovableListState& state;
  MovableListDelta out;
  // Values of drained elements. An insertion of the same element takes its entry out; entries left
  // at the end are erased from the state.
  std::unordered_map<CompactIdLp, KelmValue, CompactIdLpHash> removed;

  // The move of an element, reported as an insertion and a deletion in user indexes.
  void emit_move(CompactIdLp elem, const MovableListPosUpdate& update, const KelmValue& value, bool value_updated) {
    std::optional<std::uint32_t> insert_at, delete_at;
    if (update.old_item) delete_at = state.user_index_of(*update.old_item);
    if (update.new_item && update.new_item_was_dead) {
      std::uint32_t a = state.user_index_of(*update.new_item);
      // The insertion is composed before the deletion, so its index must still count the old slot,
      // which the state no longer counts. Moving x to the end of [x, y, z] gives delete_at 0 and a
      // = 2; inserting at 3 and then deleting at 0 yields [y, z, x].
      insert_at = delete_at && *delete_at < a ? a + 1 : a;
    }
    if (insert_at) {
      auto it = removed.find(elem);
      bool was_removed_equal = it != removed.end() && it->second == value;
      if (it != removed.end()) removed.erase(it);
      compose_insert(out, *insert_at, value, was_removed_equal || (!value_updated && delete_at.has_value()));
    }
    if (delete_at) compose_delete(out, *delete_at, 1);
    // With no slot at the new position the element has nowhere to show, so it leaves the state.
    if (!update.new_item) state.remove_element(elem);
  }
};

}  // namespace

base::Result<void, KelmError> movable_list_check_diff(const MovableListState& state, const MovableListInnerDelta& diff) {
  // Sums are 64-bit so that 32-bit counts cannot wrap. p is the position reached and len the
  // length after the items read so far: on 3 items, Retain 2 then Delete 2 fails because 2 + 2 >
  // 3.
  std::uint64_t p = 0, len = state.item_len();
  for (const MovableListItemDelta& item : diff.list) {
    switch (item.kind) {
      case MovableListItemDelta::Kind::Retain:
        p += item.n;
        if (p > len) {
          return base::Err(KelmError::decode_error("movable list diff retains " + std::to_string(p) +
                                                   " items but state only has " + std::to_string(len)));
        }
        break;
      case MovableListItemDelta::Kind::Insert:
        p += item.ids.size();
        len += item.ids.size();
        break;
      case MovableListItemDelta::Kind::Delete:
        if (p + item.n > len) {
          return base::Err(KelmError::decode_error("movable list diff deletes " + std::to_string(item.n) + " at " +
                                                   std::to_string(p) + " but state only has " + std::to_string(len)));
        }
        len -= item.n;
        break;
    }
  }
  for (const auto& [elem, d] : diff.elements) {
    // An absent element has no current position or value to fall back on, so its entry must bring
    // both.
    if ((!d.pos || !d.value_id) && !state.element(elem)) {
      return base::Err(KelmError::unknown(
          "movable list diff lacks the value or position of an element absent from state at " +
          source_place(__FILE__, __LINE__, KELM_CALLER_COLUMN)));
    }
  }
  return {};
}

MovableListDelta movable_list_apply_diff_and_convert(MovableListState& state, MovableListInnerDelta diff,
                                                     DiffApplyMode mode) {
  const DiagnosticSpan span("kelm_internal::state::movable_list_state", "apply_diff_and_convert", DiagnosticLevel::Info);
  Apply run{state, {}, {}};
  // Deletions first, then the new (still invisible) items.
  std::uint32_t p = 0;
  // Insert items do not advance p here because their slots do not exist yet. For [Retain 1, Insert
  // x, Delete 1] on [a, b], this pass deletes b at 1 and the next inserts x at 1.
  for (const MovableListItemDelta& item : diff.list) {
    if (item.kind == MovableListItemDelta::Kind::Retain) p += item.n;
    if (item.kind != MovableListItemDelta::Kind::Delete) continue;
    std::uint32_t s = state.user_index_of_item(p), e = state.user_index_of_item(p + item.n);
    compose_delete(run.out, s, e - s);
    std::uint32_t visible = 0;
    state.drain_with(p, p + item.n, [&](CompactIdLp key, const MovableListElement& element) {
      run.removed.insert_or_assign(key, element.value);
      // Parts the diff left unchanged are copied from the drained element, so that the entry is
      // complete if the element has to be created again below.
      if (mode != DiffApplyMode::Checkout) {
        if (auto d = diff.elements.find(key); d != diff.elements.end()) {
          if (!d->second.value_id) {
            d->second.value = element.value;
            d->second.value_id = element.value_id;
            d->second.value_updated = false;
          }
          if (!d->second.pos) d->second.pos = element.pos;
        }
      }
      ++visible;
    });
    if (s + visible != e) panic("assertion failed: start + removed == end");
  }
  p = 0;
  for (const MovableListItemDelta& item : diff.list) {
    if (item.kind == MovableListItemDelta::Kind::Retain) p += item.n;
    if (item.kind != MovableListItemDelta::Kind::Insert) continue;
    for (std::size_t j = 0; j < item.ids.size(); ++j) state.insert_item(p + static_cast<std::uint32_t>(j), item.ids[j]);
    p += static_cast<std::uint32_t>(item.ids.size());
  }
  for (auto& [elem, d] : diff.elements) {
    const MovableListElement* current = state.element(elem);
    if (!current) {
      if (!d.pos) panic("validated new movable-list element must have a position");
      if (!d.value_id) panic("validated new movable-list element must have a value id");
      state.set(elem, d.value, *d.value_id);
      MovableListPosUpdate update = state.move(elem, *d.pos, false);
      run.emit_move(elem, update, d.value, d.value_updated);
      continue;
    }
    // Import keeps the current value unless the incoming id is newer; the other modes take the
    // diff's value as it is.
    if (d.value_id && !(mode == DiffApplyMode::Import && !newer(*d.value_id, current->value_id))) {
      if (d.value == current->value) {
        if (!(*d.value_id == current->value_id)) state.set(elem, d.value, *d.value_id);
      } else {
        // Without its entry here, the element is not erased by the last loop, and a later move is
        // not matched with the drained value.
        run.removed.erase(elem);
        state.set(elem, d.value, *d.value_id);
        if (auto leaf = state.item_leaf(state.element(elem)->pos)) {
          compose_at(run.out, state.user_index_of(*leaf),
                     MovableListDelta::Item::replace(Values({d.value}), ListDeltaMeta{false}, 1));
        }
      }
    }
    current = state.element(elem);
    if (d.pos && !(*d.pos == current->pos) && !(mode == DiffApplyMode::Import && !newer(*d.pos, current->pos))) {
      // Copied because emit_move may erase the element that owns the value.
      KelmValue value = current->value;
      MovableListPosUpdate update = state.move(elem, *d.pos, false);
      run.emit_move(elem, update, value, d.value_updated);
    }
  }
  for (const auto& [elem, value] : run.removed) state.remove_element(elem);
  return std::move(run.out);
}

MovableListDelta movable_list_to_diff(const MovableListState& state) {
  MovableListDelta out;
  for (const Values& group : Values::chunk_values(state.get_value().as_list())) out.append_insert(group);
  return out;
}

}  // namespace kelm
