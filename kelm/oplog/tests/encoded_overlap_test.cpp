/*
 * Holds the overlap check that reads an encoded change block against the one that works on parsed
 * changes, and expects the same verdict and the same conflicting id from both. The fixture
 * supplies one pair of stored changes in both forms, so a disagreement can only come from the
 * checks. Where the block cannot answer, the encoded check has to say so and not claim that there
 * is no conflict.
 */
#include <gtest/gtest.h>

#include "kelm/change_block/change_block.hpp"
#include "kelm/oplog/encoded_overlap.hpp"
#include "kelm/oplog/import_checks.hpp"
#include "kelm/oplog/tests/change_builder.hpp"

namespace kelm::encoded_overlap_test {
namespace {

using namespace kelm::test;

struct Fixture {
  SimpleContainerTable table;
  ContainerIdx map = table.register_container(ContainerID::root("cues", ContainerType::map()));
  ContainerIdx text = table.register_container(ContainerID::root("notes", ContainerType::text()));
  ContainerIdx list = table.register_container(ContainerID::root("order", ContainerType::list()));

  Change first() const {
    // The set of a takes counter 0, the text 1 to 5 and the set of b 6. The accented letter is two
    // bytes in UTF-8 but one counter.
    return change_of({1, 0}, at(2, 3), {{map, map_set("a", 1)}, {text, text_insert("héllo", 0)}, {map, map_set("b", 2)}});
  }
  Change second() const {
    // Two values take counters 7 and 8 and the delete takes 9, so the range of this change ends at
    // 10.
    return change_of({1, 7}, Frontiers{{1, 6}, {3, 0}},
                     {{list, list_insert({KelmValue(std::int64_t(4)), KelmValue(0.5)}, 0)}, {list, ListDelete{{ID{1, 7}, 0, 1}}}}, 1);
  }
  Bytes block() const {
    std::vector<Change> run{first(), second()};
    return encode_change_block(run, table, false).value().bytes;
  }
};

TEST(EncodedOverlap, AgreesWithTheParsedCheck) {
  Fixture f;
  Bytes block = f.block();
  std::vector<Change> parsed{f.first(), f.second()};
  Change other_text = f.first();
  // The text op starts at counter 1, so its second character is counter 2, the id the conflict
  // must name.
  std::get<ListInsertText>(other_text.ops[1].content) = std::get<ListInsertText>(text_insert("hallo", 0));
  Change other_list = f.second();
  // Only the second value differs, and 7 plus 1 gives the conflict at counter 8.
  std::get<ListInsert>(other_list.ops[0].content) = std::get<ListInsert>(list_insert({KelmValue(std::int64_t(4)), KelmValue(0.25)}, 0));
  Change other_deps = f.second();
  // The ops stay equal; a difference in deps is reported at the change's first counter, 7.
  other_deps.deps = at(3, 0);
  // Counter 3 is the third character of the text op, so the slice begins in the middle of a stored
  // op and still has to match.
  Change tail = change_slice(f.first(), 3, 7);
  struct Case {
    const char* name;
    Change incoming;
    Counter from, to;
    EncodedOverlap kind;
    // Compared only when a conflict is expected; the other cases leave it at its default.
    ID conflict;
  };
  const Case cases[] = {
      {"the stored first change", f.first(), 0, 7, EncodedOverlap::NoConflict, {}},
      {"the stored second change", f.second(), 7, 10, EncodedOverlap::NoConflict, {}},
      {"a tail inside a text op", tail, 3, 7, EncodedOverlap::NoConflict, {}},
      {"text differs at its second char", other_text, 0, 7, EncodedOverlap::Conflict, ID{1, 2}},
      {"list value differs", other_list, 7, 10, EncodedOverlap::Conflict, ID{1, 8}},
      {"deps differ", other_deps, 7, 10, EncodedOverlap::Conflict, ID{1, 7}},
  };
  for (const auto& c : cases) {
    auto encoded = check_known_overlap_encoded(block, c.incoming, c.from, c.to, &f.table, nullptr);
    auto by_parse = check_known_overlap(std::span<const Change>(parsed), c.incoming, c.from, c.to, {});
    EXPECT_EQ(encoded.kind, c.kind) << c.name;
    EXPECT_EQ(bool(by_parse), c.kind == EncodedOverlap::NoConflict) << c.name;
    if (c.kind == EncodedOverlap::Conflict) {
      EXPECT_EQ(encoded.conflict, c.conflict) << c.name;
      EXPECT_EQ(by_parse.error(), KelmError::used_op_id(c.conflict)) << c.name;
    }
  }
}

TEST(EncodedOverlap, CannotCheckWhatDoesNotDecode) {
  Fixture f;
  Bytes block = f.block();
  Bytes cut(block.begin(), block.begin() + block.size() / 2);
  Bytes flipped = block;
  flipped[flipped.size() - 3] ^= 0xFF;
  SimpleContainerTable bad_text_table;
  ContainerIdx text = bad_text_table.register_container(ContainerID::root("notes", ContainerType::text()));
  // The encoder accepts this text, so the block is well formed and identical to the incoming
  // change, yet the check must not call it equal.
  std::vector<Change> bad = {change_of({1, 0}, {}, {{text, ListInsertText{TextSlice::from_text("a\xff"), 2, 0}}})};
  auto bad_text = encode_change_block(bad, bad_text_table, false);
  ASSERT_TRUE(bad_text);
  EXPECT_EQ(check_known_overlap_encoded(cut, f.first(), 0, 7, &f.table, nullptr).kind, EncodedOverlap::CannotCheck);
  // Damage near the end may stop decoding or may read as different content, so either answer is
  // accepted as long as it is not agreement.
  EXPECT_NE(check_known_overlap_encoded(flipped, f.second(), 7, 10, &f.table, nullptr).kind, EncodedOverlap::NoConflict);
  // Without a table the incoming ops' container indices cannot be matched to the containers stored
  // in the block.
  EXPECT_EQ(check_known_overlap_encoded(block, f.first(), 0, 7, nullptr, nullptr).kind, EncodedOverlap::CannotCheck);
  EXPECT_EQ(check_known_overlap_encoded(bad_text->bytes, bad[0], 0, 2, &bad_text_table, nullptr).kind,
            EncodedOverlap::CannotCheck);
  // Another peer's block answers nothing about this change.
  Change of_peer_9 = f.first();
  of_peer_9.id.peer = 9;
  EXPECT_EQ(check_known_overlap_encoded(block, of_peer_9, 0, 7, &f.table, nullptr).kind, EncodedOverlap::CannotCheck);
}

}  // namespace
}  // namespace kelm::encoded_overlap_test
