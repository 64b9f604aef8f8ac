// What a local op did to its container, in the positions its event reports: one hint per op,
// consecutive hints that continue each other merged while the transaction runs (a run of
// typing, backspacing or list appends stays one hint), each hint one event diff at the commit.
//
//   kelm::EventHint a = kelm::TextInsertHint{0, slice_of("a"), 1};
//   kelm::EventHint b = kelm::TextInsertHint{1, slice_of("b"), 1};
//   kelm::try_merge_hint(a, b);          // true: a is now the insert of "ab" at 0
//   kelm::ExternalDiff d = kelm::hint_to_diff(a);
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "kelm/container_state/container_state.hpp"
#include "kelm/core/debug_form.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/delta/string_slice.hpp"
#include "kelm/delta/text_meta.hpp"

namespace kelm {

// |signed_len| items deleted: forwards from pos, or (negative) backwards ending at pos.
struct DeleteSpan {
  std::int64_t pos = 0;
  std::int64_t signed_len = 0;
  std::uint64_t len() const { return static_cast<std::uint64_t>(signed_len < 0 ? -signed_len : signed_len); }
  // The first deleted position.
  std::int64_t start() const { return signed_len > 0 ? pos : pos + signed_len + 1; }
};

struct MapHint {
  std::string key;
  std::optional<KelmValue> value;  // none: deleted
  Lamport lamport = 0;             // of the op, filled in when it is recorded
};
struct ListInsertHint {
  std::uint64_t pos = 0;
  std::vector<KelmValue> values;
};
struct ListDeleteHint {
  DeleteSpan span;
};
struct TextInsertHint {
  std::uint64_t pos = 0;
  StringSlice text;
  std::uint64_t unicode_len = 0;
  TextMeta styles;  // the marks the new text takes from where it lands
};
struct TextDeleteHint {
  DeleteSpan span;
};
struct CounterHint {
  double delta = 0;
};
// A mark over [start, end) of a text, in Unicode positions.
struct MarkHint {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string key;
  KelmValue value;
};
// A movable-list element moved from one user index to another, or given a new value.
struct ListMoveHint {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  KelmValue value;
};
struct ListSetHint {
  std::uint64_t index = 0;
  KelmValue value;
};
// Tree ops carry the user-facing tree item (Create, Move or Delete with indexes); a style's end
// mark has no event and is the empty hint.
using EventHint = std::variant<std::monostate, MapHint, ListInsertHint, ListDeleteHint, CounterHint, TreeDiffItem,
                               TextInsertHint, TextDeleteHint, MarkHint, ListMoveHint, ListSetHint>;

// Debug forms: DeleteSpan { pos, signed_len }; a hint under its event kind (Mark, InsertText,
// DeleteText, InsertList, SetList, Move, DeleteList, Map, Tree, MarkEnd, Counter), in the
// positions its event reports.
DebugForm debug_form(const DeleteSpan& span);
DebugForm debug_form(const EventHint& hint);

// Whether next continues the span last (the same position again, or the one just before).
bool delete_spans_continue(const DeleteSpan& last, const DeleteSpan& next);
DeleteSpan merge_delete_spans(const DeleteSpan& last, const DeleteSpan& next);

// Merges next into last when it continues it; map, counter, tree, mark, move and set hints never
// merge.
bool try_merge_hint(EventHint& last, const EventHint& next);

// The event diff of one hint (a list or text delta (a move deletes at `from` and inserts at `to`
// marked from_move; a mark retains its range with the style as attribute), a map entry with its op's (lamport, peer),
// a tree item, a counter increment); none for a hint without an event.
std::optional<ExternalDiff> hint_to_diff(const EventHint& hint, PeerID peer);

}  // namespace kelm
