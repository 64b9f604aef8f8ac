// Maps built by random local writes and deletes store and read back to identical bytes and
// equal values; undoing a journalled diff restores the exact stored bytes.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "kelm/container/map/map_state_codec.hpp"
#include "kelm/container/tests/codec_property_checks.hpp"
#include "base/testing/uniform_draws.hpp"

using base::testing::uniform_in_range;

namespace kelm::map_codec_properties_test {
namespace {

// A handful of one-letter keys makes repeated writes to the same key likely, so overwrites and
// deletions of existing values do occur.
std::string random_key() { return std::string(1, char('a' + *uniform_in_range(0, 8))); }

// None stands for a deletion; the other cases give an integer, a string or a small list.
std::optional<KelmValue> random_value() {
  switch (*uniform_in_range(0, 4)) {
    case 0: return std::nullopt;
    case 1: return KelmValue(std::int64_t(*rc::gen::arbitrary<std::int32_t>()));
    case 2: return KelmValue::string(*rc::gen::container<std::string>(uniform_in_range('a', 'z')));
    default: return KelmValue::list({KelmValue(*rc::gen::arbitrary<bool>()), KelmValue(0.25)});
  }
}

// Takes the counter by reference and raises it once per write, so no two writes share a Lamport
// time and the caller can go on with later ones.
MapState random_map(Lamport& lamport) {
  MapState state;
  const int steps = *rc::gen::inRange(0, 40);
  for (int i = 0; i < steps; ++i) {
    state.apply_local_set(random_key(), random_value(), IdLp{random_peer(12), lamport++});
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
  // The values and the present count compared here carry no clocks or deleted keys; those show
  // only in the encoded bytes.
  check_round_trip(state, encode, decode_map_state_body, [](const MapState& a, const MapState& b) {
    return a.to_value() == b.to_value() && a.present_len() == b.present_len();
  });
}

RC_GTEST_PROP(MapStateCodecProperties, JournalUndoRestoresTheStoredBytes, ()) {
  Lamport lamport = 0;
  MapState state = random_map(lamport);
  MapDelta diff;
  const int n = *rc::gen::inRange(1, 6);
  // Continuing the same counter makes each update newer than anything stored, so the import below
  // skips none. A key drawn twice keeps its last update.
  for (int i = 0; i < n; ++i) diff[random_key()] = MapValue{random_value(), lamport++, random_peer(12)};
  check_undo_restores_bytes(state, encode, [&](MapState& s) {
    // The journal has to be taken first, since it copies the entries that the diff is about to
    // replace.
    MapJournalEntry journal = s.journal_entry(diff);
    s.apply_diff(diff, DiffApplyMode::Import);
    s.undo_journal_entry(journal);
  });
}

}  // namespace
}  // namespace kelm::map_codec_properties_test
