/*
 * Checks the shortcut that encodes one lone change as a complete updates blob. A table of changes
 * states which ones qualify, and the predicate and the encoder must both agree with it. For those
 * that qualify, the blob is split, its body is compared with a length-prefixed block from the
 * general encoder, and the block is decoded back to an equal change.
 */
#include "kelm/change_block/single_change_updates.hpp"

#include <gtest/gtest.h>

#include "kelm/change_block/leb_reader.hpp"
#include "kelm/change_block/tests/block_test_support.hpp"
#include "kelm/encoding/blob_header.hpp"

namespace kelm::single_change_updates_test {
namespace {

using namespace kelm::testing;

TEST(SingleChangeUpdates, WhichChangesTakeTheFastPath) {
  BlockFixture f;
  struct Case {
    const char* name;
    Frontiers deps;
    std::vector<std::pair<ContainerIdx, OpContent>> ops;
    bool applies;
  };
  const TreeID node{7, 3};
  const OpContent tree_delete = TreeOp{std::make_shared<const TreeOpData>(TreeOpData{TreeOpKind::Delete, node, {}, {}})};
  // Every change below starts at counter 5 of peer 7. So {7, 4} is the op directly before it and
  // the only dep that qualifies, while {7, 2} leaves a gap and {8, 0} belongs to another peer.
  const std::vector<Case> cases = {
      {"one map op, no deps", {}, {{f.map, map_set("a", KelmValue(1))}}, true},
      {"one text insert after its own op", Frontiers::from_id({7, 4}), {{f.text, ListInsertText{TextSlice::from_text("hi"), 2, 0}}}, true},
      {"dep on another peer", Frontiers::from_id({8, 0}), {{f.map, map_set("a", KelmValue(1))}}, false},
      {"dep on an older own op", Frontiers::from_id({7, 2}), {{f.map, map_set("a", KelmValue(1))}}, false},
      {"two deps", Frontiers{ID{7, 4}, ID{8, 0}}, {{f.map, map_set("a", KelmValue(1))}}, false},
      {"two ops", {}, {{f.map, map_set("a", KelmValue(1))}, {f.counter, counter_add(2)}}, false},
      {"no op", {}, {}, false},
      {"tree op", {}, {{f.tree, tree_delete}}, false},
  };
  for (const Case& c : cases) {
    Change change = make_change({7, 5}, 40, c.deps, 1234);
    for (const auto& [container, content] : c.ops) add_op(change, container, content);
    EXPECT_EQ(single_change_fast_path_applies(change), c.applies) << c.name;
    auto blob = encode_single_change_updates(change, f.table);
    // Two layers are unwrapped here: the optional tells whether the shortcut applies, and the
    // result inside it whether encoding succeeded. That is why the blob is later reached through a
    // double dereference.
    ASSERT_EQ(blob.has_value(), c.applies) << c.name;
    if (!blob) continue;
    ASSERT_TRUE(blob->ok()) << c.name;
    // A fast-updates blob of one block, byte for byte what the general encoder writes.
    auto parts = split_blob(**blob, true);
    ASSERT_TRUE(parts.ok()) << c.name;
    EXPECT_EQ(parts->mode, EncodeMode::FastUpdates);
    auto general = encode_change_block(std::span<const Change>(&change, 1), f.table, false);
    Bytes body;
    write_uleb128(body, general->bytes.size());
    append(body, general->bytes);
    EXPECT_EQ(Bytes(parts->body.begin(), parts->body.end()), body) << c.name;
    ByteReader in(parts->body);
    auto block = in.read_length_prefixed();
    ASSERT_TRUE(block);
    auto back = decode_block(*block, f.table, nullptr);
    ASSERT_TRUE(back.ok()) << c.name;
    ASSERT_EQ(back->size(), 1u);
    EXPECT_TRUE(changes_equal((*back)[0], change)) << c.name;
  }
}

}  // namespace
}  // namespace kelm::single_change_updates_test
