// The container store of a document and its compaction: evicted states come back from their
// records with the same content, changed states are written first, and the protection rule and
// the eviction log keep their bounds.
#include <gtest/gtest.h>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm::compaction_test {
namespace {

using testing::with_state;

bool decoded(const KelmDoc& doc, ContainerIdx idx) {
  return with_state(doc, [&](DocumentState& s) { return s.is_decoded(idx); });
}

Bytes snapshot_of(const KelmDoc& doc) {
  auto blob = doc.export_blob(ExportSnapshot{});
  EXPECT_TRUE(blob.ok());
  return blob.ok() ? *blob : Bytes{};
}

TEST(Compaction, EvictedStatesAreWrittenFirstAndReadAndEditTheSame) {
  KelmDoc doc(1);
  KelmDoc twin(2);
  testing::fill_every_kind(doc);
  ASSERT_TRUE(twin.import(snapshot_of(doc)).ok());
  const KelmValue before = *doc.get_deep_value();
  const Bytes snapshot_before = snapshot_of(doc);
  const std::uint64_t memory_before = doc.state_memory();

  CompactionOutcome outcome = doc.compact_state(0, {}, CompactionMode::Plain);
  EXPECT_GT(outcome.freed_bytes, 0u);
  EXPECT_LT(doc.state_memory(), memory_before);
  EXPECT_FALSE(decoded(doc, *doc.get_text("notes").idx()));
  EXPECT_FALSE(decoded(doc, *doc.get_tree("outline").idx()));
  EXPECT_FALSE(decoded(doc, *doc.get_movable_list("order").idx()));
  // The states written before they were dropped export as they did while decoded.
  EXPECT_EQ(snapshot_of(doc), snapshot_before);
  EXPECT_EQ(*doc.get_deep_value(), before);

  doc.compact_state(0, {}, CompactionMode::Plain);
  for (KelmDoc* d : {&doc, &twin}) {
    ASSERT_TRUE(testing::add_cue(*d, "FS 3").ok());
    ASSERT_TRUE(testing::write_notes(*d, "Top: ").ok());
    ASSERT_TRUE(d->edit([&](Transaction& t) { return d->get_movable_list("order").mov(&t, 0, 1); }).ok());
  }
  EXPECT_EQ(*doc.get_deep_value(), *twin.get_deep_value());
}

TEST(Compaction, StatesReadFromASnapshotAreDroppedWithoutWriting) {
  KelmDoc source(1);
  testing::fill_every_kind(source);
  KelmDoc doc(2);
  ASSERT_TRUE(doc.import(snapshot_of(source)).ok());
  const KelmValue value = *doc.get_deep_value();
  const ContainerIdx notes = *doc.get_text("notes").idx();
  // A deep read decodes nothing into the store; a plain read decodes the state.
  EXPECT_FALSE(decoded(doc, notes));
  (void)doc.get_text("notes").to_string();
  // Read, not changed: each record stays beside its state.
  with_state(doc, [&](DocumentState& s) {
    EXPECT_TRUE(s.is_decoded(notes));
    EXPECT_TRUE(s.is_flushed(notes));
    EXPECT_GT(s.cached_bytes(), 0u);
  });
  doc.compact_state(0, {}, CompactionMode::Plain);
  with_state(doc, [&](DocumentState& s) {
    EXPECT_FALSE(s.is_decoded(notes));
    EXPECT_EQ(s.cached_bytes(), 0u);
  });
  EXPECT_EQ(*doc.get_deep_value(), value);
  // An edit makes the record stale: compaction writes it again.
  ASSERT_TRUE(testing::write_notes(doc, "Note: ").ok());
  EXPECT_FALSE(with_state(doc, [&](DocumentState& s) { return s.is_flushed(notes); }));
  doc.compact_state(0, {}, CompactionMode::Plain);
  EXPECT_TRUE(with_state(doc, [&](DocumentState& s) { return !s.is_decoded(notes) && s.is_flushed(notes); }));
  KelmDoc reloaded(3);
  ASSERT_TRUE(reloaded.import(snapshot_of(doc)).ok());
  EXPECT_EQ(*reloaded.get_deep_value(), *doc.get_deep_value());
}

TEST(Compaction, TheKeepSetTheOpenTransactionAndEmptyContainersStay) {
  KelmDoc doc(1);
  testing::fill_every_kind(doc);
  (void)doc.get_map("unused").get_value();  // held, and empty
  const ContainerIdx settings = *doc.get_map("settings").idx();
  const ContainerIdx notes = *doc.get_text("notes").idx();
  const ContainerIdx outline = *doc.get_tree("outline").idx();
  const ContainerIdx unused = *doc.get_map("unused").idx();

  doc.compact_state(0, {ContainerID::root("settings", ContainerType::map())}, CompactionMode::Plain);
  EXPECT_TRUE(decoded(doc, settings));
  EXPECT_FALSE(decoded(doc, notes));

  // Within an open transaction the container it changed is in use: it outlasts the idle ones and
  // goes only in the last sweep, written first, and the transaction's edit stays.
  (void)doc.get_tree("outline").children(TreeParentId::root());  // needs the state
  ASSERT_TRUE(decoded(doc, outline));
  auto started = Transaction::start(doc.core());
  ASSERT_TRUE(started.ok());
  Transaction& txn = *started;
  ASSERT_TRUE(doc.get_text("notes").insert(&txn, 0, "! ").ok());
  with_state(doc, [&](DocumentState& s) {
    EXPECT_GT(s.compact(s.estimated_memory() - 1, {}, CompactionMode::Adaptive).freed_bytes, 0u);
    EXPECT_TRUE(s.is_decoded(notes));
    s.compact(0, {}, CompactionMode::Adaptive);
    EXPECT_FALSE(s.is_decoded(outline));
    EXPECT_FALSE(s.is_decoded(notes));
    EXPECT_TRUE(s.is_decoded(unused));  // empty: nothing to give back
  });
  txn.commit();
  EXPECT_EQ(doc.get_text("notes").to_string().substr(0, 2), "! ");
}

// What compaction leaves: a deleted root that holds nothing (it has no record in the snapshot to
// come back from) and a container the open edit scope made; a state whose record is larger than
// its estimate is still given back.
TEST(Compaction, DeletedEmptyRootsAndTheOpenScopesContainersStay) {
  KelmDoc doc(1);
  // Two bytes a character: the text's record is about twice its state's estimate.
  std::string script_text;
  for (int i = 0; i < 4000; ++i) script_text += "\xC3\xA9";
  const ContainerID gone = ContainerID::root("gone", ContainerType::map());
  doc.config().roots.mark_deleted(gone);
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY_VOID(doc.get_map("gone").insert(&t, "k", KelmValue(1)));
                   WF_TRY_VOID(doc.get_map("gone").remove(&t, "k"));
                   return doc.get_text("script").insert(&t, 0, script_text);
                 }).ok());
  const ContainerIdx gone_idx = *doc.get_map("gone").idx();
  const ContainerIdx script = *doc.get_text("script").idx();
  with_state(doc, [&](DocumentState& s) {
    ASSERT_TRUE(s.is_decoded(gone_idx));
    ASSERT_FALSE(s.is_state_empty(gone_idx));  // the removed key is still an entry
    const ContainerIdx fresh = s.arena().register_container(ContainerID::root("fresh", ContainerType::counter()));
    s.begin_local_undo();
    s.ensure_wrapper(fresh);
    ASSERT_TRUE(s.apply_local_op(Op{10, fresh, OpContent(CounterOp{2.0})}, IdFull{1, 10, 10}).ok());
    s.compact(0, {}, CompactionMode::Plain);
    EXPECT_TRUE(s.is_decoded(gone_idx));
    EXPECT_TRUE(s.is_decoded(fresh));
    EXPECT_FALSE(s.is_decoded(script));
    EXPECT_GT(s.record_bytes(script).size(), 8000u);
    s.roll_back_local_undo();
    EXPECT_FALSE(s.has_container(fresh));
  });
  EXPECT_EQ(doc.get_text("script").to_string(), script_text);
}

TEST(Compaction, AdaptiveModeEvictsTheIdleBeforeTheRecentlyUsed) {
  KelmDoc doc(1);
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_map("idle").insert(&t, "k", KelmValue::string("old")); }).ok());
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_map("recent").insert(&t, "k", KelmValue::string("new")); }).ok());
  const ContainerIdx idle = *doc.get_map("idle").idx();
  const ContainerIdx recent = *doc.get_map("recent").idx();

  // One eviction reaches the target: the idle map goes in the second sweep.
  CompactionOutcome first = doc.compact_state(doc.state_memory() - 1);
  EXPECT_GT(first.freed_bytes, 0u);
  EXPECT_FALSE(decoded(doc, idle));
  EXPECT_TRUE(decoded(doc, recent));
  // Nothing else is left: the third sweep takes the recent one too.
  doc.compact_state(0);
  EXPECT_FALSE(decoded(doc, recent));
  EXPECT_EQ(doc.get_map("idle").get_value().as_map().at("k"), KelmValue::string("old"));
}

TEST(Compaction, AReloadSoonAfterEvictionIsProtectedAndReported) {
  KelmDoc doc(1);
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_map("m").insert(&t, "k", KelmValue(1)); }).ok());
  const ContainerIdx m = *doc.get_map("m").idx();
  EXPECT_FALSE(doc.compact_state(0).thrash_detected);
  ASSERT_FALSE(decoded(doc, m));
  const std::uint64_t evicted_at = with_state(doc, [](DocumentState& s) { return s.compaction_book().pass_epoch; });

  (void)doc.get_deep_value();  // a deep read reloads nothing
  ASSERT_FALSE(decoded(doc, m));
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_map("m").insert(&t, "k", KelmValue(2)); }).ok());  // reloaded at once
  with_state(doc, [&](DocumentState& s) {
    EXPECT_EQ(s.compaction_book().protection.get(m), evicted_at + CompactionBook::kProtectionSpan);
    EXPECT_FALSE(s.compaction_book().eviction_log.get(m).has_value());
  });
  CompactionOutcome next = doc.compact_state(0);
  EXPECT_TRUE(next.thrash_detected);
  EXPECT_TRUE(next.blocked_by_protection);
  EXPECT_TRUE(decoded(doc, m));
  EXPECT_FALSE(doc.compact_state(0).thrash_detected);

  // A target at or above the estimate only reports; the pass epoch stays.
  const std::uint64_t epoch = with_state(doc, [](DocumentState& s) { return s.compaction_book().pass_epoch; });
  EXPECT_EQ(doc.compact_state(doc.state_memory()), CompactionOutcome{});
  EXPECT_EQ(with_state(doc, [](DocumentState& s) { return s.compaction_book().pass_epoch; }), epoch);

  // The plain mode forgets what it evicted: reloading protects nothing.
  KelmDoc plain(2);
  ASSERT_TRUE(plain.edit([&](Transaction& t) { return plain.get_map("m").insert(&t, "k", KelmValue(1)); }).ok());
  plain.compact_state(0, {}, CompactionMode::Plain);
  ASSERT_TRUE(plain.edit([&](Transaction& t) { return plain.get_map("m").insert(&t, "k", KelmValue(2)); }).ok());
  with_state(plain, [&](DocumentState& s) {
    EXPECT_FALSE(s.compaction_book().protection.get(*plain.get_map("m").idx()).has_value());
    EXPECT_FALSE(s.compaction_book().thrash_detected);
  });
}

// A state kept decoded still gives back what its caches hold: a tree's emptied child lists.
TEST(Compaction, AKeptTreeReleasesItsEmptiedChildLists) {
  KelmDoc doc(1);
  TreeHandler outline = doc.get_tree("outline");
  TreeID act{}, scene{};
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY(act, outline.create(&t, TreeParentId::root(), 0));
                   WF_TRY(scene, outline.create(&t, TreeParentId::node(act), 0));
                   return outline.move_to(&t, scene, TreeParentId::root(), 1);
                 }).ok());
  const KelmValue value = outline.get_value();
  const ContainerID id = ContainerID::root("outline", ContainerType::tree());
  EXPECT_GT(doc.compact_state(0, {id}).freed_bytes, 0u);
  EXPECT_TRUE(decoded(doc, *outline.idx()));
  EXPECT_EQ(outline.get_value(), value);
  // The act takes children again.
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return outline.move_to(&t, scene, TreeParentId::node(act), 0); }).ok());
  EXPECT_EQ(doc.compact_state(0, {id}).freed_bytes, 0u);
}

// The store's last-served slot must not outlive a container that a rolled-back import drops.
TEST(ContainerStore, AContainerARolledBackImportBroughtInIsMadeAfreshOnItsNextUse) {
  KelmDoc doc(1);
  with_state(doc, [&](DocumentState& state) {
    const ContainerIdx fresh = state.arena().register_container(ContainerID::root("fresh", ContainerType::map()));
    state.start_journal();
    DocumentDiff batch;
    batch.new_version = Frontiers::from_id(ID{5, 0});
    MapDelta set;
    set.emplace("k", MapValue{KelmValue(9), 100, 5});
    batch.diffs.push_back(ContainerDiff{fresh, std::move(set), DiffApplyMode::Import});
    ASSERT_TRUE(state.apply_diff(std::move(batch)).ok());
    state.roll_back_journal(state.take_journal(), Frontiers{});
    EXPECT_FALSE(state.has_container(fresh));
    EXPECT_EQ(*state.get_value(fresh), KelmValue::map(KelmMap{}));
  });
}

ContainerIdx map_idx(std::uint32_t n) { return ContainerIdx::from_parts(ContainerType::map(), n); }

TEST(Compaction, TheLogsKeepTheirBounds) {
  struct Case {
    const char* name;
    std::uint32_t containers;  // distinct containers inserted in order, epoch = index
    std::uint32_t repeats;     // then container 0 inserted again this often, epochs counting up
    bool raise;                // the protection rule (keep the larger) or the eviction log's
    std::size_t size;
    bool first_kept;           // container 1, the oldest but one, still held
  };
  const Case cases[] = {
      {"under the bound", 100, 0, true, 100, true},
      {"the oldest go first", 600, 0, true, EpochLog::kMaxEntries, false},
      {"repeats stay one entry", 1, 3000, false, 1, false},
      {"repeats among many", 512, 3000, true, EpochLog::kMaxEntries, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EpochLog log;
    std::size_t largest_queue = 0;
    auto insert = [&](std::uint32_t n, std::uint64_t epoch) {
      c.raise ? log.raise(map_idx(n), epoch) : log.record(map_idx(n), epoch);
      largest_queue = std::max(largest_queue, log.queue_size());
      EXPECT_LE(log.size(), EpochLog::kMaxEntries);
    };
    for (std::uint32_t n = 0; n < c.containers; ++n) insert(n, n);
    for (std::uint32_t r = 0; r < c.repeats; ++r) insert(0, 10'000 + r);
    EXPECT_EQ(log.size(), c.size);
    EXPECT_LE(largest_queue, EpochLog::kMaxQueue);
    EXPECT_EQ(log.get(map_idx(1)).has_value(), c.first_kept && c.containers > 1);
    EXPECT_EQ(log.get(map_idx(c.containers - 1)), std::optional<std::uint64_t>(c.repeats && c.containers == 1 ? 10'000 + c.repeats - 1 : c.containers - 1));
  }
  // Protection keeps the later end; the eviction log takes the newest epoch.
  EpochLog protection, evictions;
  protection.raise(map_idx(7), 20);
  protection.raise(map_idx(7), 5);
  evictions.record(map_idx(7), 20);
  evictions.record(map_idx(7), 5);
  EXPECT_EQ(protection.get(map_idx(7)), std::optional<std::uint64_t>(20));
  EXPECT_EQ(evictions.get(map_idx(7)), std::optional<std::uint64_t>(5));
}

}  // namespace
}  // namespace kelm::compaction_test
