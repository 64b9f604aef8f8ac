/*
 * Exercises the change-block codec from its small parts, the index registers and the header, up to
 * whole blocks decoded into different container tables. Round trips encode changes built on
 * BlockFixture, decode the bytes and compare. A container handle belongs to the table that issued
 * it, so results from a fresh table are compared by container id or by encoding them again, while
 * those from the fixture's table can be compared op by op. Malformed input is mostly made by
 * rewriting parts of a good block, and the exact error is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kelm/change_block/block_header.hpp"
#include "kelm/change_block/block_tables.hpp"
#include "kelm/change_block/change_block.hpp"
#include "kelm/change_block/tests/block_test_support.hpp"
#include "kelm/core/diagnostics.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm::change_block_test {
namespace {

using namespace kelm::testing;

// The text is joined on without a separator, so callers pass their own leading ": " or space.
KelmError block_error(std::string text) { return KelmError::decode_error("Decode block error" + text); }
const KelmError kCorrupt = KelmError::decode_data_corruption_error();

TEST(IndexRegister, HandsOutIndicesInOrderOfFirstRegistration) {
  IndexRegister<PeerID, PeerHash> peers;
  // Eight entries leave the register small and the ninth turns is_large on. The loop after that
  // registers the same peers again to show that indices handed out before the switch still hold:
  // 100 still gives 0 and 109 gives 9.
  for (PeerID p = 100; p < 108; ++p) EXPECT_EQ(peers.register_index(p), p - 100);
  EXPECT_FALSE(peers.is_large());
  EXPECT_EQ(peers.register_index(108), 8u);
  EXPECT_TRUE(peers.is_large());
  EXPECT_EQ(peers.register_index(109), 9u);
  for (PeerID p = 100; p < 110; ++p) EXPECT_EQ(peers.register_index(p), p - 100);
  EXPECT_EQ(peers.size(), 10u);

  IndexRegister<InternalString, InternalStringHash> keys;
  // Two strings built separately share an index because their contents are equal, so the lookup
  // does not depend on where the text came from.
  EXPECT_EQ(keys.register_index(InternalString("a")), keys.register_index(InternalString(std::string("a"))));
  IndexRegister<ContainerID, ContainerIDHash> ids;
  // The container type is part of the identity: two roots named "x" of different types must not
  // collapse into one index.
  EXPECT_NE(ids.register_index(ContainerID::root("x", ContainerType::map())),
            ids.register_index(ContainerID::root("x", ContainerType::list())));
}

TEST(RegisterByPosition, ContainerIdsTakeRunningPositionsFromTheFirst) {
  const ContainerID cues = ContainerID::root("cues", ContainerType::list());
  const ContainerID long_name = ContainerID::root("performance-notes", ContainerType::map());
  const ContainerID text = ContainerID::normal(ID{3, 7}, ContainerType::text());
  struct Case {
    const char* name;
    std::vector<ContainerID> ids;
    std::uint32_t first;
    std::vector<std::pair<ContainerID, std::uint32_t>> expected;
  };
  const Case cases[] = {
      {"nothing", {}, 4, {}},
      {"from zero", {cues, long_name, text}, 0, {{cues, 0}, {long_name, 1}, {text, 2}}},
      {"from five", {text, cues}, 5, {{text, 5}, {cues, 6}}},
  };
  for (const Case& c : cases) {
    std::unordered_map<ContainerID, std::uint32_t, ContainerIDHash> index;
    register_by_position(std::span<const ContainerID>(c.ids), c.first, index);
    // Comparing the size as well as the listed pairs rules out extra entries, which the lookups
    // alone would miss.
    EXPECT_EQ(index.size(), c.expected.size()) << c.name;
    for (const auto& [id, position] : c.expected) {
      auto it = index.find(id);
      ASSERT_NE(it, index.end()) << c.name;
      EXPECT_EQ(it->second, position) << c.name;
    }
  }
  // A long root name is shared with the map's copy, not duplicated.
  std::unordered_map<ContainerID, std::uint32_t, ContainerIDHash> index;
  // Equal data pointers prove the sharing; comparing the names as text would pass for a copy too.
  register_by_position(std::span<const ContainerID>(&long_name, 1), 0, index);
  EXPECT_EQ(index.begin()->first.name().view().data(), long_name.name().view().data());
}

// Peer 1 writes two changes: 3 ops at lamport 10, then 2 ops at lamport 13 after (peer 1, 2)
// with the message "hi".
std::vector<Change> worked_example(const BlockFixture& f) {
  Change a = make_change({1, 0}, 10, {}, 1000);
  for (int i = 0; i < 3; ++i) add_op(a, f.counter, counter_add(1));
  // The second change starts at counter 3 and lamport 13 because the first covers three of both,
  // from 0 and from 10. Its dependency (1, 2) is the last op of the first change.
  Change b = make_change({1, 3}, 13, Frontiers::from_id({1, 2}), 1000);
  for (int i = 0; i < 2; ++i) add_op(b, f.counter, counter_add(1));
  b.commit_msg = std::make_shared<const std::string>("hi");
  return {a, b};
}

TEST(BlockHeader, WorkedExampleBytes) {
  BlockFixture f;
  auto changes = worked_example(f);
  PeerRegister peers;
  // The expected bytes rely on peer 1 being registered before the changes are encoded, so that it
  // holds index 0.
  peers.register_index(1);
  auto sections = encode_block_changes_meta(changes, peers);
  ASSERT_TRUE(sections.ok());
  EXPECT_EQ(sections->header, (Bytes{0x01, 1, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x01, 0x01, 0x04, 0x00, 0x00, 0x00,
                                     0x01, 0x14, 0x00}));
  EXPECT_EQ(sections->meta, (Bytes{0x01, 0xD0, 0x0F, 0x01, 0x00, 0x03, 0x00, 0x02, 0x68, 0x69}));

  // In order: counter start, counter length, lamport start, lamport length and number of changes.
  // The header section is decoded against these, so they have to describe the same two changes.
  BlockNumbers numbers{0, 5, 10, 5, 2};
  auto header = decode_block_header(sections->header, numbers);
  ASSERT_TRUE(header.ok());
  // Counters hold one entry more than there are changes: the last is the end, 0 + 5. A change's
  // length is the difference of two neighbours, here 3 and 2. Lamports have no such end entry.
  EXPECT_EQ(header->counters, (std::vector<Counter>{0, 3, 5}));
  EXPECT_EQ(header->lamports, (std::vector<Lamport>{10, 13}));
  EXPECT_EQ(header->deps[0], Frontiers());
  EXPECT_EQ(header->deps[1], Frontiers::from_id({1, 2}));

  auto block = encode_change_block(changes, f.table, false);
  ASSERT_TRUE(block.ok());
  auto back = decode_block(block->bytes, f.table, nullptr);
  ASSERT_TRUE(back.ok());
  ASSERT_EQ(back->size(), 2u);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(changes_equal((*back)[i], changes[i])) << debug_string((*back)[i]);
  auto range = read_block_range(block->bytes);
  ASSERT_TRUE(range.ok());
  EXPECT_EQ(range->counter_end, 5);
  EXPECT_EQ(range->lamport_start, 10u);
  // The end is exclusive: start 10 plus length 5.
  EXPECT_EQ(range->lamport_end, 15u);
}

TEST(BlockHeader, SingleChangePatternsAndLookup) {
  BlockFixture f;
  // Counter 7 depends on counter 6 of the same peer, the pattern that the header marks with a self
  // flag instead of listing the dependency. The other change has no dependencies at all, so both
  // single-change shapes are covered.
  Change only_self = make_change({2, 7}, 30, Frontiers::from_id({2, 6}), 5);
  add_op(only_self, f.counter, counter_add(1));
  add_op(only_self, f.counter, counter_add(1));
  Change no_deps = make_change({2, 0}, 30, {}, 5);
  add_op(no_deps, f.counter, counter_add(1));
  for (const Change& c : {only_self, no_deps}) {
    PeerRegister peers;
    peers.register_index(2);
    auto s = encode_block_changes_meta(std::span<const Change>(&c, 1), peers);
    ASSERT_TRUE(s.ok());
    // Skips the nine bytes of the one-peer table, leaving the columns that differ between the two
    // patterns.
    Bytes tail(s->header.begin() + 9, s->header.end());
    EXPECT_EQ(tail, c.deps.is_empty() ? (Bytes{1, 1, 0, 0, 0, 0, 0}) : (Bytes{0, 1, 1, 0, 0, 0, 0, 0}));
    auto block = encode_change_block(std::span<const Change>(&c, 1), f.table, false);
    auto at = lookup_counter_in_block(block->bytes, 2, c.ctr_end() - 1, nullptr);
    ASSERT_TRUE(at.ok() && at->has_value());
    // With two ops from lamport 30, the last counter, 8, has lamport 30 + 2 - 1 = 31.
    EXPECT_EQ((*at)->lamport, c.lamport + atom_len(c) - 1);
    EXPECT_EQ((*at)->timestamp, 5);
    // A counter at the exclusive end, or a different peer, gives a successful result holding an
    // empty optional. Absence is not an error, so callers must check both layers.
    EXPECT_FALSE(lookup_counter_in_block(block->bytes, 2, c.ctr_end(), nullptr)->has_value());
    EXPECT_FALSE(lookup_counter_in_block(block->bytes, 3, c.ctr_start(), nullptr)->has_value());
  }
}

TEST(BlockHeader, LookupAgreesWithFullDecodeInEveryChange) {
  BlockFixture f;
  std::vector<Change> changes;
  Counter at = 4;
  // Change i has i + 1 ops, so the starts are 4, 5, 7, 10 and 14. Lamports step by 7, more than
  // the longest change, which leaves gaps: a lookup that derived lamports from counters alone
  // would give wrong answers.
  for (int i = 0; i < 5; ++i) {
    Change c = make_change({9, at}, Lamport(20 + 7 * i), i == 0 ? Frontiers::from_id({1, 3}) : Frontiers::from_id({9, at - 1}), 100 + i * 13);
    // Gives the middle change a second dependency, on another peer, so the header has to carry one
    // that a self flag cannot express.
    if (i == 2) c.deps.push({4, 8});
    for (int k = 0; k <= i; ++k) add_op(c, f.map, map_set("k" + std::to_string(k), KelmValue(k)));
    at = c.ctr_end();
    changes.push_back(c);
  }
  // Passing true makes the encoder also return the header it built, which is compared with the one
  // read back from the bytes.
  auto block = encode_change_block(changes, f.table, true);
  ASSERT_TRUE(block.ok());
  auto header = read_block_header(block->bytes);
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header->counters, block->header->counters);
  EXPECT_EQ(header->lamports, block->header->lamports);
  EXPECT_EQ(header->peers, block->header->peers);
  auto with_arenas = read_block_header_with_arenas(block->bytes, nullptr);
  EXPECT_EQ(*with_arenas->caches->keys, *block->header->caches->keys);
  EXPECT_EQ(*with_arenas->caches->container_ids, *block->header->caches->container_ids);
  // Asking for the header must not change the bytes.
  EXPECT_EQ(encode_change_block(changes, f.table, false)->bytes, block->bytes);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    for (Counter c = changes[i].ctr_start(); c < changes[i].ctr_end(); ++c) {
      // Runs the lookup without a header, where it has just the block's bytes to work from, and
      // with one decoded beforehand. Both ways have to agree.
      for (const DecodedBlockHeader* h : {static_cast<const DecodedBlockHeader*>(nullptr), static_cast<const DecodedBlockHeader*>(&*header)}) {
        auto found = lookup_counter_in_block(block->bytes, 9, c, h);
        ASSERT_TRUE(found.ok() && found->has_value());
        // For example, the change with i = 3 starts at counter 10 and lamport 41, so counter 12
        // must give 43.
        EXPECT_EQ((*found)->lamport, changes[i].lamport + Lamport(c - changes[i].ctr_start()));
        EXPECT_EQ((*found)->timestamp, changes[i].timestamp);
      }
    }
  }
}

// One op of every kind, in the containers they belong to.
std::vector<Change> every_kind(const BlockFixture& f) {
  // A negative timestamp is used on purpose here and in the second change, so signed values have
  // to survive the round trip.
  Change c = make_change({6, 0}, 0, Frontiers::from_id({3, 9}), -42);
  add_op(c, f.map, map_set("title", KelmValue::string("Act I")));
  add_op(c, f.map, map_set("gone", std::nullopt));
  add_op(c, f.map, map_set("nested", KelmValue::map({{"b", KelmValue(2)}, {"a", KelmValue::list({KelmValue(1.5)})}})));
  add_op(c, f.list, ListInsert{make_list_insert_slice({KelmValue(1), KelmValue(true), KelmValue()}), 0});
  add_op(c, f.list, ListInsert{make_list_insert_slice({KelmValue::binary({1, 2})}), 7});
  // A negative length is a backward deletion: from position 2 over two elements towards the start.
  // The text deletion further down has a positive length, so both directions are covered.
  add_op(c, f.list, ListDelete{{ID{3, 5}, 2, -2}});
  // The length 5 counts characters: the accented letter takes two bytes in UTF-8, so the text is
  // six bytes long.
  add_op(c, f.text, ListInsertText{TextSlice::from_text("héllo"), 5, 0});
  add_op(c, f.text, StyleStart{std::make_shared<const StyleOp>(StyleOp{0, 3, InternalString("bold"), KelmValue(true), 4})});
  add_op(c, f.text, StyleEnd{});
  add_op(c, f.text, ListDelete{{ID{6, 6}, 1, 3}});
  add_op(c, f.movable, ListMove{1, IdLp{3, 17}, 4});
  add_op(c, f.movable, ListSet{std::make_shared<const SetListOp>(SetListOp{IdLp{8, 2}, KelmValue::string("x")})});
  // The target's counter must be the op's own counter, because decoding recognises a creation by
  // its target being equal to the op's id. The arguments are evaluated before add_op appends, so
  // ctr_end() is still the counter the new op will get.
  add_op(c, f.tree, TreeOp{std::make_shared<const TreeOpData>(TreeOpData{TreeOpKind::Create, TreeID{6, c.ctr_end()}, std::nullopt, {0x80}})});
  Change d = make_change({6, c.ctr_end()}, c.ctr_end(), Frontiers::from_id({6, c.ctr_end() - 1}), -40);
  // The same rule holds for a creation with a parent: the target is the id of this first op.
  d.ops.push_back(Op{d.id.counter, f.tree, TreeOp{std::make_shared<const TreeOpData>(TreeOpData{TreeOpKind::Create, TreeID{6, d.id.counter}, TreeID{6, 0}, {0x80, 0x10}})}});
  add_op(d, f.tree, TreeOp{std::make_shared<const TreeOpData>(TreeOpData{TreeOpKind::Move, TreeID{3, 1}, TreeID{6, 0}, {0x7F}})});
  add_op(d, f.tree, TreeOp{std::make_shared<const TreeOpData>(TreeOpData{TreeOpKind::Delete, TreeID{3, 1}, std::nullopt, {}})});
  // The values lie on both sides of the rule for storing a counter as an integer or a double,
  // including the last integer, 134217727, and the first whole number stored as a double,
  // 134217728.
  for (double x : {5.0, 0.5, 134217727.0, 134217728.0, -3.0}) add_op(d, f.counter, counter_add(x));
  // The three unknown ops carry raw bytes alone, a value alone, and bytes with a key and a value.
  // Their first numbers are 3, -1 and 0, so a negative one has to survive as well.
  add_op(d, f.unknown, UnknownOp{3, std::make_shared<const UnknownOpValue>(UnknownOpValue{17, {9, 9}, {}, {}})});
  add_op(d, f.unknown, UnknownOp{-1, std::make_shared<const UnknownOpValue>(UnknownOpValue{11, {}, {}, KelmValue::map({{"q", KelmValue(1)}})})});
  add_op(d, f.unknown, UnknownOp{0, std::make_shared<const UnknownOpValue>(UnknownOpValue{12, {2, 5}, InternalString("em"), KelmValue()})});
  d.commit_msg = std::make_shared<const std::string>("second");
  return {c, d};
}

TEST(ChangeBlock, EveryOpKindRoundTripsToEqualChangesAndBytes) {
  BlockFixture f;
  auto changes = every_kind(f);
  auto block = encode_change_block(changes, f.table, false);
  ASSERT_TRUE(block.ok());
  // The fresh table may number containers differently, so the ops cannot be compared by handle.
  // Encoding them again with that table and comparing bytes avoids the handles.
  SimpleContainerTable fresh;
  auto back = decode_block(block->bytes, fresh, nullptr);
  ASSERT_TRUE(back.ok()) << back.error().debug_string();
  ASSERT_EQ(back->size(), 2u);
  auto again = encode_change_block(*back, fresh, false);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->bytes, block->bytes);
  // Decoding into the fixture's table gives back the original handles, so here the ops can be
  // compared directly.
  auto same_table = decode_block(block->bytes, f.table, nullptr);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(changes_equal((*same_table)[i], changes[i])) << debug_string((*same_table)[i]);
    // Sizes are asserted before the loop indexes both lists, since a shorter result would be read
    // past its end.
    ASSERT_EQ((*same_table)[i].ops.size(), changes[i].ops.size());
    for (std::size_t k = 0; k < changes[i].ops.size(); ++k) EXPECT_EQ((*same_table)[i].ops[k], changes[i].ops[k]) << i << "/" << k;
  }
  // The tree delete registers the reserved peer; -0.0 is stored as the integer 0.
  auto header = read_block_header(block->bytes);
  EXPECT_NE(std::find(header->peers.begin(), header->peers.end(), kPeerIdMax), header->peers.end());
}

// A mergeable child's name is not a valid name for a root the user creates, but its ops are stored
// in blocks like any other and must read back.
TEST(ChangeBlock, OpsOnMergeableChildrenRoundTrip) {
  BlockFixture f;
  const ContainerID child = mergeable_child_id(ContainerID::root("cues", ContainerType::map()), "k", ContainerType::map());
  const ContainerIdx idx = f.table.register_container(child);
  Change c = make_change({1, 0}, 0, {}, 0);
  add_op(c, idx, map_set("a", KelmValue(1)));
  auto block = encode_change_block(std::span<const Change>(&c, 1), f.table, false);
  ASSERT_TRUE(block.ok());
  auto header = read_block_header(block->bytes);
  ASSERT_TRUE(header.ok());
  auto ids = block_container_ids(block->bytes, *header);
  ASSERT_TRUE(ids.ok()) << ids.error().to_string();
  // The block lists the child as its one container. The parent map is not listed, though the
  // child's id is built from it.
  EXPECT_EQ(*ids, std::vector<ContainerID>{child});
  SimpleContainerTable fresh;
  auto back = decode_block(block->bytes, fresh, nullptr);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(fresh.id_of((*back)[0].ops[0].container), child);
}

// A handle keeps only the low four bits of an unknown kind byte (26 and 10, 69 and 21 share
// one), so a table must still give back the identity it registered, and a block decoded into a
// fresh table must encode to the same bytes. Kind codes from 128 on cannot be stored (the
// container id byte form marks roots with the top bit), so a block naming one is refused.
TEST(ChangeBlock, ContainersOfEveryUnknownKindRoundTripThroughAFreshTable) {
  for (std::uint8_t kind : {9, 17, 26, 69, 127, 128, 255}) {
    // The cast prints the kind as a number; a uint8_t would print as a character.
    SCOPED_TRACE(int(kind));
    SimpleContainerTable table;
    const ContainerID root = ContainerID::root("standbys", ContainerType::from_code(kind));
    const ContainerID normal = ContainerID::normal(4, 2, ContainerType::from_code(kind));
    const ContainerIdx root_idx = table.register_container(root);
    const ContainerIdx normal_idx = table.register_container(normal);
    EXPECT_EQ(table.id_of(root_idx), root);
    EXPECT_EQ(table.id_of(normal_idx), normal);
    // The index of a container of another kind names nothing.
    EXPECT_EQ(table.id_of(ContainerIdx::from_parts(ContainerType::counter(), root_idx.to_index())), std::nullopt);

    // The root and the normal container go into one change, so both id forms pass through the same
    // block.
    Change c = make_change({1, 0}, 0, {}, 0);
    add_op(c, root_idx, UnknownOp{0, std::make_shared<const UnknownOpValue>(UnknownOpValue{3, {0x2A}, {}, {}})});
    add_op(c, normal_idx, UnknownOp{7, std::make_shared<const UnknownOpValue>(UnknownOpValue{90, {1, 2, 3}, {}, {}})});
    auto block = encode_change_block(std::span<const Change>(&c, 1), table, false);
    ASSERT_TRUE(block.ok()) << block.error().to_string();
    SimpleContainerTable fresh;
    auto back = decode_block(block->bytes, fresh, nullptr);
    // Encoding has succeeded for 128 and 255 as well, as asserted above; it is decode_block that
    // refuses them. The loop moves on here because there are no changes to compare.
    if (kind >= 128) {
      ASSERT_FALSE(back.ok());
      EXPECT_EQ(back.error().to_string(),
                "Decode error: (container kind code " + std::to_string(kind) + " is out of range (0 to 127))");
      continue;
    }
    ASSERT_TRUE(back.ok()) << back.error().to_string();
    EXPECT_EQ(fresh.id_of((*back)[0].ops[0].container), root);
    EXPECT_EQ(fresh.id_of((*back)[0].ops[1].container), normal);
    auto again = encode_change_block(*back, fresh, false);
    ASSERT_TRUE(again.ok()) << again.error().to_string();
    EXPECT_EQ(again->bytes, block->bytes);
  }
}

TEST(ChangeBlock, CounterValuesChooseIntegerOrDouble) {
  BlockFixture f;
  BlockRegisters r;
  std::vector<DeleteIdRow> rows;
  // The limit is 2^27: whole numbers of magnitude up to 134217727 become I64, and 134217728
  // becomes F64. Fractions, NaN and infinity have no integer form and stay doubles, while -0.0
  // counts as a whole number.
  const std::pair<double, BlockValueKind> cases[] = {
      {5.0, BlockValueKind::I64},          {0.5, BlockValueKind::F64},
      {134217727.0, BlockValueKind::I64},  {134217728.0, BlockValueKind::F64},
      {-0.0, BlockValueKind::I64},         {-134217727.0, BlockValueKind::I64},
      {std::nan(""), BlockValueKind::F64}, {1.0 / 0.0, BlockValueKind::F64},
  };
  for (auto [x, kind] : cases) EXPECT_EQ(encode_op(CounterOp{x}, ContainerType::counter(), r, rows).value.kind, kind) << x;
}

TEST(ChangeBlock, TreeValuesDecodeByTargetAndMarker) {
  // The value refers to peers by index into this list: 0 is the writer and 1 the reserved peer
  // that marks a deletion when it appears as the parent.
  const std::vector<PeerID> peers{6, kPeerIdMax};
  const std::vector<Bytes> positions{{0x80}};
  DecodeTables tables{peers, {}, positions};
  DeleteRowCursor deletes;
  BlockArenas arenas;
  const ContainerID tree = ContainerID::root("t", ContainerType::tree());
  BlockValue v;
  v.kind = BlockValueKind::RawTreeMove;
  v.peer_idx = 0;
  v.counter = 4;
  auto kind_of = [&](ID op_id) {
    auto c = decode_op(tree, v, 0, tables, op_id, deletes, arenas);
    // A refused decode is reported as -1, so the expectations can check kinds and failures alike.
    return c.ok() ? int(std::get<TreeOp>(*c).op->kind) : -1;
  };
  // The value names target (6, 4). Decoded as op (6, 4) it is a creation, and as op (6, 5) the
  // same value is a move.
  EXPECT_EQ(kind_of({6, 4}), int(TreeOpKind::Create));
  EXPECT_EQ(kind_of({6, 5}), int(TreeOpKind::Move));
  v.parent_null = false;
  v.parent_peer_idx = 1;
  // The reserved peer makes a delete marker only together with counter INT32_MAX. With counter 3
  // below, the same peer is an ordinary parent, so the position index is checked again and 99 is
  // refused.
  v.parent_counter = INT32_MAX;
  v.position_idx = 99;  // not looked at for a delete
  EXPECT_EQ(kind_of({6, 5}), int(TreeOpKind::Delete));
  v.parent_counter = 3;
  EXPECT_EQ(kind_of({6, 5}), -1);  // position out of range
  v.position_idx = 0;
  EXPECT_EQ(kind_of({6, 5}), int(TreeOpKind::Move));
  // The same fields under the other tree kind are refused, so the two kinds are not
  // interchangeable when decoding.
  v.kind = BlockValueKind::TreeMove;
  EXPECT_EQ(kind_of({6, 5}), -1);
}

TEST(ChangeBlock, ListPositionRules) {
  auto check = [](OpContent c) { return validate_list_op(c).ok(); };
  // The largest accepted position is 2^30 - 2; one more is refused.
  EXPECT_TRUE(check(ListInsert{ValueSlice::single(KelmValue()), 1073741822}));
  auto bad = validate_list_op(ListInsert{ValueSlice::single(KelmValue()), 1073741823});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text().rfind("Sequence op position is out of range: ", 0), 0u);
  // A deletion of length 0 is refused.
  EXPECT_FALSE(check(ListDelete{{ID{1, 0}, 5, 0}}));
  // Six elements backwards from position 5 cover 5 down to 0. A seventh would reach -1, so -7 is
  // refused.
  EXPECT_TRUE(check(ListDelete{{ID{1, 0}, 5, -6}}));
  EXPECT_FALSE(check(ListDelete{{ID{1, 0}, 5, -7}}));
  // A forward span checks only its end: the ops that apply it refuse a start before 0 themselves.
  EXPECT_TRUE(check(ListDelete{{ID{1, 0}, -1, 1}}));
  EXPECT_FALSE(check(ListDelete{{ID{1, 0}, -1, -1}}));
  // The start is within range, but 1073741822 + 2 runs past the limit.
  EXPECT_FALSE(check(ListDelete{{ID{1, 0}, 1073741822, 2}}));
  // A style from 4 to 4 covers nothing and is refused.
  EXPECT_FALSE(check(StyleStart{std::make_shared<const StyleOp>(StyleOp{4, 4, InternalString("b"), KelmValue(), 0})}));
  EXPECT_FALSE(check(ListMove{1073741823, IdLp{}, 0}));
}

TEST(ChangeBlock, EmptyChangeBlockAndLargestCounter) {
  BlockFixture f;
  // Having no ops, the change ends at the counter where it starts, so INT32_MAX still fits as its
  // end.
  Change c = make_change({4, INT32_MAX}, 9, {}, 0);
  auto block = encode_change_block(std::span<const Change>(&c, 1), f.table, false);
  auto back = decode_block(block->bytes, f.table, nullptr);
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(changes_equal((*back)[0], c));
  // 2^31 is one more than a signed 32-bit counter can hold. The header reader, the range reader
  // and the full decode must refuse it with the same error.
  Bytes too_far = rewrite_block(block->bytes, [](BlockNumbers& n, auto&) { n.counter_start = 1u << 31; });
  EXPECT_EQ(read_block_header(too_far).error(), kCorrupt);
  EXPECT_EQ(read_block_range(too_far).error(), kCorrupt);
  EXPECT_EQ(decode_block(too_far, f.table, nullptr).error(), kCorrupt);
}

TEST(ChangeBlock, TenThousandCharactersMakeThreeBlocks) {
  BlockFixture f;
  ChangeStore store;
  Change c = make_change({7, 0}, 0, Frontiers::from_id({3, 0}), 55);
  add_op(c, f.text, ListInsertText{TextSlice::from_text(std::string(10000, 'a')), 10000, 0});
  store.insert_change(c, true, false, nullptr);
  // The lengths add up to 10000, which puts the pieces at counters 0, 4092 and 8184.
  const std::uint32_t lens[] = {4092, 4092, 1816};
  auto blocks = store.blocks();
  ASSERT_EQ(blocks.size(), 3u);
  Counter start = 0;
  for (int i = 0; i < 3; ++i) {
    auto block = encode_change_block(blocks[i]->change_list(), f.table, false);
    auto back = decode_block(block->bytes, f.table, nullptr);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back->size(), 1u);
    const Change& piece = (*back)[0];
    EXPECT_EQ(atom_len(piece), lens[i]);
    EXPECT_EQ(piece.id, (ID{7, start}));
    // The first piece keeps the original dependency. Later ones depend on the op just before them,
    // (7, 4091) and (7, 8183), so the chain stays whole after the split.
    EXPECT_EQ(piece.deps, i == 0 ? Frontiers::from_id({3, 0}) : Frontiers::from_id({7, start - 1}));
    EXPECT_EQ(piece.timestamp, 55);
    EXPECT_EQ(read_block_range(block->bytes)->counter_end, start + Counter(lens[i]));
    start += Counter(lens[i]);
  }
}

// One way to damage a good block, with the exact error decoding must give. The function receives
// the intact bytes and returns the damaged ones.
struct BadBlock {
  const char* name;
  std::function<Bytes(const BlockFixture&, BytesView)> make;
  KelmError error;
};

TEST(ChangeBlock, DecodeRefusesMalformedBlocks) {
  BlockFixture f;
  auto changes = worked_example(f);
  Bytes good = encode_change_block(changes, f.table, false)->bytes;
  // The returned function owns copies of its arguments, because it runs in the loop below, long
  // after this call has ended. rewrite_block writes the envelope anew with matching section
  // lengths, so decoding gets as far as the replaced section.
  auto section = [](Section s, Bytes bytes) {
    return [s, bytes](const BlockFixture&, BytesView b) {
      return rewrite_block(b, [&](BlockNumbers&, std::array<Bytes, 8>& sections) { sections[s] = bytes; });
    };
  };
  // Edits the envelope's numbers and leaves the eight sections as they were, which makes the two
  // disagree.
  auto numbers = [](std::function<void(BlockNumbers&)> edit) {
    return [edit](const BlockFixture&, BytesView b) {
      return rewrite_block(b, [&](BlockNumbers& n, std::array<Bytes, 8>&) { edit(n); });
    };
  };
  auto ops_rows = [](std::vector<OpRow> rows) {
    return [rows](const BlockFixture&, BytesView b) {
      return rewrite_block(b, [&](BlockNumbers&, std::array<Bytes, 8>& s) { s[kOps] = write_ops_section(rows); });
    };
  };
  // The worked example uses one container, so its index in the block is 0 and the index 5 used
  // below is out of range.
  const std::uint32_t counter_container = 0;
  // A few cases depend on exact sums. The overflowing peer count is 2^61, and that many eight-byte
  // ids would take 2^64 bytes. The good block's rows cover five ops, so a claim of six leaves one
  // without a row and a claim of four leaves one too many. The rows with a zero length still add
  // up to five, so the total gives no hint of the bad row.
  const std::vector<BadBlock> cases = {
      {"truncated", [](const BlockFixture&, BytesView b) { return Bytes(b.begin(), b.end() - 1); },
       block_error(" Hit the end of buffer, expected more data")},
      {"no changes", numbers([](BlockNumbers& n) { n.n_changes = 0; }), block_error(": empty change block")},
      {"no peers", section(kHeader, {0}), block_error(": invalid peer table")},
      {"peer count overflow", section(kHeader, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x20}),
       block_error(": peer length overflow")},
      {"reserved peer", section(kHeader, {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 1, 1, 4, 0, 0, 0, 1, 0x14, 0}),
       block_error(": reserved peer")},
      {"byte after lamports", section(kHeader, {1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 1, 1, 4, 0, 0, 0, 1, 0x14, 0, 7}), kCorrupt},
      {"dependency peer index",
       section(kHeader, {2, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 3, 2, 3, 0, 1, 1, 2, 1, 0, 0, 1, 0x14, 0}),
       block_error(": invalid peer index")},
      {"dependency counters without values claim used bits",
       section(kHeader, {1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 1, 1, 4, 0, 0, 5, 1, 0x14, 0}), kCorrupt},
      {"more dependencies than the bytes left can hold",
       section(kHeader, {2, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 3, 2, 4, 1}), kCorrupt},
      {"lamports run backwards", section(kHeader, {1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 1, 1, 4, 0, 0, 0, 1, 0x2C, 0}), kCorrupt},
      {"claims more ops than rows", numbers([](BlockNumbers& n) { n.counter_len = 6; n.lamport_len = 6; }), kCorrupt},
      {"rows overrun the block", numbers([](BlockNumbers& n) { n.counter_len = 4; n.lamport_len = 4; }), kCorrupt},
      {"zero-length row", ops_rows({{counter_container, 0, 3, 1}, {counter_container, 0, 3, 1}, {counter_container, 0, 3, 1},
                                    {counter_container, 0, 3, 0}, {counter_container, 0, 3, 1}, {counter_container, 0, 3, 1}}),
       kCorrupt},
      {"row crosses a change", ops_rows({{counter_container, 0, 3, 1}, {counter_container, 0, 3, 1},
                                         {counter_container, 0, 3, 1}, {counter_container, 0, 9, 2}}),
       kCorrupt},
      {"container index", ops_rows({{5, 0, 3, 1}}), kCorrupt},
      {"value kind for container", ops_rows({{counter_container, 0, 5, 1}}), kCorrupt},
      {"bad root name", section(kKeys, {3, 'a', '/', 'b'}), kCorrupt},
      {"empty root name", section(kKeys, {0}), kCorrupt},
      {"truncated key", section(kKeys, {5, 'c', 'o'}), kCorrupt},
      {"message past the end", section(kMeta, {0x01, 0xD0, 0x0F, 0x01, 0x00, 0x03, 0x00, 0x03, 0x68, 0x69}), kCorrupt},
      {"message not UTF-8", section(kMeta, {0x01, 0xD0, 0x0F, 0x01, 0x00, 0x03, 0x00, 0x02, 0xC3, 0x28}), kCorrupt},
      {"positions first prefix", section(kPositions, {1, 2, 2, 1, 1, 3, 1, 1, 0x80}),
       KelmError::decode_error("Decode position arena failed: first common prefix is nonzero")},
  };
  for (const BadBlock& c : cases) {
    Bytes bytes = c.make(f, good);
    // A new table per case keeps containers registered by one decode out of the next.
    SimpleContainerTable table;
    std::vector<std::string> events;
    // The sink writes to a local list by reference, so the previous one is put back right after
    // the decode. Doing it before the assertions matters: a failed ASSERT returns at once and
    // would leave a sink pointing at a dead list.
    DiagnosticSink previous = set_diagnostic_sink([&](const DiagnosticEvent& e) {
      if (e.level == DiagnosticLevel::Error) events.push_back(std::string(e.target) + ": " + e.message);
    });
    auto result = decode_block(bytes, table, nullptr);
    set_diagnostic_sink(std::move(previous));
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name << ": " << result.error().debug_string();
    // An invalid commit message is also logged as an error.
    std::vector<std::string> expected;
    // The name is a C string, so it is wrapped in std::string to compare text instead of pointers.
    if (std::string(c.name) == "message not UTF-8") {
      expected.push_back("kelm_internal::oplog::change_store::block_encode: Invalid UTF8 String");
    }
    EXPECT_EQ(events, expected) << c.name;
  }
}

// A position is the shared prefix of the one before plus its own rest: after {0x80}, a prefix of 1
// with the rest 0x01 gives {0x80, 0x01}. Three prefixes with two rests therefore give two
// positions, and the spare prefix is dropped without an error.
TEST(ChangeBlock, PositionsSectionReadsTheFirstTwoColumnsPairedUpToTheShorter) {
  const struct {
    const char* name;
    Bytes section;
    std::vector<Bytes> positions;
  } cases[] = {
      {"two columns", {1, 2, 2, 2, 0, 3, 1, 1, 0x80}, {{0x80}}},
      {"a third column is passed over", {1, 3, 2, 2, 0, 3, 1, 1, 0x80, 1, 0xEE}, {{0x80}}},
      {"three prefixes and two rests", {1, 2, 4, 5, 0, 1, 1, 5, 2, 1, 0x80, 1, 0x01}, {{0x80}, {0x80, 0x01}}},
  };
  for (const auto& c : cases) {
    auto got = decode_positions_section(c.section);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().to_string();
    EXPECT_EQ(*got, c.positions) << c.name;
  }
  EXPECT_FALSE(decode_positions_section(Bytes{1, 1, 2, 2, 0}).ok());  // one column
}

TEST(ChangeBlock, EnvelopeAndRangeReaderTexts) {
  BlockFixture f;
  Bytes good = encode_change_block(worked_example(f), f.table, false)->bytes;
  // Spells the counter start 0 in six bytes instead of one; the copy from good.begin() + 1 drops
  // the original byte. The header reader refuses the long form, while the range reader accepts it
  // and still finds the end at 5.
  Bytes six_byte = {0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
  six_byte.insert(six_byte.end(), good.begin() + 1, good.end());
  EXPECT_EQ(read_block_header(six_byte).error(),
            block_error(" Found a varint that didn't terminate. Is the usize too big for this platform?"));
  EXPECT_EQ(read_block_range(six_byte)->counter_end, 5);
  // The counter start reads as 0, then the counter length breaks off after a byte that promises
  // more.
  EXPECT_EQ(read_block_range(Bytes{0, 0x80}).error(),
            KelmError::decode_error("Failed to read counter length: failed to fill whole buffer"));
  // Nine continuation bytes supply 63 bits, so the 2 in the tenth stands for 2^64, one more than
  // 64 bits can hold.
  EXPECT_EQ(read_block_range(Bytes{0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02}).error(),
            KelmError::decode_error("Failed to read lamport length: The number being read is larger than can be represented"));
  // Cuts the block at each length short of the whole, including zero bytes, and expects a refusal.
  for (std::size_t len = 0; len < good.size(); ++len) {
    EXPECT_FALSE(decode_block(BytesView(good).first(len), f.table, nullptr).ok()) << len;
  }
  // Bytes after the last section are ignored, so a successful decode does not show that the input
  // ended with the block.
  Bytes trailing = good;
  trailing.push_back(0xEE);
  EXPECT_TRUE(decode_block(trailing, f.table, nullptr).ok());
}

TEST(ChangeBlock, DecodesIntoTheDocumentsSharedArena) {
  BlockFixture f;
  Change c = make_change({6, 0}, 0, {}, 0);
  // The map op's value is itself a container id, which makes the text container a child of the
  // map.
  add_op(c, f.map, map_set("child", KelmValue::container(ContainerID::normal(ID{6, 0}, ContainerType::text()))));
  Bytes bytes = encode_change_block(std::span<const Change>(&c, 1), f.table, false)->bytes;
  SharedArenaTable arena{SharedArena()};
  auto back = decode_block(bytes, arena, nullptr);
  ASSERT_TRUE(back.ok());
  // Runs on the decoded changes, and the parent link from the text container to the map is checked
  // after it.
  ASSERT_TRUE(register_op_children(*back, arena).ok());
  auto map = arena.arena().id_to_idx(ContainerID::root("cues", ContainerType::map()));
  auto child = arena.arena().id_to_idx(ContainerID::normal(ID{6, 0}, ContainerType::text()));
  ASSERT_TRUE(map && child);
  EXPECT_EQ((*back)[0].ops[0].container, *map);
  EXPECT_EQ(arena.arena().parent_of(*child), map);
  // Encoding from the arena gives the original bytes, so registering the children has not altered
  // the changes.
  EXPECT_EQ(encode_change_block(*back, arena, false)->bytes, bytes);
}

// The lookup of one counter refuses a first change at counter 0 that names the op before it as
// soon as the self flags are read, before the columns after them.
TEST(ChangeBlock, CounterLookupRefusesAFirstSelfDependencyBeforeTheColumnsAfterIt) {
  // A table of one peer, id 1, the same peer the lookup below asks for; a tail is added to it per
  // case.
  const Bytes peer_table{1, 1, 0, 0, 0, 0, 0, 0, 0};
  auto header = [&](Bytes tail) {
    Bytes h = peer_table;
    h.insert(h.end(), tail.begin(), tail.end());
    return h;
  };
  // The two differ in the counter start alone. At 0 there is no earlier op to depend on, while at
  // 5 a self flag means counter 4.
  const BlockNumbers at_zero{0, 1, 0, 1, 1}, at_five{5, 1, 0, 1, 1};
  struct Case {
    const char* name;
    Bytes header;
    BlockNumbers numbers;
    Counter counter;
    const char* error;
  };
  // The error tells how far the lookup got. Where the self flag is impossible, it is reported even
  // with a broken or absent column behind it. Without the flag, or from counter 5, reading goes on
  // to the broken column and that is reported instead.
  const Case cases[] = {
      {"self flag then a broken count column", header({0, 1, 0x80}), at_zero, 0, ": invalid self dependency"},
      {"self flag and nothing after it", header({0, 1}), at_zero, 0, ": invalid self dependency"},
      {"no self flag, broken count column", header({1, 1, 0x80}), at_zero, 0, ": invalid deps"},
      {"self flag past counter 0, broken count column", header({0, 1, 0x80}), at_five, 5, ": invalid deps"},
  };
  for (const Case& c : cases) {
    auto found = find_counter_in_block_header(c.header, c.numbers, 1, c.counter);
    ASSERT_FALSE(found.ok()) << c.name;
    EXPECT_EQ(found.error(), block_error(c.error)) << c.name << ": " << found.error().to_string();
  }
}

}  // namespace
}  // namespace kelm::change_block_test
