// An op log holding its document's container arena: its store can keep blocks as bytes, a
// table flushed from it loads back lazily, and the import check compares such blocks without
// parsing them.
#include <gtest/gtest.h>

#include <algorithm>

#include "kelm/oplog/import_checks.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/tests/change_builder.hpp"

namespace kelm::oplog_arena_test {
namespace {

using namespace kelm::test;
using Content = std::vector<std::pair<ID, BlockContent>>;

OpContent map_set_value(const std::string& key, KelmValue value) {
  return MapOp{std::make_shared<MapSet>(MapSet{InternalString(key), std::move(value)})};
}

// Peer 1: two map sets and 3000 typed chars (one block), 3000 more chars (a second block);
// peer 2: one map set on top. Timestamps far apart keep the changes from merging.
struct ArenaHistory {
  std::shared_ptr<SimpleContainerTable> arena = std::make_shared<SimpleContainerTable>();
  ContainerIdx map = arena->register_container(ContainerID::root("cues", ContainerType::map()));
  ContainerIdx text = arena->register_container(ContainerID::root("script", ContainerType::text()));
  OpLog log{{}, arena};
  Change cues = change_of({1, 0}, {}, {{map, map_set("a", 1)}, {map, map_set("b", 2)}}, 0);
  Change act1 = change_of({1, 2}, at(1, 1), {{text, text_insert(std::string(3000, 'x'), 0)}}, 10000);
  Change act2 = change_of({1, 3002}, at(1, 3001), {{text, text_insert(std::string(3000, 'y'), 3000)}}, 20000);
  Change reply = change_of({2, 0}, at(1, 6001), {{map, map_set("c", 3)}}, 30000);

  ArenaHistory() { EXPECT_TRUE(log.import_changes({cues, act1, act2, reply}).ok()); }

  // The table bytes of the op log's store, flushed as a snapshot's op-log section is; edit
  // may change the stored bytes of one block first.
  Bytes table(std::optional<ID> edited = std::nullopt, void (*edit)(Bytes&) = nullptr) const {
    ChangeStore copy = log.store();
    EXPECT_TRUE(copy.flush_to_kv(log.vv(), log.frontiers(), *arena).ok());
    // With an arena to parse with again, flushed blocks keep only their bytes.
    for (const auto& [key, content] : copy.memory_blocks()) EXPECT_EQ(content, BlockContent::Bytes) << to_string(key);
    MemKvStore kv = copy.kv().with([](MemKvStore& s) { return s.clone_store(); });
    if (edited) {
      Bytes block = *kv.get(id_to_key_bytes(*edited));
      edit(block);
      kv.set(id_to_key_bytes(*edited), block);
    }
    return kv.export_bytes().value();
  }
  // A store loaded from that table, parsing with the op log's arena.
  std::unique_ptr<ChangeStore> loaded(const Bytes& table_bytes) const {
    auto store = std::make_unique<ChangeStore>(arena);
    auto version = store->import_all(table_bytes);
    EXPECT_TRUE(version.ok()) << version.error().to_string();
    if (version) {
      EXPECT_EQ(version->vv, log.vv());
      EXPECT_EQ(version->frontiers, log.frontiers());
    }
    return store;
  }
};

std::vector<Change> all_changes(const ChangeStore& store) {
  std::vector<Change> out;
  store.for_each_change([&](const Change& c) { out.push_back(c); });
  return out;
}

TEST(OpLogArena, FlushedStoreLoadsBackLazilyAndEqual) {
  ArenaHistory h;
  EXPECT_EQ(h.log.store().arena(), h.arena);
  auto loaded = h.loaded(h.table());
  EXPECT_TRUE(loaded->memory_blocks().empty());
  // A lookup loads and parses only the block it needs.
  auto ref = loaded->get_change({1, 4000});
  auto stored = h.log.store().get_change({1, 4000});
  ASSERT_TRUE(ref && stored);
  EXPECT_EQ(ref->change().id, h.act2.id);
  EXPECT_TRUE(changes_equal(ref->change(), stored->change()));
  EXPECT_EQ(loaded->memory_blocks(), (Content{{ID{1, 3002}, BlockContent::Both}}));
  const std::vector<Change> original = all_changes(h.log.store());
  const std::vector<Change> back = all_changes(*loaded);
  ASSERT_EQ(back.size(), original.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_TRUE(changes_equal(back[i], original[i])) << to_string(back[i].id);
  }
  EXPECT_EQ(loaded->block_count(), 3u);
  EXPECT_TRUE(loaded->check_block_failure().ok());
}

TEST(OpLogArena, KnownOverlapComparesEncodedBlocksUnparsed) {
  ArenaHistory h;
  const Bytes table = h.table();
  Change other_char = h.act1;
  std::get<ListInsertText>(other_char.ops[0].content) =
      std::get<ListInsertText>(text_insert(std::string(1000, 'x') + "z" + std::string(1999, 'x'), 0));
  Change other_deps = h.act1;
  other_deps.deps = {};
  // The whole first block as one change whose first value is a double of the stored integer.
  Change as_double = change_of({1, 0}, {}, {{h.map, map_set_value("a", KelmValue(1.0))}, {h.map, map_set("b", 2)},
                                            {h.text, text_insert(std::string(3000, 'x'), 0)}});
  struct Case {
    const char* name;
    Change incoming;
    Counter from, to;
    bool lenient;
    std::optional<ID> conflict;
    BlockContent first_block;  // how the block at 1@0 is held afterwards
  };
  const Case cases[] = {
      {"the stored change, block ends in range", h.act1, 2, 3002, false, std::nullopt, BlockContent::Bytes},
      {"a char differs", other_char, 2, 3002, false, ID{1, 1002}, BlockContent::Bytes},
      {"deps differ", other_deps, 2, 3002, false, ID{1, 2}, BlockContent::Bytes},
      {"a value of another kind, strict", as_double, 0, 3002, false, ID{1, 0}, BlockContent::Bytes},
      {"a value of another kind, lenient", as_double, 0, 3002, true, std::nullopt, BlockContent::Bytes},
      {"the range ends inside the block: parsed", other_char, 2, 1500, false, ID{1, 1002}, BlockContent::Both},
  };
  for (const Case& c : cases) {
    auto store = h.loaded(table);
    const OpArenas arenas{h.arena.get(), h.arena.get(), c.lenient};
    auto encoded = check_known_overlap(*store, c.incoming, c.from, c.to, arenas);
    auto parsed = check_known_overlap(h.log.store(), c.incoming, c.from, c.to, arenas);
    if (c.conflict) {
      ASSERT_FALSE(encoded) << c.name;
      EXPECT_EQ(encoded.error(), KelmError::used_op_id(*c.conflict)) << c.name;
      ASSERT_FALSE(parsed) << c.name;
      EXPECT_EQ(parsed.error(), encoded.error()) << c.name;
    } else {
      EXPECT_TRUE(encoded.ok()) << c.name << ": " << encoded.error().to_string();
      EXPECT_TRUE(parsed.ok()) << c.name;
    }
    EXPECT_EQ(store->memory_blocks(), (Content{{ID{1, 0}, c.first_block}})) << c.name;
  }
}

TEST(OpLogArena, KnownOverlapOverBlocksOfSeveralForms) {
  ArenaHistory h;
  // Over both blocks of peer 1: the first parsed already, the second compared encoded.
  auto store = h.loaded(h.table());
  ASSERT_TRUE(store->get_change({1, 0}));
  const OpArenas arenas{h.arena.get(), h.arena.get()};
  for (const Change& c : {h.cues, h.act1, h.act2}) {
    EXPECT_TRUE(check_known_overlap(*store, c, c.id.counter, c.ctr_end(), arenas).ok()) << to_string(c.id);
  }
  EXPECT_EQ(store->memory_blocks(), (Content{{ID{1, 0}, BlockContent::Both}, {ID{1, 3002}, BlockContent::Bytes}}));
  // A block whose ops do not decode is fetched instead: its parse failure is recorded and ends
  // the comparison, as for any unreadable stored block.
  auto corrupt = h.loaded(h.table(ID{1, 3002}, [](Bytes& block) {
    auto envelope = read_block_envelope(block);
    ASSERT_TRUE(envelope.ok());
    const auto at = static_cast<std::size_t>(envelope->ops.data() - block.data());
    std::fill(block.begin() + at, block.begin() + at + envelope->ops.size(), 0xFF);
  }));
  EXPECT_TRUE(check_known_overlap(*corrupt, h.act2, 3002, 6002, arenas).ok());
  auto failure = corrupt->check_block_failure();
  ASSERT_FALSE(failure);
  const std::string text = failure.error().to_string();
  EXPECT_NE(text.find("cannot parse change block 3002@1: "), std::string::npos) << text;
}

}  // namespace
}  // namespace kelm::oplog_arena_test
