// Lists built by random local edits store and read back to identical bytes and equal values;
// rolling back an applied diff restores the exact stored bytes.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "kelm/container/list/list_diff.hpp"
#include "kelm/container/list/list_state_codec.hpp"
#include "base/testing/uniform_draws.hpp"

using base::testing::uniform_in_range;

namespace kelm {
namespace {

// Builds a list through local inserts and deletes only. counter and lamport advance together by
// the number of values, so their difference stays at the starting lamport for every element.
ListState random_list() {
  ListState state;
  Counter counter = 0;
  Lamport lamport = *rc::gen::inRange<Lamport>(0, 1000);
  const int steps = *rc::gen::inRange(0, 60);
  for (int i = 0; i < steps; ++i) {
    PeerID peer = *uniform_in_range<PeerID>(1, 12);
    if (state.len() == 0 || *rc::gen::arbitrary<bool>()) {
      std::uint64_t pos = *uniform_in_range<std::uint64_t>(0, state.len() + 1);
      int n = *rc::gen::inRange(1, 4);
      std::vector<KelmValue> values;
      for (int k = 0; k < n; ++k) values.push_back(KelmValue(std::int64_t(*rc::gen::arbitrary<std::int32_t>())));
      list_state_local_insert(state, pos, values, IdFull{peer, lamport, counter});
      counter += n;
      lamport += static_cast<Lamport>(n);
    } else {
      std::int64_t pos = *uniform_in_range<std::int64_t>(0, std::int64_t(state.len()));
      // The length depends on pos to keep the delete inside the list: at pos 3 of 5 elements at
      // most 2 can go.
      std::int64_t len = *uniform_in_range<std::int64_t>(1, std::int64_t(state.len()) - pos + 1);
      list_state_local_delete(state, pos, len);
    }
  }
  return state;
}

RC_GTEST_PROP(ListStateCodecProperties, RandomEditsRoundTripByteForByte, ()) {
  ListState state = random_list();
  Bytes first;
  list_state_encode(state, first);
  auto back = decode_list_state_body(first);
  RC_ASSERT(back.ok());
  RC_ASSERT(back->get_value() == state.get_value());
  Bytes second;
  list_state_encode(*back, second);
  // Equal values say nothing of the ids; the byte comparison covers them, since the encoder also
  // writes each id's peer index, counter and lamport difference.
  RC_ASSERT(first == second);
}

RC_GTEST_PROP(ListStateCodecProperties, RollbackOfAnAppliedDiffRestoresTheStoredBytes, ()) {
  ListState state = random_list();
  Bytes before;
  list_state_encode(state, before);
  ListRawDiff diff;
  // Counts the old elements the diff has not yet passed. Retains and removals use them up, while
  // an insert adds none, as the new values lie behind the position.
  std::uint64_t left = state.len();
  // At most 59 steps of at most three values keep the list's own counters below 177, and peer 99
  // is not among its peers, so the new ids stay distinct.
  Counter counter = 1000;
  const int items = *rc::gen::inRange(0, 8);
  for (int i = 0; i < items; ++i) {
    int kind = *uniform_in_range(0, 3);
    if (kind == 2 || left == 0) {
      int n = *rc::gen::inRange(1, 4);
      std::vector<KelmValue> values(static_cast<std::size_t>(n), KelmValue::string("new"));
      diff.push_back(ListRawItem::insert(std::move(values), IdFull{99, Lamport(counter), counter}));
      counter += n;
      continue;
    }
    std::uint64_t n = *uniform_in_range<std::uint64_t>(1, left + 1);
    diff.push_back(kind == 0 ? ListRawItem::retain(n) : ListRawItem::remove(n));
    left -= n;
  }
  RC_ASSERT(list_state_check_diff(state, diff).ok());
  // Taken before the apply, while the elements to be removed can still be read.
  ListRollback rollback = list_state_record_rollback(state, diff);
  list_state_apply_diff(state, diff);
  list_state_apply_rollback(state, std::move(rollback));
  Bytes after;
  list_state_encode(state, after);
  RC_ASSERT(after == before);
}

}  // namespace
}  // namespace kelm
