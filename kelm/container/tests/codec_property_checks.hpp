// The checks the container codec property tests share: a state built by random edits stores
// and reads back to identical bytes and an equal state, and an undone change (a journal entry
// or a rollback) restores the exact stored bytes. RapidCheck only: native property suites.
//
//   kelm::check_round_trip(state, encode, decode, [](const S& a, const S& b) { return ...; });
//   kelm::check_undo_restores_bytes(state, encode, [&](S& s) { apply_then_undo(s); });
#pragma once

#include <rapidcheck.h>

#include "kelm/core/bytes.hpp"
#include "kelm/core/ids.hpp"
#include "base/testing/uniform_draws.hpp"

namespace kelm {

using base::testing::uniform_in_range;

inline PeerID random_peer(PeerID below) { return *uniform_in_range<PeerID>(1, below); }

// encode: const State& -> Bytes; decode: Bytes -> Result<State>; same: equal content.
template <class State, class Encode, class Decode, class Same>
void check_round_trip(const State& state, Encode&& encode, Decode&& decode, Same&& same) {
  Bytes first = encode(state);
  auto back = decode(first);
  RC_ASSERT(back.ok());
  RC_ASSERT(same(*back, state));
  RC_ASSERT(encode(*back) == first);
}

// change_and_undo: State& -> void, applies a change and takes it back.
template <class State, class Encode, class ChangeAndUndo>
void check_undo_restores_bytes(State& state, Encode&& encode, ChangeAndUndo&& change_and_undo) {
  Bytes before = encode(state);
  change_and_undo(state);
  RC_ASSERT(encode(state) == before);
}

}  // namespace kelm
