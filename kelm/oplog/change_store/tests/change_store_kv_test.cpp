/*
 * Exercises the change store's key-value table, its exports and the readers of imported blocks.
 * Most tests add changes through Fixture, flush them into the table, and then load the bytes into
 * a separate ChangeStore or read single entries by key. Two helpers serve several tests:
 * edited_table spoils one entry of a good table, and body_blocks splits an update body into its
 * blocks. The version and frontiers handed to a flush or export have to match the changes added so
 * far, so tests that insert a change by hand also spell out the version that goes with it.
 */
#include <gtest/gtest.h>

#include "kelm/core/diagnostics.hpp"
#include "kelm/oplog/change_store/change_store.hpp"
#include "kelm/oplog/change_store/imported_blocks.hpp"
#include "kelm/oplog/change_store/tests/store_fixture.hpp"

namespace kelm {
namespace {

TEST(ChangeStoreKv, BlockKeyBytes) {
  // The key is the peer in eight big-endian bytes followed by the counter in four. Big-endian
  // order makes a byte-wise key scan visit blocks by peer and then by counter, and the length of
  // 12 tells them from the version keys.
  EXPECT_EQ(id_to_key_bytes(ID{0x0102030405060708ULL, 9}), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 9}));
}

TEST(ChangeStoreKv, FlushAndImportAllRoundTrip) {
  Fixture f;
  f.add(1, 3, 100);
  f.add(2, 2, 5000);
  f.add(1, 1, 9000);
  Bytes bytes = f.table_bytes();
  const std::uint64_t written = f.store.kv().with([](MemKvStore& s) { return s.mem_table_bytes(); });
  ASSERT_TRUE(f.store.flush_to_kv(f.vv, f.frontiers, f.table).ok());
  EXPECT_EQ(f.store.kv().with([](MemKvStore& s) { return s.mem_table_bytes(); }), written);  // nothing changed, nothing written
  EXPECT_EQ(f.store.kv_vv(), f.vv);

  // A container table of its own, so the loaded store cannot lean on containers the fixture has
  // already registered.
  ChangeStore loaded(std::make_shared<SimpleContainerTable>());
  auto version = loaded.import_all(bytes);
  ASSERT_TRUE(version.ok()) << version.error().debug_string();
  EXPECT_EQ(version->vv, f.vv);
  EXPECT_EQ(version->frontiers, f.frontiers);
  EXPECT_EQ(version->next_lamport, f.next_lamport);
  EXPECT_EQ(version->max_timestamp, 9000);
  EXPECT_FALSE(version->start_version);
  expect_same_changes(changes_of(loaded), changes_of(f.store));
  // Counter 2 is the last op of peer 1's first change, which starts at lamport 0 with timestamp
  // 100, so the lookup gives 0 + 2 = 2 and 100.
  auto at = loaded.lamport_and_timestamp_of(ID{1, 2});
  ASSERT_TRUE(at);
  EXPECT_EQ(at->lamport, 2u);
  EXPECT_EQ(at->timestamp, 100);
}

TEST(ChangeStoreKv, AppendingToAFlushedBlockRewritesIt) {
  Fixture f;
  f.add(1, 2, 0);
  // Called for its effect: the block must be in the table before the next line can read it by key.
  f.table_bytes();
  Bytes first = *kv_locked_get(f.store.kv(), id_to_key_bytes(ID{1, 0}));
  f.add(1, 2, 10000);  // too far apart to merge: a second change in the same block
  ASSERT_TRUE(f.store.flush_to_kv(f.vv, f.frontiers, f.table).ok());
  Bytes second = *kv_locked_get(f.store.kv(), id_to_key_bytes(ID{1, 0}));
  EXPECT_NE(first, second);
  // The block keeps the key of its first counter while it grows: 2 ops and then 2 more make its
  // end 4.
  EXPECT_EQ(read_block_range(second)->counter_end, 4);
  EXPECT_EQ(f.store.kv_vv().get_or_zero(1), 4);
}

TEST(ChangeStoreKv, RollbackTakesScopeBlocksOutOfTheTable) {
  Fixture f;
  f.add(1, 2, 0);
  // The journal starts from the version before the scope, which is what rollback returns the store
  // to.
  BlockJournal journal{f.vv, {}};
  Change c;
  c.id = ID{2, 0};
  c.ops.push_back(Op{0, f.map, MapOp{std::make_shared<const MapSet>(MapSet{InternalString("z"), std::nullopt})}});
  f.store.insert_change(c, true, false, &journal);
  // The flush is given a version that includes the scope's single op of peer 2, whose end counter
  // is 1.
  VersionVector with = f.vv;
  with.insert(2, 1);
  ASSERT_TRUE(f.store.flush_to_kv(with, f.frontiers, f.table).ok());
  EXPECT_TRUE(kv_locked_get(f.store.kv(), id_to_key_bytes(ID{2, 0})));
  f.store.rollback(journal);
  // The block was already flushed, so dropping it from memory alone would leave its key behind in
  // the table.
  EXPECT_FALSE(kv_locked_get(f.store.kv(), id_to_key_bytes(ID{2, 0})));
}

// A scope that appended to a flushed block and flushed it: after the rollback the next flush
// writes the block as it was before the scope.
TEST(ChangeStoreKv, RollbackOfAFlushedAppendRewritesTheBlock) {
  Fixture f;
  f.add(1, 2, 0);
  f.table_bytes();
  const Bytes block_before = *kv_locked_get(f.store.kv(), id_to_key_bytes(ID{1, 0}));
  const VersionVector vv_before = f.vv;
  const Frontiers frontiers_before = f.frontiers;
  BlockJournal scope{f.vv, {}};
  Change more;
  // Counter 2 follows directly on the two ops already stored, so the change joins the block keyed
  // by counter 0 rather than starting a new one.
  more.id = ID{1, 2};
  more.lamport = 2;
  more.deps = f.frontiers;
  more.timestamp = 50000;
  more.ops.push_back(Op{2, f.map, MapOp{std::make_shared<const MapSet>(MapSet{InternalString("x"), KelmValue(1)})}});
  f.store.insert_change(more, true, false, &scope);
  ASSERT_TRUE(f.store.flush_to_kv(VersionVector{{1, 3}}, Frontiers::from_id({1, 2}), f.table).ok());
  // Confirms that the scope really reached the table; otherwise the comparison after the rollback
  // would prove nothing.
  EXPECT_NE(*kv_locked_get(f.store.kv(), id_to_key_bytes(ID{1, 0})), block_before);
  f.store.rollback(scope);
  ASSERT_TRUE(f.store.flush_to_kv(vv_before, frontiers_before, f.table).ok());
  // Rollback has to mark the block for writing again: the table still held the longer form, and a
  // flush that took the block as unchanged would leave it there.
  EXPECT_EQ(*kv_locked_get(f.store.kv(), id_to_key_bytes(ID{1, 0})), block_before);
  EXPECT_EQ(f.store.kv_vv(), vv_before);
  ASSERT_TRUE(f.store.get_change(ID{1, 1}));
  EXPECT_FALSE(f.store.get_change(ID{1, 2}));
}

TEST(ChangeStoreKv, ImportAllOfEmptyOrBareTables) {
  auto table = std::make_shared<SimpleContainerTable>();
  ChangeStore empty(table);
  // No bytes at all are refused as corrupt, whereas a table without blocks but with its version
  // keys, as below, loads as an empty history.
  EXPECT_EQ(empty.import_all({}).error(), kCorrupt);
  Fixture f;
  Bytes bare = f.table_bytes();
  ChangeStore loaded(table);
  auto version = loaded.import_all(bare);
  ASSERT_TRUE(version.ok());
  EXPECT_EQ(version->next_lamport, 0u);
  EXPECT_EQ(version->max_timestamp, 0);
  EXPECT_FALSE(version->start_version);
}

// A table built by hand from a good one, with one entry changed.
Bytes edited_table(Fixture& f, const std::function<void(MemKvStore&)>& edit) {
  // Flushes first, so that the clone holds the blocks and the version keys. The edit works on the
  // clone and leaves the fixture's own store as it was.
  f.table_bytes();
  MemKvStore copy = f.store.kv().with([](MemKvStore& s) { return s.clone_store(); });
  edit(copy);
  return copy.export_bytes().value();
}

TEST(ChangeStoreKv, ImportAllRefusesInconsistentTables) {
  struct Case {
    const char* name;
    std::function<void(Fixture&, MemKvStore&)> edit;
    KelmError error;
  };
  // Each case starts from peer 1 with 3 ops and peer 2 with 2, so the true version is {1: 3, 2:
  // 2}.
  const std::vector<Case> cases = {
      {"version claims more than the blocks", [](Fixture&, MemKvStore& kv) {
         // Claims an end of 4 for peer 1, though its block ends at 3.
         kv.set(as_bytes_view("vv"), VersionVector{{1, 4}, {2, 2}}.encode());
       }, kCorrupt},
      {"version claims less than the blocks", [](Fixture&, MemKvStore& kv) {
         // Leaves out peer 2, whose block is still in the table.
         kv.set(as_bytes_view("vv"), VersionVector{{1, 3}}.encode());
       }, kCorrupt},
      {"frontier nobody holds", [](Fixture&, MemKvStore& kv) {
         kv.set(as_bytes_view("fr"), Frontiers::from_id(ID{9, 0}).encode());
       }, kCorrupt},
      {"missing frontiers", [](Fixture&, MemKvStore& kv) { kv.remove(as_bytes_view("fr")); }, kCorrupt},
      {"block whose numbers do not read", [](Fixture&, MemKvStore& kv) {
         kv.set(id_to_key_bytes(ID{2, 0}), Bytes{0x80});
       }, kCorrupt},
      {"block longer than the next one's start", [](Fixture&, MemKvStore& kv) {
         // Peer 1's block covers counters 0 to 2. A copy of it under counter 1 makes the first
         // block run to 3, past the start of the next key.
         Bytes longer = *kv.get(id_to_key_bytes(ID{1, 0}));
         kv.set(id_to_key_bytes(ID{1, 1}), longer);
       }, kCorrupt},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(1, 3, 0);
    f.add(2, 2, 0);
    Bytes bytes = edited_table(f, [&](MemKvStore& kv) { c.edit(f, kv); });
    ChangeStore loaded(std::make_shared<SimpleContainerTable>());
    auto result = loaded.import_all(bytes);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name << ": " << result.error().debug_string();
  }
}

// An empty start version is a complete history: start ids beside it name no start.
TEST(ChangeStoreKv, ImportAllTakesAnEmptyStartVersionAsACompleteHistory) {
  for (bool with_empty_sv : {false, true}) {
    Fixture f;
    f.add(1, 3, 0);
    f.add(2, 2, 0);
    Bytes bytes = edited_table(f, [&](MemKvStore& kv) {
      // The first pass leaves this key as the flush left it; the second writes an explicitly empty
      // vector. Both must read as no start.
      if (with_empty_sv) kv.set(as_bytes_view("sv"), VersionVector{}.encode());
      kv.set(as_bytes_view("sf"), Frontiers{ID{1, 0}, ID{2, 0}}.encode());
    });
    ChangeStore loaded(std::make_shared<SimpleContainerTable>());
    auto result = loaded.import_all(bytes);
    ASSERT_TRUE(result.ok()) << with_empty_sv << ": " << result.error().debug_string();
    EXPECT_FALSE(result->start_version) << with_empty_sv;
  }
}

// The blocks of a fast-updates body, in order.
std::vector<Bytes> body_blocks(BytesView body) {
  std::vector<Bytes> out;
  ByteReader in(body);
  while (!in.empty()) {
    auto block = in.read_length_prefixed();
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. The
    // break below then ends the loop before the missing block is dereferenced.
    EXPECT_TRUE(block);
    if (!block) break;
    out.emplace_back(block->begin(), block->end());
  }
  return out;
}

TEST(ChangeStoreExport, WholeBlocksKeepTheirBytesAndCutOnesStartAtTheSpan) {
  Fixture f;
  f.add(1, 3, 0);
  f.add(1, 3, 5000);
  f.table_bytes();
  Bytes stored = *kv_locked_get(f.store.kv(), id_to_key_bytes(ID{1, 0}));
  auto whole = f.store.export_blocks({IdSpan(1, 0, 6)}, f.table);
  ASSERT_TRUE(whole.ok());
  // The span covers the whole block of 6 ops, so the stored bytes are handed on unchanged instead
  // of being encoded again.
  EXPECT_EQ(body_blocks(*whole), std::vector<Bytes>{stored});
  auto reversed = f.store.export_blocks({IdSpan(1, 4, 1)}, f.table);  // counters 2..4
  ASSERT_TRUE(reversed.ok());
  auto blocks = body_blocks(*reversed);
  ASSERT_EQ(blocks.size(), 1u);
  auto range = read_block_range(blocks[0]);
  // A reversed span excludes its end: from 4 down to 1 covers 4, 3 and 2, which as a forward range
  // starts at 2 and ends at 5.
  EXPECT_EQ(range->counter_start, 2);
  EXPECT_EQ(range->counter_end, 5);
  // The two touching spans join to 0..6 and so count as the whole block again, while the span of
  // negative counters adds nothing.
  auto merged = f.store.export_blocks({IdSpan(1, 0, 2), IdSpan(1, 2, 6), IdSpan(1, -5, -1)}, f.table);
  EXPECT_EQ(body_blocks(*merged), std::vector<Bytes>{stored});
  // A span past what the store holds is refused instead of exported short.
  auto beyond = f.store.export_blocks({IdSpan(1, 0, 9)}, f.table);
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.error().kind(), KelmErrorKind::NotFoundError);
  // A peer the store has no ops of is refused as well.
  EXPECT_FALSE(f.store.export_blocks({IdSpan(4, 0, 1)}, f.table).ok());
}

TEST(ChangeStoreExport, LargeCutRegionsArePackedIntoSeveralBlocks) {
  Fixture f;
  f.add(1, 1, 0);
  for (int i = 0; i < 3; ++i) f.add(1, 3000, 10000 * (i + 1), true);
  // Starting at counter 1 leaves out the first op, so the region is cut from the stored history
  // and holds 3 * 3000 = 9000 ops.
  auto body = f.store.export_blocks({IdSpan(1, 1, f.vv.get_or_zero(1))}, f.table);
  ASSERT_TRUE(body.ok());
  SimpleContainerTable table;
  auto changes = decode_updates(*body, table, nullptr, {});
  ASSERT_TRUE(changes.ok());
  std::uint32_t total = 0;
  for (const Change& c : *changes) total += atom_len(c);
  EXPECT_EQ(total, 9000u);
  // The ops must be complete and also spread over blocks; the exact number of blocks is left open.
  EXPECT_GE(body_blocks(*body).size(), 3u);
}

TEST(ChangeStoreExport, ExportFromRecordsTheStartAndRefusesMissingHistory) {
  Fixture f;
  f.add(1, 3, 0);
  Frontiers start = f.frontiers;
  // The start is {1: 3}. What follows it is two ops of peer 2 and counters 3 and 4 of peer 1.
  VersionVector start_vv = f.vv;
  f.add(2, 2, 0);
  f.add(1, 2, 0);
  auto bytes = f.store.export_from(start_vv, start, f.vv, f.frontiers, f.table);
  ASSERT_TRUE(bytes.ok());
  auto table = std::make_shared<SimpleContainerTable>();
  ChangeStore trimmed(table);
  auto version = trimmed.import_all(*bytes);
  ASSERT_TRUE(version.ok()) << version.error().debug_string();
  ASSERT_TRUE(version->start_version);
  EXPECT_EQ(version->start_version->first, start_vv);
  EXPECT_EQ(version->start_version->second, start);
  EXPECT_EQ(version->vv, f.vv);
  // Counter 2 lies before the start and is trimmed away; counter 3 is the first op of peer 1 that
  // the export keeps.
  EXPECT_FALSE(trimmed.get_change(ID{1, 2}));
  EXPECT_TRUE(trimmed.get_change(ID{1, 3}));

  auto everything = f.store.export_from({}, {}, f.vv, f.frontiers, f.table);
  ChangeStore full(table);
  ASSERT_TRUE(full.import_all(*everything).ok());
  // An export from the empty version still writes both start keys, each as the single byte 0.
  EXPECT_EQ(*kv_locked_get(full.kv(), as_bytes_view("sv")), Bytes{0});
  EXPECT_EQ(*kv_locked_get(full.kv(), as_bytes_view("sf")), Bytes{0});
  expect_same_changes(changes_of(full), changes_of(f.store));

  VersionVector claims = f.vv;
  // The store holds 2 ops of peer 2, so a version claiming 5 cannot be exported in full and is
  // refused.
  claims.insert(2, 5);
  EXPECT_FALSE(f.store.export_from({}, {}, claims, f.frontiers, f.table).ok());
}

TEST(ImportedBlocks, UpdateBodiesAndSnapshotSections) {
  SimpleContainerTable table;
  const VersionVector none;
  // The byte's continuation bit promises another length byte, and none follows.
  EXPECT_EQ(decode_updates(Bytes{0x80}, table, nullptr, none).error(),
            KelmError::decode_error("decode_updates: invalid block length"));
  // The length says 5, but only 4 bytes are left.
  EXPECT_EQ(decode_updates(Bytes{5, 1, 2, 3, 4}, table, nullptr, none).error(),
            KelmError::decode_error("decode_updates: truncated block payload"));
  Fixture f;
  f.add(1, 3, 0);
  f.add(2, 2, 0);
  Bytes oplog = f.table_bytes();
  auto body = f.store.export_blocks({IdSpan(1, 0, 3), IdSpan(2, 0, 2)}, f.table);
  // Skipping a block needs two things: its end must lie within the known version, and the stored
  // bytes must be identical. Whole-block exports of this same store meet both, so nothing is
  // decoded.
  auto known = decode_updates(*body, table, &f.store, f.vv);
  ASSERT_TRUE(known.ok());
  EXPECT_TRUE(known->empty());
  // With no store to compare against, both blocks are decoded.
  auto fresh = decode_updates(*body, table, nullptr, none);
  ASSERT_EQ(fresh->size(), 2u);
  EXPECT_LE((*fresh)[0].lamport, (*fresh)[1].lamport);

  EXPECT_EQ(decode_oplog(Bytes{1, 2, 3}, f.store, table).error(),
            KelmError::decode_error("decode_oplog: missing length prefix"));
  // The prefix announces 10 bytes and 9 follow.
  EXPECT_EQ(decode_oplog(Bytes{10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, f.store, table).error(),
            KelmError::decode_error("decode_oplog: invalid oplog length"));
  // The history at the empty version: no table, no changes.
  auto empty_history = decode_oplog(Bytes{0, 0, 0, 0, 0xAB}, f.store, table);
  ASSERT_TRUE(empty_history.ok());
  EXPECT_TRUE(empty_history->empty());
  Bytes section;
  write_u32_le(section, static_cast<std::uint32_t>(oplog.size()));
  append(section, oplog);
  section.push_back(0xAB);  // the state sections that follow are not read
  // The fixture's store holds every block of the section under the same key with the same bytes,
  // so each one is skipped.
  auto into_itself = decode_oplog(section, f.store, table);
  ASSERT_TRUE(into_itself.ok());
  EXPECT_TRUE(into_itself->empty());
  // This store holds no blocks, so the same section now has to yield the full history.
  ChangeStore other;
  auto into_other = decode_oplog(section, other, table);
  ASSERT_TRUE(into_other.ok());
  expect_same_changes(*into_other, std::vector<Change>{changes_of(f.store)});
}

}  // namespace
}  // namespace kelm

namespace kelm {
namespace {

// A snapshot section with a bad block is refused whole, never read back with the block left out.
TEST(ImportedBlocks, SnapshotSectionWithABadBlockIsRefused) {
  struct Case {
    const char* name;
    std::function<Bytes(Bytes)> spoil;
  };
  const std::vector<Case> cases = {
      {"sections cut short", [](Bytes b) {
         b.resize(b.size() - 3);
         return b;
       }},
      {"ops unreadable", [](Bytes b) {
         auto e = read_block_envelope(b);
         // The envelope's ops view points into b, so the pointer difference is the offset of the
         // ops. Overwriting them in place keeps every length intact, which leaves the ops
         // themselves as the unreadable part.
         const auto at = static_cast<std::size_t>(e->ops.data() - b.data());
         std::fill(b.begin() + at, b.begin() + at + e->ops.size(), 0xFF);
         return b;
       }},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(1, 3, 0);
    f.add(2, 2, 0);
    Bytes spoiled;
    Bytes table = edited_table(f, [&](MemKvStore& kv) {
      // Kept outside the lambda, so that the same bytes can be parsed directly for the expected
      // error.
      spoiled = c.spoil(*kv.get(id_to_key_bytes(ID{1, 0})));
      kv.set(id_to_key_bytes(ID{1, 0}), spoiled);
    });
    Bytes section;
    write_u32_le(section, static_cast<std::uint32_t>(table.size()));
    append(section, table);
    ChangeStore other;
    SimpleContainerTable arena;
    // The refusal is the block's own decode error, and the section's blocks raise no warning:
    // they are read as received bytes, not as stored history.
    std::vector<std::string> warned;
    DiagnosticSink previous = set_diagnostic_sink([&](const DiagnosticEvent& e) { warned.push_back(e.message); });
    auto changes = decode_oplog(section, other, arena);
    // The previous sink is restored before the first ASSERT, which would return from the test and
    // leave a sink that refers to the destroyed warned vector.
    set_diagnostic_sink(std::move(previous));
    ASSERT_FALSE(changes.ok()) << c.name;
    SimpleContainerTable scratch;
    // Compares with the error from parsing the block alone, so an error that wraps it or names
    // another cause fails the test.
    EXPECT_EQ(changes.error(), parse_block_bytes(BlockBytes(spoiled), scratch).error())
        << c.name << ": " << changes.error().to_string();
    // The message is evaluated only when the expectation fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(warned.empty()) << c.name << ": " << warned.front();
  }
}

}  // namespace
}  // namespace kelm
