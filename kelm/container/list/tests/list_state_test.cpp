/*
 * Exercises the list through its public calls in both storage forms. One case walks a list over
 * the switch at five elements and back, one repeats the same child edits on a short and on a long
 * list, and one runs seeded random edits against a plain vector. That vector is the model: after a
 * step, length and form must follow from its size, and at the end the values must match.
 */
#include "kelm/container/list/list_state.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kelm::list_state_test {
namespace {

KelmValue num(int i) { return KelmValue(std::int64_t{i}); }
KelmValue child(Counter c) { return KelmValue::container(ContainerID::normal(ID{3, c}, ContainerType::map())); }
IdFull id(Counter c) { return IdFull{1, static_cast<Lamport>(c), c}; }

TEST(ListState, FormsSwitchAtFiveElementsAndIdsRunOn) {
  ListState s;
  EXPECT_EQ(s.estimate_size(), 144u);
  s.insert(0, num(0), id(0));
  EXPECT_EQ(s.get(1), nullptr);
  s.insert_many(1, {num(1), num(2), num(3)}, IdFull{7, 10, 20});
  EXPECT_TRUE(s.is_small());
  EXPECT_EQ(s.get_id(2), (IdFull{7, 11, 21}));
  EXPECT_EQ(s.get_id(3), (IdFull{7, 12, 22}));
  s.insert(4, num(4), id(4));
  EXPECT_FALSE(s.is_small());
  // Five elements become four here, which is enough to go back to the vector.
  s.remove(0);
  EXPECT_TRUE(s.is_small());
  s.remove(0);
  EXPECT_TRUE(s.is_small());
  EXPECT_EQ(s.get_value(), KelmValue::list({num(2), num(3), num(4)}));
  EXPECT_EQ(s.get_id(3), std::nullopt);
  EXPECT_EQ(debug_form(*s.get(0)).plain(), "Elem { v: I64(2), id: IdFull { peer: 7, lamport: 11, counter: 21 } }");
}

TEST(ListState, ChildIndexFollowsPositionsInBothForms) {
  // With 0 extra values the list peaks at four elements and stays a vector; with 6 it reaches ten
  // and is still a tree after losing four.
  for (int extra : {0, 6}) {
    ListState s;
    for (int i = 0; i < extra; ++i) s.insert(s.len(), num(i), id(i));
    s.insert(s.len(), child(1), id(100));
    s.insert(s.len(), num(50), id(101));
    s.insert(s.len(), child(2), id(102));
    auto base = static_cast<std::uint64_t>(extra);
    EXPECT_EQ(s.get_child_index(child(2).as_container()), base + 2);
    s.insert(base, num(9), id(103));  // in front of the first child
    EXPECT_EQ(s.get_child_index(child(1).as_container()), base + 1);
    EXPECT_EQ(s.child_containers().size(), 2u);
    s.delete_range(base, base + 4);  // both children and two plain values
    EXPECT_EQ(s.get_child_index(child(1).as_container()), std::nullopt);
    EXPECT_EQ(s.get_child_index(child(2).as_container()), std::nullopt);
    EXPECT_FALSE(s.has_child_index());
    EXPECT_EQ(s.len(), base);
  }
}

TEST(ListState, RandomEditsAgreeWithAVector) {
  std::mt19937 rng(3);
  ListState s;
  std::vector<int> model;
  for (int step = 0; step < 3000; ++step) {
    if (model.empty() || rng() % 3 != 0) {
      // The + 1 lets the position equal the length, which is an append.
      std::size_t at = rng() % (model.size() + 1);
      s.insert(at, num(step), id(step));
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), step);
    } else if (rng() % 2) {
      std::size_t at = rng() % model.size();
      // rng() % 4 can give 0, so empty ranges are tried too; the end is cut off at the length.
      std::size_t end = std::min(model.size(), at + rng() % 4);
      s.delete_range(at, end);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at), model.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      std::size_t at = rng() % model.size();
      EXPECT_EQ(s.remove(at), num(model[at]));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    }
    ASSERT_EQ(s.len(), model.size());
    ASSERT_EQ(s.is_small(), model.size() <= 4) << step;
  }
  std::vector<KelmValue> want;
  for (int v : model) want.push_back(num(v));
  EXPECT_EQ(s.collect_values(), want);
}

}  // namespace
}  // namespace kelm::list_state_test
