// Maps built by random local writes and deletes store and read back to identical bytes and
// equal values; undoing a journalled diff restores the exact stored bytes.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "kelm/container/map/map_state_codec.hpp"

namespace kelm {
namespace {

std::string random_key() { return std::string(1, char('a' + *rc::gen::inRange(0, 8))); }

std::optional<KelmValue> random_value() {
  switch (*rc::gen::inRange(0, 4)) {
    case 0: return std::nullopt;
    case 1: return KelmValue(std::int64_t(*rc::gen::arbitrary<std::int32_t>()));
    case 2: return KelmValue::string(*rc::gen::container<std::string>(rc::gen::inRange('a', 'z')));
    default: return KelmValue::list({KelmValue(*rc::gen::arbitrary<bool>()), KelmValue(0.25)});
  }
}

MapState random_map(Lamport& lamport) {
  MapState state;
  const int steps = *rc::gen::inRange(0, 40);
  for (int i = 0; i < steps; ++i) {
    state.apply_local_set(random_key(), random_value(), IdLp{*rc::gen::inRange<PeerID>(1, 12), lamport++});
  }
  return state;
}

Bytes encode(const MapState& s) {
  Bytes out;
  map_state_encode(s, out);
  return out;
}

RC_GTEST_PROP(MapStateCodecProperties, RandomEditsRoundTripByteForByte, ()) {
  Lamport lamport = 0;
  MapState state = random_map(lamport);
  Bytes first = encode(state);
  auto back = decode_map_state_body(first);
  RC_ASSERT(back.ok());
  RC_ASSERT(back->to_value() == state.to_value());
  RC_ASSERT(back->present_len() == state.present_len());
  RC_ASSERT(encode(*back) == first);
}

RC_GTEST_PROP(MapStateCodecProperties, JournalUndoRestoresTheStoredBytes, ()) {
  Lamport lamport = 0;
  MapState state = random_map(lamport);
  Bytes before = encode(state);
  MapDelta diff;
  const int n = *rc::gen::inRange(1, 6);
  for (int i = 0; i < n; ++i) {
    diff[random_key()] = MapValue{random_value(), lamport++, *rc::gen::inRange<PeerID>(1, 12)};
  }
  MapJournalEntry journal = state.journal_entry(diff);
  state.apply_diff(diff, DiffApplyMode::Import);
  state.undo_journal_entry(journal);
  RC_ASSERT(encode(state) == before);
}

}  // namespace
}  // namespace kelm
