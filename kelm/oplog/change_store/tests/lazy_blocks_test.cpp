// Lazy blocks against real stored bytes: a store is flushed, its table exported and imported
// into a fresh store, and every lookup is checked to load and parse only what it needs.
#include <gtest/gtest.h>

#include "kelm/core/diagnostics.hpp"
#include "kelm/oplog/change_store/change_store_queries.hpp"
#include "kelm/change_block/tests/block_test_support.hpp"
#include "kelm/oplog/change_store/tests/store_fixture.hpp"

namespace kelm::lazy_blocks_test {
namespace {

using Content = std::vector<std::pair<ID, BlockContent>>;

// A store loaded from another's table, collecting its warnings.
struct Loaded {
  std::shared_ptr<SimpleContainerTable> arena = std::make_shared<SimpleContainerTable>();
  ChangeStore store{arena};
  std::vector<StoreWarning> warnings;

  explicit Loaded(const Bytes& table_bytes) {
    store.set_warning_sink([this](const StoreWarning& w) { warnings.push_back(w); });
    auto version = store.import_all(table_bytes);
    EXPECT_TRUE(version.ok()) << version.error().debug_string();
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const StoreWarning& w : warnings) out.push_back(std::string(w.target) + ": " + w.message);
    return out;
  }
};

// Peer 1: a small change and two large typed ones (blocks at counters 0 and 3003); peer 2: one block.
Fixture three_blocks() {
  Fixture f;
  f.add(1, 3, 0);
  f.add(1, 3000, 10000, true);
  f.add(1, 3000, 20000, true);
  f.add(2, 2, 30000);
  return f;
}

// The block's ops section overwritten: the envelope and header still read, the ops do not.
Bytes with_corrupt_ops(Bytes block) {
  auto envelope = read_block_envelope(block);
  EXPECT_TRUE(envelope.ok());
  const std::size_t at = static_cast<std::size_t>(envelope->ops.data() - block.data());
  std::fill(block.begin() + at, block.begin() + at + envelope->ops.size(), 0xFF);
  return block;
}

Bytes table_with_block(Fixture& f, ID key, const std::function<Bytes(Bytes)>& edit) {
  f.table_bytes();
  MemKvStore copy = f.store.kv().with([](MemKvStore& s) { return s.clone_store(); });
  copy.set(id_to_key_bytes(key), edit(*copy.get(id_to_key_bytes(key))));
  return copy.export_bytes().value();
}

TEST(LazyBlocks, ImportParsesNothingAndLookupsTakeOnlyTheirBlock) {
  Fixture f = three_blocks();
  Loaded loaded(f.table_bytes());
  EXPECT_TRUE(loaded.store.memory_blocks().empty());
  EXPECT_TRUE(loaded.store.unchecked_blocks());

  auto at = loaded.store.lamport_and_timestamp_of(ID{1, 5});
  ASSERT_TRUE(at);
  EXPECT_EQ(at->lamport, 5u);
  EXPECT_EQ(at->timestamp, 10000);
  EXPECT_TRUE(loaded.store.memory_blocks().empty());  // read from the stored header alone

  auto ref = loaded.store.get_change(ID{1, 3500});
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->change().id, (ID{1, 3003}));
  EXPECT_EQ(loaded.store.memory_blocks(), (Content{{ID{1, 3003}, BlockContent::Both}}));
  // The same change, its op registered in the loaded store's own arena.
  const Change& original = f.store.get_change(ID{1, 3500})->change();
  EXPECT_EQ(ref->change().lamport, original.lamport);
  EXPECT_EQ(ref->change().deps, original.deps);
  EXPECT_EQ(atom_len(ref->change()), atom_len(original));

  // The span walk loads what the span meets, unparsed blocks it only passes are not parsed.
  auto nodes_before = loaded.store.memory_blocks().size();
  auto spans = loaded.store.iter_changes_in_span(2, 0, 2, true);
  ASSERT_TRUE(spans.ok());
  ASSERT_EQ(spans->size(), 1u);
  EXPECT_EQ(loaded.store.memory_blocks().size(), nodes_before + 1);
  EXPECT_TRUE(loaded.warnings.empty());
  EXPECT_TRUE(loaded.store.check_block_failure().ok());

  // The flushed source keeps bytes only but for the block read above; lookups parse on demand.
  EXPECT_EQ(f.store.memory_blocks(), (Content{{ID{1, 0}, BlockContent::Bytes},
                                              {ID{1, 3003}, BlockContent::Both},
                                              {ID{2, 0}, BlockContent::Bytes}}));
  ASSERT_TRUE(f.store.get_change(ID{2, 1}));
  EXPECT_EQ(f.store.memory_blocks()[2].second, BlockContent::Both);
}

TEST(LazyBlocks, ConversionsOfRealStoredBytes) {
  Fixture f = three_blocks();
  f.table_bytes();
  const Bytes stored = *kv_locked_get(f.store.kv(), id_to_key_bytes(ID{1, 0}));
  auto made = block_from_stored_bytes(stored);
  ASSERT_TRUE(made.ok());
  ChangesBlock& block = **made;
  EXPECT_EQ(block.content(), BlockContent::Bytes);
  EXPECT_EQ(block.counter_start, 0);
  EXPECT_EQ(block.counter_end, 3003);
  EXPECT_EQ(block.lamport_start, 0u);
  EXPECT_EQ(block.lamport_end, 3003u);
  EXPECT_EQ(block.estimated_size, stored.size());
  EXPECT_TRUE(block.flushed);

  auto describe = [](const std::vector<DagNode>& nodes) {
    std::string out;
    for (const DagNode& n : nodes) {
      out += to_string(n.id_start()) + "+" + std::to_string(n.len) + "@" + std::to_string(n.lamport) + " " +
             debug_string(n.deps) + ";";
    }
    return out;
  };
  const std::string from_header = describe(block_dag_nodes(block));
  EXPECT_EQ(from_header, "0@1+3@0 Frontiers([]);3@1+3000@3 Frontiers([2@1]);");

  SimpleContainerTable arena;
  ASSERT_TRUE(ensure_block_parsed(block, arena).ok());
  EXPECT_EQ(block.content(), BlockContent::Both);
  EXPECT_EQ(block.parsed_extent, arena.extent());
  EXPECT_EQ(describe(block_dag_nodes(block)), from_header);
  EXPECT_TRUE(block.bytes->checked());  // a full decode succeeded

  auto shared = std::make_shared<const ChangesBlock>(block);
  auto op = op_at_counter(shared, 1, 3002);
  ASSERT_TRUE(op);
  EXPECT_EQ(op->op_index, 0u);
  EXPECT_FALSE(op_at_counter(shared, 1, 3003));  // the change's end
  EXPECT_EQ(op_cursor_in_block(shared, 1, 1000, 2000).op_index, 0u);

  // A reader's handle keeps its vector when the block is taken for writing.
  const auto reader = block.changes;
  auto changes = block_changes_mut(block, &arena);
  ASSERT_TRUE(changes.ok());
  EXPECT_EQ(block.content(), BlockContent::Changes);
  EXPECT_NE(*changes, reader.get());
  (*changes)->clear();
  EXPECT_EQ(reader->size(), 2u);
}

TEST(LazyBlocks, StoredBlockHeaderFaults) {
  Fixture f;
  Change c;
  c.id = ID{1, 0};
  c.lamport = UINT32_MAX;
  c.ops.push_back(Op{0, f.map, MapOp{std::make_shared<const MapSet>(MapSet{InternalString("k"), KelmValue(1)})}});
  auto block = encode_change_block(std::span<const Change>(&c, 1), f.table, false);
  ASSERT_TRUE(block.ok());
  auto made = block_from_stored_bytes(block->bytes);
  // A last change at the largest Lamport time: its end is past 32 bits, which the header reader
  // refuses, so no block with such a range is ever built.
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error(), KelmError::decode_error("Decode block error: invalid lamport")) << made.error().to_string();
  // Two changes whose header gives the last one a length of -1, with a Lamport end exactly at the
  // 32-bit limit so that the header reader lets it through: such a range is corrupt.
  std::vector<Change> two(2);
  for (int i = 0; i < 2; ++i) {
    two[i].id = ID{1, i == 0 ? 0 : 3};
    two[i].lamport = i == 0 ? 0 : 3;
    two[i].timestamp = i * 100000;
    if (i == 1) two[i].deps = Frontiers::from_id({1, 2});
    for (int k = 0; k < (i == 0 ? 3 : 1); ++k) {
      two[i].ops.push_back(Op{two[i].id.counter + k, f.map,
                              MapOp{std::make_shared<const MapSet>(MapSet{InternalString("k"), KelmValue(k)})}});
    }
  }
  auto pair = encode_change_block(two, f.table, false);
  ASSERT_TRUE(pair.ok());
  Bytes negative = testing::rewrite_block(pair->bytes, [](BlockNumbers& n, std::array<Bytes, 8>&) {
    n.counter_len = 2;
    n.lamport_start = UINT32_MAX - n.lamport_len;
  });
  auto refused = block_from_stored_bytes(negative);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), KelmError::decode_data_corruption_error()) << refused.error().to_string();
  EXPECT_EQ(block_from_stored_bytes(Bytes{1, 2}).error(),
            KelmError::decode_error("Decode block error Hit the end of buffer, expected more data"));
}

KelmError recorded(ID id, const KelmError& error) {
  return KelmError::decode_error("cannot parse change block " + to_string(id) + ": " + error.to_string());
}

TEST(LazyBlocks, BadStoredBlockIsSkippedWarnedAndReportedByEveryExport) {
  struct Case {
    const char* name;
    std::function<void(ChangeStore&)> trigger;
    std::vector<std::string> warnings;
  };
  const std::string store_target(kChangeStoreTarget), inner_target(kInnerKvTarget);
  const std::vector<Case> cases = {
      {"lookup of a change", [](ChangeStore& s) { EXPECT_FALSE(s.get_change(ID{2, 1})); },
       {inner_target + ": failed to parse change block"}},
      {"whole-block export verifies unchecked bytes",
       [](ChangeStore& s) { EXPECT_FALSE(s.export_blocks({IdSpan(2, 0, 2)}, SimpleContainerTable()).ok()); },
       {store_target + ": failed to verify change block"}},
      {"cut-block export parses", [](ChangeStore& s) {
         EXPECT_FALSE(s.export_blocks({IdSpan(2, 1, 2)}, SimpleContainerTable()).ok());
       }, {store_target + ": failed to parse change block"}},
      {"walk over every change", [](ChangeStore& s) {
         int n = 0;
         s.for_each_change([&](const Change&) { ++n; });
         EXPECT_EQ(n, 3);  // peer 1's changes; the bad block is skipped
       }, {store_target + ": failed to parse change block"}},
      {"lamport lookup", [](ChangeStore& s) { EXPECT_FALSE(s.get_change_by_lamport_lte(2, 10000)); },
       {inner_target + ": failed to parse external change block"}},
      {"shallow export's span walk", [](ChangeStore& s) { EXPECT_FALSE(shallow_export_span_changes(s, IdSpan(2, 0, 2)).ok()); },
       {store_target + ": failed to parse change block"}},
  };
  for (const Case& c : cases) {
    Fixture f = three_blocks();
    Loaded loaded(table_with_block(f, ID{2, 0}, with_corrupt_ops));
    // The same warnings reach the engine's diagnostic sink, at WARN with the block and error.
    std::vector<std::string> logged;
    DiagnosticSink previous = set_diagnostic_sink([&](const DiagnosticEvent& e) {
      std::string line = std::string(e.target) + ": " + e.message;
      EXPECT_EQ(e.level, DiagnosticLevel::Warning) << line;
      for (const auto& [name, value] : e.fields) line += " " + std::string(name) + "=" + value.substr(0, 40);
      logged.push_back(line);
    });
    c.trigger(loaded.store);
    set_diagnostic_sink(std::move(previous));
    EXPECT_EQ(loaded.messages(), c.warnings) << c.name;
    ASSERT_EQ(logged.size(), c.warnings.size()) << c.name;
    for (std::size_t i = 0; i < logged.size(); ++i) {
      EXPECT_EQ(logged[i].rfind(c.warnings[i] + " block_id=0@2 err=Decode error: ", 0), 0u) << logged[i];
    }
    auto failure = loaded.store.check_block_failure();
    ASSERT_FALSE(failure.ok()) << c.name;
    EXPECT_EQ(failure.error().to_string().rfind("Decode error: (cannot parse change block 0@2: ", 0), 0u)
        << c.name << ": " << failure.error().to_string();
    if (!loaded.warnings.empty() && loaded.warnings.front().block_id) {
      EXPECT_EQ(*loaded.warnings.front().block_id, (ID{2, 0})) << c.name;
    }
    // After a recorded failure no export succeeds, not even of good blocks.
    auto later = loaded.store.export_blocks({IdSpan(1, 0, 3)}, f.table);
    ASSERT_FALSE(later.ok()) << c.name;
    EXPECT_EQ(later.error(), failure.error()) << c.name;
    EXPECT_FALSE(loaded.store.export_from({}, {}, f.vv, f.frontiers, f.table).ok()) << c.name;
  }
}

TEST(LazyBlocks, UnreadableHeaderFailsTheLoadWithTheRecordedError) {
  Fixture f = three_blocks();
  Loaded loaded(table_with_block(f, ID{1, 0}, [](Bytes b) {
    b.resize(b.size() - 3);  // the numbers read, the sections do not
    return b;
  }));
  const KelmError envelope = KelmError::decode_error("Decode block error Hit the end of buffer, expected more data");
  EXPECT_FALSE(loaded.store.lamport_and_timestamp_of(ID{1, 1}));
  EXPECT_EQ(loaded.store.check_block_failure().error(), recorded(ID{1, 0}, envelope));
  auto spans = loaded.store.iter_changes_in_span(1, 0, 3, true);
  ASSERT_FALSE(spans.ok());
  EXPECT_EQ(spans.error(), recorded(ID{1, 0}, envelope));
  EXPECT_EQ(loaded.messages(),
            std::vector<std::string>{std::string(kInnerKvTarget) + ": failed to decode external change block"});
}

// A table load names the key it was reading: a range load its scanned "id", a load of the block
// before an id its "next_back_id".
TEST(LazyBlocks, TableLoadWarningsNameTheKeyTheyRead) {
  struct Case {
    const char* name;
    std::function<void(ChangeStore&)> trigger;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"range load", [](ChangeStore& s) { EXPECT_FALSE(s.load_blocks_in_range(KeyBound::unbounded(), KeyBound::unbounded(), true).ok()); }, "id"},
      {"block before an id", [](ChangeStore& s) { EXPECT_FALSE(s.load_block_before_id(1, 2).ok()); }, "next_back_id"},
  };
  for (const Case& c : cases) {
    Fixture f = three_blocks();
    Loaded loaded(table_with_block(f, ID{1, 0}, [](Bytes b) {
      b.resize(b.size() - 3);
      return b;
    }));
    std::vector<std::string> logged;
    DiagnosticSink previous = set_diagnostic_sink([&](const DiagnosticEvent& e) {
      std::string line = e.message;
      for (const auto& [name, value] : e.fields) line += " " + std::string(name) + "=" + value.substr(0, 12);
      logged.push_back(line);
    });
    c.trigger(loaded.store);
    set_diagnostic_sink(std::move(previous));
    EXPECT_EQ(logged, std::vector<std::string>{"failed to decode external change block " + c.field +
                                               "=0@1 err=Decode error"})
        << c.name;
  }
}

// A warning met while a change is stored, or while the history from a version is exported,
// belongs to that work: it carries the span of the insertion (with the change's id) or of the
// export (with its versions).
TEST(LazyBlocks, WarningsCarryTheSpanOfTheWorkThatMetThem) {
  struct Case {
    const char* name;
    ID bad_block;
    std::function<Bytes(Bytes)> damage;
    std::function<void(Fixture&, ChangeStore&)> trigger;
    std::string heard;
  };
  const std::vector<Case> cases = {
      {"insert after an unreadable block", ID{1, 3003},
       [](Bytes b) {
         b.resize(b.size() - 3);
         return b;
       },
       [](Fixture& f, ChangeStore& s) {
         Change c;
         c.id = ID{1, 6003};
         c.lamport = 6005;
         c.deps = Frontiers::from_id(ID{1, 6002});
         c.ops.push_back(Op{c.id.counter, f.map, MapOp{std::make_shared<const MapSet>(MapSet{InternalString("k"), KelmValue(1)})}});
         s.insert_change(c, true, false, nullptr);
       },
       "failed to decode external change block in change_store insert_change{id=6003@1}"},
      {"export of unchecked bytes", ID{2, 0}, with_corrupt_ops,
       [](Fixture& f, ChangeStore& s) { EXPECT_FALSE(s.export_from({}, {}, f.vv, f.frontiers, f.table).ok()); },
       "failed to verify change block in export_from{start_vv=VersionVector({}) start_frontiers=Frontiers([]) "
       "latest_vv=VersionVector({1: 6003, 2: 2}) latest_frontiers=Frontiers([1@2])}"},
  };
  for (const Case& c : cases) {
    Fixture f = three_blocks();
    Loaded loaded(table_with_block(f, c.bad_block, c.damage));
    std::vector<std::string> heard;
    DiagnosticSink previous = set_diagnostic_sink([&](const DiagnosticEvent& e) {
      std::string line = e.message;
      for (const DiagnosticSpanRecord& s : e.spans) {
        line += " in " + std::string(s.name) + "{";
        for (std::size_t i = 0; i < s.fields.size(); ++i) {
          line += (i ? " " : "") + std::string(s.fields[i].first) + "=" + s.fields[i].second;
        }
        line += "}";
      }
      heard.push_back(line);
    });
    c.trigger(f, loaded.store);
    set_diagnostic_sink(std::move(previous));
    EXPECT_EQ(heard, std::vector<std::string>{c.heard}) << c.name;
  }
}

// The checked flag: verify decodes at most once; parse always decodes; a failed decode leaves the
// flag down and the arena as it was.
TEST(LazyBlocks, FullDecodeOfBlockBytes) {
  Fixture f = three_blocks();
  f.table_bytes();
  const Bytes good = *f.store.kv().with([](MemKvStore& s) { return s.get(id_to_key_bytes(ID{2, 0})); });
  // The values overwritten: every table of the block reads, the first op's value does not.
  Bytes bad = good;
  {
    auto envelope = read_block_envelope(bad);
    ASSERT_TRUE(envelope.ok());
    const std::size_t at = static_cast<std::size_t>(envelope->values.data() - bad.data());
    std::fill(bad.begin() + at, bad.begin() + at + envelope->values.size(), 0xFF);
  }
  {
    SimpleContainerTable arena;
    BlockBytes bytes(bad);
    EXPECT_FALSE(verify_block_bytes(bytes, arena).ok());
    EXPECT_FALSE(parse_block_bytes(bytes, arena).ok());
    EXPECT_FALSE(bytes.checked());
    EXPECT_EQ(arena.size(), 0u);  // the block's containers are not registered
  }
  {
    SimpleContainerTable arena;
    BlockBytes bytes(bad, /*checked=*/true);
    EXPECT_TRUE(verify_block_bytes(bytes, arena).ok());  // no decode at all
    EXPECT_FALSE(parse_block_bytes(bytes, arena).ok());
    EXPECT_EQ(arena.size(), 0u);
  }
  SimpleContainerTable arena;
  BlockBytes bytes(good);
  auto changes = parse_block_bytes(bytes, arena);
  ASSERT_TRUE(changes.ok());
  EXPECT_TRUE(bytes.checked());
  EXPECT_EQ(arena.size(), 1u);
  ASSERT_EQ(changes->size(), 1u);
  EXPECT_EQ(arena.id_of((*changes)[0].ops[0].container), ContainerID::root("cues", ContainerType::map()));
}

TEST(LazyBlocks, BlockUnderAnotherPeersKeyIsRefusedOnLoad) {
  Fixture f = three_blocks();
  f.table_bytes();
  MemKvStore copy = f.store.kv().with([](MemKvStore& s) { return s.clone_store(); });
  copy.set(id_to_key_bytes(ID{2, 0}), *copy.get(id_to_key_bytes(ID{1, 0})));
  copy.set(as_bytes_view("vv"), VersionVector{{1, 6003}, {2, 3003}}.encode());
  copy.set(as_bytes_view("fr"), Frontiers::from_id(ID{1, 6002}).encode());
  Loaded loaded(copy.export_bytes().value());
  EXPECT_FALSE(loaded.store.get_change(ID{2, 0}));
  EXPECT_EQ(loaded.store.check_block_failure().error(),
            recorded(ID{2, 0}, KelmError::decode_data_corruption_error()));
}

TEST(LazyBlocks, ClearedStoreFindsNothing) {
  Fixture f = three_blocks();
  Loaded loaded(f.table_bytes());
  ASSERT_TRUE(loaded.store.get_change(ID{1, 0}));
  loaded.store.mark_cleared();
  EXPECT_FALSE(loaded.store.get_change(ID{1, 0}));
  EXPECT_FALSE(loaded.store.lamport_and_timestamp_of(ID{1, 0}));
  EXPECT_FALSE(loaded.store.block_skips_container(ID{1, 0}, ContainerID::root("script", ContainerType::text())).first);
}

// Lamports: peer 1 holds 0..2 (counters 0..2) and 5..6 (counters 3..4), peer 2 holds 3..4.
Fixture interleaved() {
  Fixture f;
  f.add(1, 3, 0);
  f.add(2, 2, 0);
  f.add(1, 2, 10000);
  return f;
}

TEST(LamportLookups, InMemoryAndFromTheTable) {
  struct Case {
    PeerID peer;
    Lamport target;
    std::optional<ID> change;  // the change found by get_change_by_lamport_lte
    std::optional<ID> op;      // id_at_lamport
  };
  const std::vector<Case> cases = {
      {1, 0, ID{1, 0}, ID{1, 0}},     {1, 2, ID{1, 0}, ID{1, 2}},   {1, 4, ID{1, 0}, std::nullopt},
      {1, 5, ID{1, 3}, ID{1, 3}},     {1, 6, ID{1, 3}, ID{1, 4}},   {1, 100, ID{1, 3}, std::nullopt},
      {2, 2, std::nullopt, std::nullopt}, {2, 4, ID{2, 0}, ID{2, 1}}, {9, 4, std::nullopt, std::nullopt},
  };
  Fixture f = interleaved();
  Loaded loaded(f.table_bytes());
  Fixture memory = interleaved();
  for (ChangeStore* store : {&memory.store, &loaded.store}) {
    for (const Case& c : cases) {
      auto ref = store->get_change_by_lamport_lte(c.peer, c.target);
      ASSERT_EQ(ref.has_value(), c.change.has_value()) << c.peer << " " << c.target;
      if (ref) EXPECT_EQ(ref->change().id, *c.change) << c.peer << " " << c.target;
      EXPECT_EQ(store->id_at_lamport(c.peer, c.target), c.op) << c.peer << " " << c.target;
    }
  }
  EXPECT_TRUE(loaded.warnings.empty());
}

TEST(LamportLookups, MemoryGapsAreAnsweredFromTheTable) {
  Fixture f;
  for (int i = 0; i < 3; ++i) f.add(1, 3000, 10000 * (i + 1), true);  // blocks at 0, 3000, 6000
  const Bytes bytes = f.table_bytes();
  {
    Loaded loaded(bytes);
    ASSERT_TRUE(loaded.store.get_change(ID{1, 0}));
    ASSERT_TRUE(loaded.store.get_change(ID{1, 6000}));
    auto ref = loaded.store.get_change_by_lamport_lte(1, 4500);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->change().id, (ID{1, 3000}));
    EXPECT_EQ(loaded.messages(),
              std::vector<std::string>{std::string(kInnerKvTarget) +
                                       ": There is a hole between the last block and the current block"});
    EXPECT_EQ(loaded.store.memory_blocks().size(), 3u);
  }
  {
    // Only the first block in memory: the later ones in the table still answer a late target.
    Loaded loaded(bytes);
    ASSERT_TRUE(loaded.store.get_change(ID{1, 0}));
    auto ref = loaded.store.get_change_by_lamport_lte(1, 8000);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->change().id, (ID{1, 6000}));
    EXPECT_EQ(loaded.store.id_at_lamport(1, 8999), (ID{1, 8999}));
  }
}

TEST(ContainerSkips, OnlyTrustedBytesListTheirContainers) {
  const ContainerID script = ContainerID::root("script", ContainerType::text());
  const ContainerID cues = ContainerID::root("cues", ContainerType::map());
  Fixture f = interleaved();
  Loaded loaded(f.table_bytes());
  // Imported bytes are not trusted before they are verified.
  EXPECT_EQ(loaded.store.block_skips_container(ID{1, 1}, script), (std::pair<bool, Counter>{false, 5}));
  ASSERT_TRUE(loaded.store.export_blocks({IdSpan(1, 0, 5)}, f.table).ok());  // verifies the whole block
  EXPECT_EQ(loaded.store.block_skips_container(ID{1, 1}, script), (std::pair<bool, Counter>{true, 5}));
  EXPECT_FALSE(loaded.store.block_skips_container(ID{1, 1}, cues).first);
  EXPECT_FALSE(loaded.store.block_skips_container(ID{7, 0}, cues).first);
  // A flushed store's own bytes are trusted.
  EXPECT_EQ(f.store.block_skips_container(ID{2, 0}, script), (std::pair<bool, Counter>{true, 2}));
}

TEST(Timestamps, LargestTimestampOfFrontiers) {
  Fixture f;
  f.add(1, 1, -50);
  f.add(2, 1, -20);
  EXPECT_EQ(f.store.max_timestamp_of_frontiers({}), 0);
  EXPECT_EQ(f.store.max_timestamp_of_frontiers(Frontiers{ID{1, 0}, ID{2, 0}}), 0);
  f.add(1, 1, 700);
  f.add(2, 1, 300);
  Loaded loaded(f.table_bytes());
  EXPECT_EQ(loaded.store.max_timestamp_of_frontiers(Frontiers{ID{1, 1}, ID{2, 1}}), 700);
  EXPECT_EQ(loaded.store.max_timestamp_of_frontiers(Frontiers{ID{2, 1}}), 300);
}

}  // namespace
}  // namespace kelm::lazy_blocks_test
