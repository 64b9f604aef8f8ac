// A document state for the direct-import tests: real map, list and text container states and
// counters, keyed by container index, behind the op log's DirectImportState.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kelm/container/list/list_state.hpp"
#include "kelm/container/map/map_state.hpp"
#include "kelm/container/richtext/state/richtext_state.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/oplog/direct_import.hpp"

namespace kelm::test {

// Checking and applying are separate passes: check_direct_op works on lengths kept in the scratch
// and leaves the maps below alone, while apply_state_op changes them. The version moves only
// through set_frontiers, not as ops are applied.
class ContainerDirectState : public DirectImportState {
 public:
  // Entries in these maps appear when an op is first applied to the container, so an absent list
  // or text counts as empty.
  std::map<ContainerIdx, MapState> maps;
  std::map<ContainerIdx, ListState> lists;
  std::map<ContainerIdx, RichtextState> texts;
  std::map<ContainerIdx, double> counters;
  Frontiers version;
  std::size_t event_batches = 0;
  std::uint64_t direct_imports = 0;
  std::map<ContainerIdx, std::uint64_t> applied_atoms;  // what the second pass records

  const Frontiers& frontiers() const override { return version; }
  void set_frontiers(Frontiers f) override { version = std::move(f); }

  // False means that the op does not fit its container or the length reached so far; an error is
  // kept for text that is not UTF-8.
  base::Result<bool, KelmError> check_direct_op(DirectCheckScratch& scratch, const Op& op) override {
    ContainerType type = op.container.container_type();
    // Recorded before any verdict, so the container of a refused op is in the set too.
    scratch.touched.insert(op.container);
    if (std::holds_alternative<MapOp>(op.content)) return type == ContainerType::map();
    if (std::holds_alternative<CounterOp>(op.content)) return type == ContainerType::counter();
    bool sequence = type == ContainerType::list() || type == ContainerType::text();
    if (!sequence) return false;
    // The real length is read once per container and scratch; later ops see the length that
    // earlier ones left. On an empty list, an insert of three values at 0 makes a following insert
    // at 3 acceptable, though the state itself still has length 0.
    auto [it, fresh] = scratch.lengths.emplace(op.container, 0);
    if (fresh) it->second = length_of(op.container);
    // A reference into the scratch, so the changes below carry over to the next op on this
    // container.
    std::uint64_t& len = it->second;
    if (const auto* text = std::get_if<ListInsertText>(&op.content)) {
      std::string_view bytes = text->slice.bytes();
      // The bytes are tested before type and position, so malformed text gives the error even
      // where the op would have been refused anyway.
      if (!is_valid_utf8(BytesView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {
        return base::Err(KelmError::decode_error("text insert is not utf-8"));
      }
      // A position equal to the length is an append and passes.
      if (type != ContainerType::text() || text->pos > len) return false;
      len += text->unicode_len;
      return true;
    }
    if (const auto* insert = std::get_if<ListInsert>(&op.content)) {
      if (type != ContainerType::list() || insert->pos > len) return false;
      len += insert->slice.len();
      return true;
    }
    if (const auto* del = std::get_if<ListDelete>(&op.content)) {
      std::int64_t start = delete_start(*del);
      // The negative start must be ruled out first, because the cast to unsigned would turn it
      // into a huge number.
      if (start < 0 || std::uint64_t(start) + del->span.len() > len) return false;
      len -= del->span.len();
      return true;
    }
    return false;
  }

  base::Result<void, KelmError> apply_state_op(const StateOp& op) override {
    IdFull id{op.id.peer, op.lamport, op.id.counter};
    if (const auto* set = std::get_if<StateMapSet>(&op.content)) {
      maps[op.container].insert(set->key.str(), MapValue{set->value, op.lamport, op.id.peer});
      return {};
    }
    if (const auto* add = std::get_if<StateCounterAdd>(&op.content)) {
      counters[op.container] += add->delta;
      return {};
    }
    // Taken before operator[] below can create the container, so a failed bounds check leaves no
    // empty entry behind.
    std::uint64_t len = length_of(op.container);
    if (const auto* insert = std::get_if<StateInsert>(&op.content)) {
      if (insert->pos > len) return base::Err(KelmError::out_of_bound(insert->pos, len, "list insert"));
      lists[op.container].insert_many(insert->pos, insert->values, id);
      return {};
    }
    if (const auto* text = std::get_if<StateInsertText>(&op.content)) {
      if (text->pos > len) return base::Err(KelmError::out_of_bound(text->pos, len, "text insert"));
      texts[op.container].apply_local_op(id, ListInsertText{TextSlice::from_text(text->text), text->unicode_len, text->pos});
      return {};
    }
    // Nothing but a delete may be left here; std::get throws on another kind.
    const auto& del = std::get<StateDelete>(op.content);
    // Rebuilt as a ListDelete so that delete_start can be shared with the check pass. The text
    // state takes this op with its sign, the list state a plain range from start.
    ListDelete as_op{{del.id_start, del.pos, del.signed_len}};
    std::int64_t start = delete_start(as_op);
    if (start < 0 || std::uint64_t(start) + as_op.span.len() > len) return base::Err(KelmError::out_of_bound(del.pos, len, "delete"));
    if (op.container.container_type() == ContainerType::text()) {
      texts[op.container].apply_local_op(id, as_op);
    } else {
      lists[op.container].delete_range(std::uint64_t(start), std::uint64_t(start) + as_op.span.len());
    }
    return {};
  }

  void after_direct_import(std::span<const DirectImportItem> items, bool emit) override {
    if (emit) ++event_batches;
    // Stops at the largest value instead of wrapping to zero.
    if (direct_imports != ~0ULL) ++direct_imports;
    for (const DirectImportItem& item : items) {
      for (const Op& op : item.change.change().ops) {
        // Counts just the atoms from item.start on, since an item may begin inside its change:
        // with start 2, an op covering 0..4 adds 2 and an op covering 0..2 adds nothing.
        if (op_end(op) > item.start) applied_atoms[op.container] += std::uint64_t(op_end(op) - std::max(op.counter, item.start));
      }
    }
  }

  std::string text(ContainerIdx idx) const {
    auto it = texts.find(idx);
    return it == texts.end() ? "" : it->second.to_string();
  }

 private:
  // Gives the lowest position of a delete. A negative length runs backwards from pos, which is
  // itself deleted: pos 1 with length -2 starts at 0 and covers 0 and 1. Pos 0 with length -2
  // gives -1, which callers must reject before casting.
  static std::int64_t delete_start(const ListDelete& del) {
    std::int64_t p = del.span.pos, k = del.span.signed_len;
    return k > 0 ? p : p + k + 1;
  }
  // Text is measured in Unicode characters, the unit in which insert positions and unicode_len are
  // checked.
  std::uint64_t length_of(ContainerIdx idx) const {
    if (auto it = lists.find(idx); it != lists.end()) return it->second.len();
    if (auto it = texts.find(idx); it != texts.end()) return it->second.len_unicode();
    return 0;
  }
};

}  // namespace kelm::test
