// The stored body of a movable-list container: the visible values, the peer table, and a
// four-field id record: item marks (a sentinel row, then one row per visible item with the
// count of invisible items after it and two flags), every list item's id, the element ids that
// differ from their item's id, and the last-set ids that differ from their element's id.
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
// A few bytes of runs can describe a billion ids; a stored list holds at most this many items,
// or 64 per input byte when that is more.
inline constexpr std::uint64_t kMaxDecodedListItems = std::uint64_t(1) << 16;

void movable_list_state_encode(const MovableListState& state, Bytes& out);
base::Result<MovableListState, KelmError> decode_movable_list_state(const KelmValue& value, BytesView bytes);
base::Result<MovableListState, KelmError> decode_movable_list_state_body(BytesView body);

}  // namespace kelm
