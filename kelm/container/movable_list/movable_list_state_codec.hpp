// The stored body of a movable-list container: the visible values, the peer table, and a
// four-field id record: item marks (a sentinel row, then one row per visible item with the
// count of invisible items after it and two flags), every list item's id, the element ids that
// differ from their item's id, and the last-set ids that differ from their element's id.
//
// Three refusals beyond the layout's own, each guarding the rebuilt state:
// - ": duplicate list item id" and ": duplicate element id": two items or two elements under one
//   id would leave the id index pointing at only one of them, and later edits and moves of the
//   other would corrupt the list;
// - ": too many list items": a few bytes of runs can describe a billion invisible items (a
//   memory bomb from a hostile peer). Visible items need no bound, since each takes a value the
//   value section really holds. Invisible items are capped at 1,048,576, refused before any of
//   a row's run is built, whatever the size of the record: the writer's own records
//   run-compress as well as a hostile one (1,025 rounds of concurrent moves that one peer loses
//   leave 65,537 invisible items in 78 bytes), so no cap measured by the record's bytes can tell
//   them apart. Each invisible item is a move that lost a conflict, and a list with a million of
//   them is far beyond any show's; the state holds about 230 bytes for each (4,194,304 of them
//   took 1.9 GB and 44 s to build and decode, measured 2026-12-30), so the cap bounds what one
//   hostile record makes the reader allocate to about a quarter gigabyte.
//
//   kelm::Bytes body;  kelm::movable_list_state_encode(state, body);
//   WF_TRY(auto section, kelm::decode_value_list_section(body));
//   WF_TRY(auto s, kelm::decode_movable_list_state(section.value, section.rest));
#pragma once

#include "base/result.hpp"
#include "kelm/container/movable_list/movable_list_state.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

inline constexpr char kMovableListDecodePrefix[] = "Decode movable list state failed";
inline constexpr std::uint64_t kMaxDecodedInvisibleItems = std::uint64_t(1) << 20;

void movable_list_state_encode(const MovableListState& state, Bytes& out);
base::Result<MovableListState, KelmError> decode_movable_list_state(const KelmValue& value, BytesView bytes);
base::Result<MovableListState, KelmError> decode_movable_list_state_body(BytesView body);

}  // namespace kelm
