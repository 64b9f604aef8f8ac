// What a peer or a file can send that our own edits never make: nesting deeper than any stack,
// records filed under a container of another kind, containers placed below themselves, and
// subscribers that throw.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>

#include "kelm/change_block/tests/block_test_support.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/encoding/blob_header.hpp"
#include "kelm/kvstore/mem_store.hpp"
#include "kelm/snapshot/fast_snapshot.hpp"

namespace kelm {
namespace {

// A root map "show" holding `depth` maps, each the only entry "k" of the one above it.
KelmDoc nested_maps(std::size_t depth) {
  KelmDoc doc(1);
  EXPECT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   MapHandler at = doc.get_map("show");
                   for (std::size_t i = 0; i < depth; ++i) {
                     WF_TRY(Handler child, at.insert_container(&t, "k", Handler(MapHandler())));
                     at = *child.get_if<MapHandler>();
                   }
                   return at.insert(&t, "leaf", KelmValue(true));
                 }).ok());
  return doc;
}

// How many maps sit below the root "show" along "k", and whether the last one holds the leaf.
std::pair<std::size_t, bool> depth_of(const KelmValue& deep) {
  const KelmValue* at = &deep.as_map().at("show");
  std::size_t depth = 0;
  while (at->as_map().count("k")) {
    at = &at->as_map().at("k");
    ++depth;
  }
  return {depth, at->as_map().count("leaf") == 1};
}

TEST(HostileInput, DeeplyNestedMapsImportReadAndExportWithoutExhaustingTheStack) {
  KelmDoc source = nested_maps(10'000);
  auto updates = source.export_blob(ExportUpdates{VersionVector()});
  auto snapshot = source.export_blob(ExportSnapshot{});
  ASSERT_TRUE(updates.ok() && snapshot.ok());
  for (const Bytes* blob : {&*updates, &*snapshot}) {
    KelmDoc doc = testing::loaded(2, *blob);
    auto deep = doc.get_deep_value();
    ASSERT_TRUE(deep.ok()) << deep.error().to_string();
    EXPECT_EQ(depth_of(*deep), std::make_pair(std::size_t{10'000}, true));
    // What it holds goes out again and loads to the same value.
    auto again = doc.export_blob(ExportSnapshot{});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*testing::loaded(3, *again).get_deep_value(), *deep);
  }
  // Ten times deeper, as a peer's update: read through its handler and the document.
  KelmDoc deeper = testing::loaded(4, *nested_maps(100'000).export_blob(ExportUpdates{VersionVector()}));
  EXPECT_EQ(depth_of(*deeper.get_deep_value()), std::make_pair(std::size_t{100'000}, true));
  EXPECT_EQ(deeper.get_map("show").get_deep_value(), deeper.get_deep_value()->as_map().at("show"));
  // The leaf's map is the last one made: taking the leaf out shows at the top of the next read.
  MapHandler innermost = *handler_for(deeper.core(), ContainerID::normal(ID{1, 99'999}, ContainerType::map())).get_if<MapHandler>();
  ASSERT_TRUE(deeper.edit([&](Transaction& t) { return innermost.remove(&t, "leaf"); }).ok());
  EXPECT_EQ(depth_of(*deeper.get_deep_value()), std::make_pair(std::size_t{100'000}, false));
}

// Heard by subscribers, each level's event carries its path: the paths share their parents'
// steps, so the events of 30,000 levels hold 30,000 steps, not 450 million.
TEST(HostileInput, DeeplyNestedMapsHeardBySubscribersShareTheirPathSteps) {
  constexpr std::size_t kDepth = 30'000;
  const Bytes update = *nested_maps(kDepth).export_blob(ExportUpdates{VersionVector()});
  KelmDoc doc(2);
  std::vector<DocEvent> heard;
  std::size_t heard_under_show = 0;
  doc.subscribe([&](const DocEvent& e) { heard.push_back(e); });
  doc.subscribe_container(ContainerID::root("show", ContainerType::map()),
                          [&](const SubscriberEvent& e) { heard_under_show += e.container_events.size(); });
  ASSERT_TRUE(doc.import(update).ok());
  ASSERT_EQ(heard.size(), 1u);
  const std::vector<ContainerDiffEvent>& diffs = heard[0].diffs;
  ASSERT_EQ(diffs.size(), kDepth + 1);
  EXPECT_EQ(heard_under_show, kDepth + 1);
  // Parents first: each path is its parent's with one step more, held in the same memory.
  std::size_t shared = 0;
  for (std::size_t i = 1; i < diffs.size(); ++i) {
    ASSERT_EQ(diffs[i].path.size(), i + 1);
    const void* parent_leaf = nullptr;
    diffs[i - 1].path.walk_up([&](const PathStep&, const void* at) { parent_leaf = at; return false; });
    std::size_t seen = 0;
    diffs[i].path.walk_up([&](const PathStep&, const void* at) {
      if (seen++ == 1 && at == parent_leaf) ++shared;
      return seen < 2;
    });
  }
  EXPECT_EQ(shared, kDepth);
  EXPECT_EQ(diffs.back().path.back().second, PathIndex(InternalString("k")));
  EXPECT_EQ(diffs.back().path.steps().front().first, ContainerID::root("show", ContainerType::map()));
}

// A snapshot whose state section files the record of `from` under the key of `to`.
Bytes with_record_moved(const Bytes& snapshot, const ContainerID& from, const ContainerID& to) {
  auto parts = split_blob(snapshot, true);
  EXPECT_TRUE(parts.ok());
  auto sections = split_fast_snapshot(parts->body);
  EXPECT_TRUE(sections.ok() && sections->state_bytes);
  MemKvStore kv;
  EXPECT_FALSE(kv.import_bytes_verified(Bytes(sections->state_bytes->begin(), sections->state_bytes->end())));
  std::optional<Bytes> record = kv.get(container_id_to_bytes(from));
  EXPECT_TRUE(record.has_value());
  kv.set(container_id_to_bytes(to), *record);
  FastSnapshotSections forged{Bytes(sections->oplog_bytes.begin(), sections->oplog_bytes.end()), *kv.export_bytes(),
                              Bytes(sections->shallow_root_state_bytes.begin(), sections->shallow_root_state_bytes.end())};
  return *write_fast_snapshot_blob(forged);
}

TEST(HostileInput, ARecordFiledUnderAContainerOfAnotherKindIsRefused) {
  KelmDoc source(1);
  testing::fill_show(source);
  const Bytes snapshot = *source.export_blob(ExportSnapshot{});
  const ContainerID cues = ContainerID::root("cues", ContainerType::list());
  const ContainerID settings = ContainerID::root("settings", ContainerType::map());
  const ContainerID notes = ContainerID::root("notes", ContainerType::text());
  const ContainerID standbys = ContainerID::root("standbys", ContainerType::counter());
  struct Case {
    ContainerID from, to;
  };
  for (const Case& c : {Case{settings, cues}, Case{cues, settings}, Case{notes, standbys}, Case{standbys, notes}}) {
    KelmDoc doc(2);
    auto status = doc.import(with_record_moved(snapshot, c.from, c.to));
    ASSERT_FALSE(status.ok()) << to_string(c.to);
    EXPECT_EQ(status.error().kind(), KelmErrorKind::DecodeError);
    // Nothing was taken in: the document reads and takes the real snapshot afterwards.
    EXPECT_EQ(*doc.get_deep_value(), KelmValue::map({}));
    ASSERT_TRUE(doc.import(snapshot).ok());
    EXPECT_EQ(*doc.get_deep_value(), *source.get_deep_value());
  }
}

TEST(HostileInput, AThrowingSubscriberIsRethrownAfterTheImportOrExportFinished) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the WebAssembly build compiles without exception catching";
#endif
  KelmDoc source(1);
  testing::fill_show(source);
  const Bytes snapshot = *source.export_blob(ExportSnapshot{});
  KelmDoc doc(2);
  doc.start_auto_commit();
  doc.subscribe([](const DocEvent&) { throw std::runtime_error("listener failed"); });
  EXPECT_THROW((void)doc.import(snapshot), std::runtime_error);
  // The import stands and the pending transaction is open again.
  EXPECT_EQ(*doc.get_deep_value(), *source.get_deep_value());
  ASSERT_TRUE(doc.get_map("settings").insert(nullptr, "fps", KelmValue(25)).ok());
  // The export commits that edit first; the subscriber throws on its event, the export is made.
  EXPECT_THROW((void)doc.export_blob(ExportSnapshot{}), std::runtime_error);
  EXPECT_EQ(doc.oplog_vv().get_or_zero(2), 1);
  ASSERT_TRUE(doc.get_map("settings").insert(nullptr, "fps", KelmValue(30)).ok());
  EXPECT_THROW(doc.commit(), std::runtime_error);
  EXPECT_EQ(doc.oplog_vv().get_or_zero(2), 2);
}

// An exception that leaves a holder of the document's lock (memory running out halfway through
// an import, say) may leave the op log and state half-changed: every later use of the document
// stops with "poisoned KelmMutex" instead of reading or extending them.
TEST(HostileInput, AnExceptionThatLeavesAHolderOfTheDocumentLockPoisonsTheDocument) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the WebAssembly build compiles without exception catching";
#endif
  KelmDoc doc(1);
  testing::fill_show(doc);
  try {
    std::lock_guard held(doc.core()->state_lock());
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  EXPECT_TRUE(doc.core()->state_lock().poisoned());
#if GTEST_HAS_DEATH_TEST
  EXPECT_DEATH((void)doc.get_deep_value(), "poisoned KelmMutex");
  EXPECT_DEATH((void)doc.export_blob(ExportSnapshot{}), "poisoned KelmMutex");
#endif
}

// The same inside an edit (memory running out while the edit reads the state, as a program
// opening a show met it), directly or inside one of its all-or-nothing steps (a container
// inserted with its contents): the exception reaches the edit's caller, which ends the program
// with its own message, instead of the transaction's commit or take-back on the way out stopping
// the process.
TEST(HostileInput, AnEditLeftByAnExceptionUnderTheDocumentLockHandsTheExceptionOn) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the WebAssembly build compiles without exception catching";
#endif
  for (bool in_step : {false, true}) {
    KelmDoc doc(1);
    testing::fill_show(doc);
    auto notes = doc.get_text("notes");
    auto throw_under_lock = [&]() -> base::Result<void, KelmError> {
      std::lock_guard held(doc.core()->state_lock());
      throw std::bad_alloc();
    };
    EXPECT_THROW((void)doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
      if (auto inserted = notes.insert(&t, 0, "Act 1"); !inserted) return inserted;
      return in_step ? t.all_or_nothing(throw_under_lock) : throw_under_lock();
    }),
                 std::bad_alloc)
        << (in_step ? "in a step" : "in the edit");
    EXPECT_TRUE(doc.core()->state_lock().poisoned());
  }
}

// A change under our own peer id that waits for its deps holds counters our next ops would take:
// edits are refused until the wait ends, and then go on after it.
TEST(HostileInput, AWaitingChangeUnderOurPeerIdRefusesEditsThatWouldReuseItsCounters) {
  KelmDoc other_device(1);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(other_device.edit([&](Transaction& t) { return other_device.get_map("m").insert(&t, "k", KelmValue(i)); }).ok());
  }
  auto second = other_device.export_blob(ExportUpdatesInRange{{IdSpan(1, 1, 2)}});
  auto first = other_device.export_blob(ExportUpdatesInRange{{IdSpan(1, 0, 1)}});
  ASSERT_TRUE(second.ok() && first.ok());
  KelmDoc doc(1);
  doc.start_auto_commit();
  ASSERT_TRUE(doc.import(*second).ok());
  MapHandler m = doc.get_map("m");
  for (auto edit : {std::function<base::Result<void, KelmError>()>([&] { return m.insert(nullptr, "mine", KelmValue(1)); }),
                    std::function<base::Result<void, KelmError>()>([&] { return doc.edit([&](Transaction& t) { return m.insert(&t, "mine", KelmValue(1)); }); })}) {
    auto refused = edit();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().to_string(),
              "Concurrent ops with the same peer id is not allowed. PeerID: 1, LastCounter: 1, CurrentCounter: 0");
  }
  EXPECT_TRUE(doc.oplog_vv().empty());
  ASSERT_TRUE(doc.import(*first).ok());
  ASSERT_TRUE(m.insert(nullptr, "mine", KelmValue(1)).ok());
  doc.commit();
  EXPECT_EQ(doc.oplog_vv().get_or_zero(1), 3);
  EXPECT_EQ(doc.get_deep_value()->as_map().at("m").as_map().at("mine"), KelmValue(1));
}

// An updates blob of one forged change by peer 9 whose ops are given by `fill`.
Bytes forged_update(const std::function<void(Change&, SimpleContainerTable&)>& fill) {
  SimpleContainerTable table;
  Change change = testing::make_change({9, 0}, 0, {}, 0);
  fill(change, table);
  auto block = encode_change_block(std::span<const Change>(&change, 1), table, false);
  EXPECT_TRUE(block.ok());
  auto blob = write_blob_with_header(EncodeMode::FastUpdates, 64, [&](Bytes& out) -> base::Result<void, KelmError> {
    write_uleb128(out, block->bytes.size());
    out.insert(out.end(), block->bytes.begin(), block->bytes.end());
    return {};
  });
  return *blob;
}

// Sets `key` of `in` to a new map container, created by the op at `op_counter` of peer 9.
void create_map_in(Change& change, SimpleContainerTable& table, Counter in, Counter op_counter, const char* key) {
  ContainerIdx parent = table.register_container(ContainerID::normal(ID{9, in}, ContainerType::map()));
  ASSERT_EQ(change.ctr_end(), op_counter);
  const ContainerID created = ContainerID::normal(ID{9, op_counter}, ContainerType::map());
  testing::add_op(change, parent, testing::map_set(key, KelmValue::container(created)));
}

TEST(HostileInput, AnUpdateThatMakesAContainerItsOwnAncestorIsRefusedWhole) {
  struct Case {
    const char* name;
    std::function<void(Change&, SimpleContainerTable&)> fill;
  };
  const Case cases[] = {
      // The map created by op 0@9 is set inside itself.
      {"own parent", [](Change& c, SimpleContainerTable& t) { create_map_in(c, t, 0, 0, "a"); }},
      // Each of two maps is created inside the other.
      {"two maps", [](Change& c, SimpleContainerTable& t) {
         create_map_in(c, t, 1, 0, "a");
         create_map_in(c, t, 0, 1, "b");
       }},
      // A loop of three, closed by the last op, below an honest root entry.
      {"three maps", [](Change& c, SimpleContainerTable& t) {
         ContainerIdx show = t.register_container(ContainerID::root("show", ContainerType::map()));
         testing::add_op(c, show, testing::map_set("title", KelmValue::string("forged")));
         create_map_in(c, t, 3, 1, "a");
         create_map_in(c, t, 1, 2, "b");
         create_map_in(c, t, 2, 3, "c");
       }},
  };
  // Without a subscriber the changes are written straight into the containers; with one the
  // state goes through the diff that builds the events.
  for (const bool heard : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (heard ? ", heard" : ""));
      KelmDoc doc(2);
      testing::fill_show(doc);
      std::size_t events = 0;
      if (heard) doc.subscribe([&](const DocEvent&) { ++events; });
      const KelmValue before = *doc.get_deep_value();
      const VersionVector vv = doc.oplog_vv();
      auto status = doc.import(forged_update(c.fill));
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.error().kind(), KelmErrorKind::DecodeError);
      EXPECT_NE(status.error().to_string().find("its own ancestor"), std::string::npos) << status.error().to_string();
      // Nothing was half-applied: history and state are as before, and honest work still flows.
      EXPECT_EQ(doc.oplog_vv(), vv);
      EXPECT_EQ(*doc.get_deep_value(), before);
      EXPECT_EQ(events, 0u);
      KelmDoc peer(3);
      ASSERT_TRUE(peer.import(*doc.export_blob(ExportSnapshot{})).ok());
      ASSERT_TRUE(testing::add_cue(peer, "FS 3").ok());
      ASSERT_TRUE(doc.import(*peer.export_blob(ExportUpdates{doc.oplog_vv()})).ok());
      EXPECT_EQ(*doc.get_deep_value(), *peer.get_deep_value());
    }
  }
}

// Every container the arena knows, with the parent it records.
std::vector<std::pair<ContainerID, std::optional<ContainerID>>> arena_links(const KelmDoc& doc) {
  const SharedArena& arena = doc.core()->arena();
  std::vector<std::pair<ContainerID, std::optional<ContainerID>>> out;
  for (ContainerIdx idx : arena.all_root_form_containers()) out.emplace_back(*arena.idx_to_id(idx), std::nullopt);
  const ContainerID child = ContainerID::normal(ID{9, 0}, ContainerType::map());
  if (auto idx = arena.id_to_idx(child)) {
    std::optional<ContainerID> parent;
    if (auto p = arena.known_parent(*idx)) parent = arena.idx_to_id(*p);
    out.emplace_back(child, parent);
  }
  return out;
}

// What arena_links reads once a refused import is taken back: the created map's name stays
// registered (a handler may hold its index) with no parent.
std::vector<std::pair<ContainerID, std::optional<ContainerID>>> links_after_refusal(
    std::vector<std::pair<ContainerID, std::optional<ContainerID>>> links) {
  links.emplace_back(ContainerID::normal(ID{9, 0}, ContainerType::map()), std::nullopt);
  return links;
}

// The op log takes the change, which sets a new map into the settings and then deletes text past
// the end of the notes; the state refuses the delete. The map it created must not stay in the
// arena below the settings, or a later change naming it would find a parent no history gave it.
TEST(HostileInput, AnImportRefusedAfterTheOpLogTookItTakesBackTheParentLinksItGave) {
  for (const bool heard : {false, true}) {
    SCOPED_TRACE(heard ? "heard" : "not heard");
    KelmDoc doc(2);
    testing::fill_show(doc);
    if (heard) doc.subscribe([](const DocEvent&) {});
    const KelmValue before = *doc.get_deep_value();
    const VersionVector vv = doc.oplog_vv();
    const std::uint32_t string_bytes = doc.core()->arena().sizes().second;
    const auto links = arena_links(doc);
    auto status = doc.import(forged_update([](Change& c, SimpleContainerTable& t) {
      ContainerIdx settings = t.register_container(ContainerID::root("settings", ContainerType::map()));
      testing::add_op(c, settings,
                      testing::map_set("cue", KelmValue::container(ContainerID::normal(ID{9, 0}, ContainerType::map()))));
      ContainerIdx notes = t.register_container(ContainerID::root("notes", ContainerType::text()));
      testing::add_op(c, notes, ListDelete{CompactDeleteSpan{ID{2, 0}, 1000, 1}});
    }));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(doc.oplog_vv(), vv);
    EXPECT_EQ(*doc.get_deep_value(), before);
    EXPECT_EQ(arena_links(doc), links_after_refusal(links));
    // Strings interned for the refused changes are given back.
    EXPECT_EQ(doc.core()->arena().sizes().second, string_bytes);
  }
}

}  // namespace
}  // namespace kelm
