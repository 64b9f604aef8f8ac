/*
 * Checks list edits by what they do to short lists of letters, compared as text. Two tests draw
 * random edits from 2,000 fixed seeds and name the seed on failure; they check that transformed
 * edits converge, that a composed edit equals its parts and that an inverse restores the list. The
 * others check single edits with known results.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kelm/undo/list_edit.hpp"

namespace kelm {
namespace {

using Values = std::vector<KelmValue>;

Values letters(const std::string& text) {
  Values out;
  for (char c : text) out.push_back(KelmValue::string(std::string(1, c)));
  return out;
}

std::string text_of(const Values& values) {
  std::string out;
  for (const auto& v : values) out += v.as_string();
  return out;
}

ListEditValue as_is(const KelmValue& v) { return ListEditValue{v, std::nullopt, std::nullopt}; }

std::vector<ListEditValue> inserted(const std::string& text) {
  std::vector<ListEditValue> out;
  for (const auto& v : letters(text)) out.push_back(as_is(v));
  return out;
}

// A random edit of a list of `len` elements, inserting letters from `alphabet`.
ListEdit random_edit(std::mt19937& rng, std::uint64_t len, const std::string& alphabet) {
  ListEdit edit;
  std::uint64_t pos = 0;
  // Goes on until the edit covers the whole list, and then sometimes a little longer, so that
  // inserts after the last element occur too.
  while (pos < len || rng() % 3 == 0) {
    const std::uint64_t room = len - pos;
    switch (rng() % 3) {
      case 0: {
        // At the end of the list n is 0, which push ignores; the test for it also keeps the
        // remainder from dividing by zero.
        const std::uint64_t n = room == 0 ? 0 : 1 + rng() % room;
        edit.retain(n);
        pos += n;
        break;
      }
      case 1: edit.insert(inserted(std::string(1 + rng() % 2, alphabet[rng() % alphabet.size()]))); break;
      default: {
        const std::uint64_t n = room == 0 ? 0 : 1 + rng() % std::min<std::uint64_t>(room, 3);
        edit.remove(n);
        pos += n;
      }
    }
    if (pos >= len && rng() % 2 == 0) break;
  }
  return edit;
}

Values applied(Values values, const ListEdit& edit) {
  apply_to(values, edit);
  return values;
}

TEST(ListEdit, ConcurrentEditsTransformedPastEachOtherConverge) {
  for (std::uint32_t seed = 0; seed < 2000; ++seed) {
    std::mt19937 rng(seed);
    const Values base = letters(std::string("abcdefgh").substr(0, rng() % 9));
    const ListEdit mine = random_edit(rng, base.size(), "XY");
    const ListEdit theirs = random_edit(rng, base.size(), "PQ");
    // The two calls take opposite edit_first values, since both sides must agree whose letters go
    // first where both insert at one place.
    const Values one = applied(applied(base, theirs), transform(mine, theirs, true));
    const Values other = applied(applied(base, mine), transform(theirs, mine, false));
    ASSERT_EQ(text_of(one), text_of(other)) << "seed " << seed;
  }
}

TEST(ListEdit, ComposedEditsAndInversesMatchTheirParts) {
  for (std::uint32_t seed = 0; seed < 2000; ++seed) {
    std::mt19937 rng(seed);
    const Values base = letters(std::string("abcdefgh").substr(0, rng() % 9));
    const ListEdit first = random_edit(rng, base.size(), "XY");
    const Values middle = applied(base, first);
    const ListEdit second = random_edit(rng, middle.size(), "PQ");
    ASSERT_EQ(text_of(applied(base, compose(first, second))), text_of(applied(middle, second))) << "seed " << seed;
    // The inverse is applied to middle, the list that first left, but takes the removed letters
    // from base.
    ASSERT_EQ(text_of(applied(middle, invert(first, base, [](const KelmValue& v, std::size_t) { return as_is(v); }))), text_of(base)) << "seed " << seed;
  }
}

TEST(ListEdit, AnEventDeltaBecomesAnEditWithoutItsTrailingRetain) {
  ListDelta delta;
  delta.append_retain(2);
  delta.append_insert(ListValues{KelmValue::string("x")});
  delta.append_retain(3);
  ListEdit edit = list_edit_from_delta(delta);
  EXPECT_EQ(text_of(applied(letters("abcde"), edit)), "abxcde");
  // Retain 2 and Insert x; the last three letters are kept without an item.
  ASSERT_EQ(edit.items().size(), 2u);
  EXPECT_EQ(edit.items().back().kind, ListEditItem::Kind::Insert);
}

TEST(ListEdit, TransformCases) {
  struct Case {
    const char* what;
    ListEdit mine, theirs;
    bool mine_first;
    std::string expected;  // applying transform(mine, theirs) after theirs to "abcd"
  };
  // A count of 0 or an empty text adds no item.
  auto edit = [](std::uint64_t keep, std::string add, std::uint64_t drop) {
    ListEdit e;
    e.retain(keep);
    e.insert(inserted(add));
    e.remove(drop);
    return e;
  };
  const Case cases[] = {
      {"an insert moves past theirs before it", edit(3, "X", 0), edit(1, "PP", 0), true, "aPPbcXd"},
      {"at one place mine first", edit(1, "X", 0), edit(1, "P", 0), true, "aXPbcd"},
      {"at one place theirs first", edit(1, "X", 0), edit(1, "P", 0), false, "aPXbcd"},
      {"an element they removed is not removed twice", edit(1, "", 2), edit(2, "", 1), true, "ad"},
      {"an insert inside what they removed stays", edit(2, "X", 0), edit(1, "", 3), true, "aX"},
  };
  // In the first case mine keeps 3 and adds X, theirs keeps 1 and adds PP. The transformed edit
  // keeps 1 + 2 + 2 = 5, so X lands after c in aPPbcd.
  for (const auto& c : cases)
    EXPECT_EQ(text_of(applied(applied(letters("abcd"), c.theirs), transform(c.mine, c.theirs, c.mine_first))), c.expected)
        << c.what;
}

}  // namespace
}  // namespace kelm
