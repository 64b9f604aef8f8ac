// The stored body of a list container: its values (readable on their own, before the state is
// needed), the peer table, and a one-field id record with the columns peer index, counter and
// lamport minus counter, each delta run-length.
//
//   kelm::Bytes body;  kelm::list_state_encode(state, body);
//   WF_TRY(auto section, kelm::decode_value_list_section(body));       // the values
//   WF_TRY(kelm::ListState s, kelm::decode_list_state(section.value, section.rest));
#pragma once

#include "base/result.hpp"
#include "kelm/container/list/list_state.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

inline constexpr char kListStateDecodePrefix[] = "Decode list state failed";

void list_state_encode(const ListState& state, Bytes& out);
// value: the list read from the body's value section; bytes: what follows it.
base::Result<ListState, KelmError> decode_list_state(const KelmValue& value, BytesView bytes);
// The whole body.
base::Result<ListState, KelmError> decode_list_state_body(BytesView body);

}  // namespace kelm
