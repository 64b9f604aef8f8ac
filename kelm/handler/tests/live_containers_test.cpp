// The containers alive at the state's version, the set kept for it, and the refusal of a
// container whose parent disagrees with the container holding it.
#include <gtest/gtest.h>

#include <mutex>

#include "kelm/doc_state/document_state.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {
namespace {

struct LiveFixture : ::testing::Test {
  DocCoreRef doc = DocCore::create(6);
  MapHandler show = *handler_for(doc, ContainerID::root("show", ContainerType::map())).get_if<MapHandler>();
  CounterHandler count = *handler_for(doc, ContainerID::root("n", ContainerType::counter())).get_if<CounterHandler>();
  std::optional<ListHandler> cues;
  std::optional<MapHandler> kept, gone;
  void SetUp() override {
    // show.cues (list) holding one cue map; a second cue is removed again.
    ASSERT_TRUE(with_transaction(doc, [&](Transaction& t) -> base::Result<void, KelmError> {
                  WF_TRY(Handler list, show.insert_container(&t, "cues", Handler(ListHandler())));
                  cues = *list.get_if<ListHandler>();
                  WF_TRY(Handler first, cues->insert_container(&t, 0, Handler(MapHandler())));
                  WF_TRY(Handler second, cues->insert_container(&t, 1, Handler(MapHandler())));
                  kept = *first.get_if<MapHandler>();
                  gone = *second.get_if<MapHandler>();
                  WF_TRY_VOID(cues->delete_range(&t, 1, 1));
                  return count.increment(&t, 1);
                }).ok());
  }
  // A document holding every container of doc only as its record, as a snapshot load leaves it;
  // the indexes there of the containers that are alive in doc.
  std::unordered_set<ContainerIdx> load_records(const DocCoreRef& loaded) {
    std::unordered_set<ContainerIdx> alive;
    std::scoped_lock lock(doc->state_lock(), loaded->state_lock());
    DocumentState& from = doc->doc_state_locked();
    auto from_live = from.live_containers();
    EXPECT_TRUE(from_live.ok());
    for (ContainerIdx idx : from.container_indexes()) {
      const ContainerIdx there = loaded->arena().register_container(*doc->arena().idx_to_id(idx));
      EXPECT_TRUE(loaded->doc_state_locked().set_record(there, from.record_bytes(idx)).ok());
      if (from_live.ok() && (*from_live)->count(idx)) alive.insert(there);
    }
    return alive;
  }
  base::Result<LiveSet, KelmError> live() {
    std::lock_guard lock(doc->state_lock());
    return doc->doc_state_locked().live_containers();
  }
};

TEST_F(LiveFixture, TheSetHoldsWhatTheRootsReachAndIsKeptForTheVersion) {
  auto set = live();
  ASSERT_TRUE(set.ok());
  EXPECT_EQ(**set, (std::unordered_set<ContainerIdx>{*show.idx(), *count.idx(), *cues->idx(), *kept->idx()}));
  auto again = live();
  EXPECT_EQ(again->get(), set->get());
  // Inside a transaction it is computed afresh every time and not kept.
  auto t_held = Transaction::start(doc);
  Transaction& t = *t_held;
  auto in_txn = live();
  EXPECT_NE(in_txn->get(), set->get());
  EXPECT_EQ(**in_txn, **set);
  EXPECT_NE(live()->get(), in_txn->get());
  t.commit();
}

// As a snapshot load leaves them: every container only as its record. The walk reads maps and
// lists from their records and skips texts and counters, so no state is decoded.
TEST_F(LiveFixture, RecordsNeverDecodedAreWalkedWithoutDecodingThem) {
  ASSERT_TRUE(with_transaction(doc, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY(Handler notes, kept->insert_container(&t, "notes", Handler(TextHandler())));
                TextHandler text = *notes.get_if<TextHandler>();
                return text.insert(&t, 0, "stand by");
              }).ok());
  DocCoreRef loaded = DocCore::create(7);
  const std::unordered_set<ContainerIdx> expected = load_records(loaded);
  ASSERT_EQ(expected.size(), 5u);  // show, n, cues, the kept cue and its notes
  std::lock_guard lock(loaded->state_lock());
  DocumentState& state = loaded->doc_state_locked();
  auto set = state.live_containers();
  ASSERT_TRUE(set.ok()) << set.error().to_string();
  EXPECT_EQ(**set, expected);
  for (ContainerIdx idx : state.container_indexes()) EXPECT_NE(state.undecoded_record(idx), nullptr);
}

// States decoded for reading keep their records beside them and their kept deep values through
// the walk: it reads them as they stand, a tree and its node's metadata included.
TEST_F(LiveFixture, TheWalkLeavesDecodedStatesAndKeptDeepValuesAsTheyWere) {
  TreeHandler outline = *handler_for(doc, ContainerID::root("outline", ContainerType::tree())).get_if<TreeHandler>();
  ASSERT_TRUE(with_transaction(doc, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY(TreeID act, outline.create(&t, TreeParentId::root(), 0));
                WF_TRY(MapHandler meta, outline.get_meta(act));
                WF_TRY_VOID(meta.insert(&t, "title", KelmValue::string("Act one")));
                return kept->insert(&t, "label", KelmValue::string("LX 1"));
              }).ok());
  DocCoreRef loaded = DocCore::create(7);
  const std::unordered_set<ContainerIdx> expected = load_records(loaded);
  ASSERT_EQ(expected.size(), 6u);  // show, n, cues, the kept cue, outline and its node's metadata
  std::lock_guard lock(loaded->state_lock());
  DocumentState& state = loaded->doc_state_locked();
  for (ContainerIdx idx : expected) ASSERT_TRUE(state.state_for_read(idx).ok());
  for (ContainerIdx root : loaded->arena().root_containers()) ASSERT_TRUE(state.get_deep_value(root).ok());
  const std::size_t kept_deep = state.deep_value_cache()->size();
  ASSERT_GT(kept_deep, 0u);
  auto set = state.live_containers();
  ASSERT_TRUE(set.ok()) << set.error().to_string();
  EXPECT_EQ(**set, expected);
  for (ContainerIdx idx : expected) {
    EXPECT_TRUE(state.is_decoded(idx) && state.is_flushed(idx)) << to_string(*loaded->arena().idx_to_id(idx));
  }
  EXPECT_EQ(state.deep_value_cache()->size(), kept_deep);
}

TEST_F(LiveFixture, AChildWhoseParentIsAnotherContainerIsRefused) {
  doc->arena().set_parent(*kept->idx(), *show.idx());
  auto refused = live();
  ASSERT_FALSE(refused.ok());
  const std::string text = refused.error().to_string();
  EXPECT_NE(text.find("expects parent Some(" + debug_string(cues->attached().id) + "), but its registered parent is Some(" +
                      debug_string(show.attached().id) + ")"),
            std::string::npos)
      << text;
}

// A record read from a snapshot names its parent: one that is not the container holding it, or
// none at all, is refused before the arena is asked.
TEST_F(LiveFixture, ARecordThatEncodesAnotherParentIsRefused) {
  std::optional<MapHandler> meta;
  ASSERT_TRUE(with_transaction(doc, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY(Handler m, show.insert_container(&t, "meta", Handler(MapHandler())));
                meta = *m.get_if<MapHandler>();
                // Both hold something, so that both are stored.
                WF_TRY_VOID(meta->insert(&t, "fps", KelmValue(24)));
                return kept->insert(&t, "label", KelmValue::string("LX 1"));
              }).ok());
  struct Case {
    const char* name;
    ContainerIdx source;  // whose record the kept cue's slot holds
    std::string encoded;
  };
  const Case cases[] = {
      {"the record of show.meta, written under show", *meta->idx(), "Some(" + debug_string(show.attached().id) + ")"},
      {"the record of the root show, written with no parent", *show.idx(), "None"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocCoreRef loaded = DocCore::create(7);
    {
      std::scoped_lock lock(doc->state_lock(), loaded->state_lock());
      DocumentState& from = doc->doc_state_locked();
      for (ContainerIdx idx : from.container_indexes()) {
        const ContainerIdx there = loaded->arena().register_container(*doc->arena().idx_to_id(idx));
        const ContainerIdx source = idx == *kept->idx() ? c.source : idx;
        ASSERT_TRUE(loaded->doc_state_locked().set_record(there, from.record_bytes(source)).ok());
      }
    }
    std::lock_guard lock(loaded->state_lock());
    auto refused = loaded->doc_state_locked().live_containers();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().to_string(),
              KelmError::decode_error("container " + debug_string(kept->attached().id) + " expects parent Some(" +
                                      debug_string(cues->attached().id) + "), but its snapshot state encodes parent " +
                                      c.encoded)
                  .to_string());
  }
}

}  // namespace
}  // namespace kelm
