/*
 * Runs the history check over a table of ids around one op, and pins the exact message text.
 */
#include "kelm/version/causal_history.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kelm {
namespace {

TEST(CausalHistory, AnyIdInCausalHistory) {
  const ID op{7, 10};
  // Holds counters 0 to 3 of peer 8 and knows nothing of the op's own peer.
  const VersionVector vv{{8, 4}};
  // Holds counters 0 to 11 of peer 7, so ids 10 and 11 qualify through it although they are not
  // earlier than the op.
  const VersionVector holds_own{{7, 12}};
  struct Case {
    const char* name;
    std::vector<ID> ids;
    const VersionVector* vv;
    bool answer;
  };
  // The same-peer shortcut has no lower bound, so -1 of peer 7 qualifies, while the vector lookup
  // refuses negative counters.
  const Case cases[] = {
      {"no ids", {}, &holds_own, false},
      {"earlier op of the same peer", {{7, 9}}, &vv, true},
      {"same counter, vector lacks the peer", {{7, 10}}, &vv, false},
      {"later counter, vector lacks the peer", {{7, 11}}, &vv, false},
      {"same counter, vector holds it", {{7, 10}}, &holds_own, true},
      {"later counter, vector holds it", {{7, 11}}, &holds_own, true},
      {"other peer inside", {{8, 3}}, &vv, true},
      {"other peer at the end", {{8, 4}}, &vv, false},
      {"unknown peer", {{9, 0}}, &vv, false},
      {"negative counter of another peer", {{8, -1}}, &vv, false},
      {"negative counter of the own peer", {{7, -1}}, &vv, true},
      {"second id qualifies", {{9, 0}, {8, 0}}, &vv, true},
  };
  for (const Case& c : cases) EXPECT_EQ(any_id_in_causal_history(c.ids, op, *c.vv), c.answer) << c.name;
}

TEST(CausalHistory, TreeOpMessage) {
  // ID{1, 3} is peer 1, counter 3, and prints counter first.
  EXPECT_EQ(tree_op_not_in_history_message(ID{1, 3}, false, TreeID{2, 0}),
            "Tree op 3@1 names parent 0@2, which is not in the tree's causal history");
  EXPECT_EQ(tree_op_not_in_history_message(ID{1, 3}, true, TreeID{2, 0}),
            "Tree op 3@1 deletes node 0@2, which is not in the tree's causal history");
}

}  // namespace
}  // namespace kelm
