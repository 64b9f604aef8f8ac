#include "kelm/diff_calc/document_diff.hpp"

#include <gtest/gtest.h>

#include "diff_peers.hpp"
#include "kelm/json/value_json.hpp"
#include "kelm/state_frame/container_frame.hpp"

namespace kelm {
namespace {

using test::DiffPeer;

base::Result<void, KelmError> edit(DiffPeer& p, const std::function<base::Result<void, KelmError>(Transaction&)>& f) {
  return with_transaction(p.doc, f);
}

TEST(DocumentDiff, ConcurrentEditsMergeThroughTheDiff) {
  DiffPeer a(1), b(2);
  ASSERT_TRUE(edit(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(a.text.insert(&t, 0, "cue list"));
                WF_TRY_VOID(a.meta.insert(&t, "act", KelmValue(1)));
                WF_TRY_VOID(a.cues.insert(&t, 0, KelmValue::string("LX 1")));
                return a.count.increment(&t, 2);
              }).ok());
  ASSERT_TRUE(b.take_from(a).ok());
  EXPECT_EQ(b.deep_value(), a.deep_value());
  // Concurrent: a appends and sets the key, b deletes a word and sets the key later.
  ASSERT_TRUE(edit(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(a.text.insert(&t, 8, "!"));
                WF_TRY_VOID(a.cues.insert(&t, 1, KelmValue::string("SQ 2")));
                return a.meta.insert(&t, "act", KelmValue(2));
              }).ok());
  ASSERT_TRUE(edit(b, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(b.text.delete_range(&t, 0, 4));
                WF_TRY_VOID(b.cues.delete_range(&t, 0, 1));
                WF_TRY_VOID(b.count.increment(&t, -0.5));
                WF_TRY_VOID(b.meta.insert(&t, "act", KelmValue(3)));
                return b.meta.insert(&t, "scene", KelmValue::string("2"));
              }).ok());
  ASSERT_TRUE(a.take_from(b).ok());
  ASSERT_TRUE(b.take_from(a).ok());
  EXPECT_EQ(a.deep_value(), b.deep_value());
  EXPECT_EQ(a.text.to_string(), "list!");
  EXPECT_EQ(a.cues.get_value(), KelmValue::list({KelmValue::string("SQ 2")}));
  EXPECT_EQ(a.count.value(), 1.5);
  // b's write of "act" came after it saw a's first one: larger Lamport time.
  EXPECT_EQ(a.meta.get_value().as_map().at("act").as_i64(), 3);
}

// Two peers share [0, 1, 2, 3] and edit it concurrently at equal Lamport times: the larger peer's
// move or value wins; a move and a value change of one element both take effect.
TEST(DocumentDiff, ConcurrentMovesAndSetsOfOneElementMergeByTheLargerOp) {
  using Edit = std::function<base::Result<void, KelmError>(MovableListHandler&, Transaction&)>;
  struct Case {
    const char* what;
    Edit on_a, on_b;
    const char* merged;
  };
  const Case cases[] = {
      {"two moves", [](MovableListHandler& l, Transaction& t) { return l.mov(&t, 0, 3); },
       [](MovableListHandler& l, Transaction& t) { return l.mov(&t, 0, 1); }, "[1,0,2,3]"},
      {"two sets", [](MovableListHandler& l, Transaction& t) { return l.set(&t, 1, KelmValue(10)); },
       [](MovableListHandler& l, Transaction& t) { return l.set(&t, 1, KelmValue(20)); }, "[0,20,2,3]"},
      {"a move and a set", [](MovableListHandler& l, Transaction& t) { return l.mov(&t, 3, 0); },
       [](MovableListHandler& l, Transaction& t) { return l.set(&t, 3, KelmValue(30)); }, "[30,0,1,2]"},
      {"moves of two elements", [](MovableListHandler& l, Transaction& t) { return l.mov(&t, 0, 2); },
       [](MovableListHandler& l, Transaction& t) { return l.mov(&t, 3, 0); }, "[3,1,2,0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiffPeer a(1), b(2);
    ASSERT_TRUE(edit(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                  for (int v = 0; v < 4; ++v) WF_TRY_VOID(a.order.insert(&t, static_cast<std::uint64_t>(v), KelmValue(v)));
                  return {};
                }).ok());
    ASSERT_TRUE(b.take_from(a).ok());
    ASSERT_TRUE(edit(a, [&](Transaction& t) { return c.on_a(a.order, t); }).ok());
    ASSERT_TRUE(edit(b, [&](Transaction& t) { return c.on_b(b.order, t); }).ok());
    ASSERT_TRUE(a.take_from(b).ok());
    ASSERT_TRUE(b.take_from(a).ok());
    EXPECT_EQ(to_json_text(a.order.get_value()), c.merged);
    EXPECT_EQ(to_json_text(b.order.get_value()), c.merged);
    EXPECT_EQ(a.order.len(), 4u);
  }
}

// A cue (a map holding a text) is deleted from the list; going back to before the deletion
// brings it into view again, and the event reports what it holds, level by level, although
// neither the map nor the text changed.
TEST(DocumentDiff, AContainerBroughtBackIsReportedWithItsWholeContent) {
  DiffPeer a(1);
  std::optional<TextHandler> notes_text;
  ASSERT_TRUE(edit(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY(Handler cue, a.cues.insert_container(&t, 0, Handler(MapHandler())));
                MapHandler cue_map = *cue.get_if<MapHandler>();
                WF_TRY(Handler notes, cue_map.insert_container(&t, "notes", Handler(TextHandler())));
                TextHandler text = *notes.get_if<TextHandler>();
                notes_text = text;
                return text.insert(&t, 0, "hello");
              }).ok());
  auto version = [&] {
    std::lock_guard lock(a.doc->state_lock());
    return std::make_pair(a.doc->oplog_locked().vv(), a.doc->oplog_locked().frontiers());
  };
  auto [with_cue, with_cue_f] = version();
  // The text changes before the cue goes: going back takes that change back too.
  ASSERT_TRUE(edit(a, [&](Transaction& t) { return notes_text->insert(&t, 5, "!"); }).ok());
  ASSERT_TRUE(edit(a, [&](Transaction& t) { return a.cues.delete_range(&t, 0, 1); }).ok());
  auto [without, without_f] = version();
  auto state = test::state_at(a, without, without_f);
  ASSERT_TRUE(state.ok());
  state->set_recording(true);
  std::lock_guard lock(a.doc->state_lock());
  auto back = calc_document_diff(a.doc->oplog_locked(), without, without_f, with_cue, with_cue_f);
  ASSERT_TRUE(back.ok());
  ASSERT_TRUE(state->apply_diff(std::move(*back)).ok());
  std::vector<DocEvent> events = state->take_events();
  ASSERT_EQ(events.size(), 1u);
  std::vector<std::string> reported;
  for (const ContainerDiffEvent& d : events[0].diffs) {
    std::string line = std::to_string(d.path.size()) + " ";
    if (const auto* list = std::get_if<ListDelta>(&d.diff)) line += "list " + std::to_string(list->items().size());
    if (const auto* map = std::get_if<ResolvedMapDelta>(&d.diff)) line += "map " + map->begin()->first;
    if (const auto* text = std::get_if<TextDelta>(&d.diff)) line += "text " + std::string(text->items()[0].value.bytes());
    // What came back into view is marked whole; only a container of the whole-content set
    // (none here) carries its own change beside its content.
    if (d.whole) line += " whole";
    if (d.own_change && !d.own_change->diff) line += " no own change";
    if (d.own_change && d.own_change->diff) {
      for (const auto& item : std::get<TextDelta>(*d.own_change->diff).items()) {
        line += item.is_retain() ? " retain " + std::to_string(item.len) : " delete " + std::to_string(item.del);
      }
    }
    reported.push_back(line);
  }
  EXPECT_EQ(reported,
            (std::vector<std::string>{"1 list 1", "2 map notes whole", "3 text hello whole"}));
}

// A change from outside deletes past the end of a text: the diff back to before it would show
// content that no op inserted, and is refused as a decode error instead of stopping.
TEST(DocumentDiff, AHistoryShowingContentNoOpInsertedIsRefused) {
  DiffPeer a(1);
  ASSERT_TRUE(edit(a, [&](Transaction& t) { return a.text.insert(&t, 0, "ab"); }).ok());
  std::lock_guard lock(a.doc->state_lock());
  OpLog& log = a.doc->oplog_locked();
  VersionVector before = log.vv();
  Frontiers before_f = log.frontiers();
  Change hostile;
  hostile.id = ID{2, 0};
  hostile.lamport = 2;
  hostile.deps = before_f;
  hostile.ops.push_back(
      Op{0, a.text.attached().idx, ListDelete{CompactDeleteSpan{ID{1, 0}, 5, 1}}});
  ASSERT_TRUE(log.import_changes({hostile}).ok());
  auto back = calc_document_diff(log, log.vv(), log.frontiers(), before, before_f);
  ASSERT_FALSE(back.ok());
  EXPECT_EQ(back.error().kind(), KelmErrorKind::DecodeError);
}

TEST(DocumentDiff, DiffsBetweenTwoVersionsGoBothWays) {
  DiffPeer a(1);
  ASSERT_TRUE(edit(a, [&](Transaction& t) { return a.text.insert(&t, 0, "abc"); }).ok());
  VersionVector v1;
  Frontiers f1;
  {
    std::lock_guard lock(a.doc->state_lock());
    v1 = a.doc->oplog_locked().vv();
    f1 = a.doc->oplog_locked().frontiers();
  }
  ASSERT_TRUE(edit(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(a.text.delete_range(&t, 1, 1));
                WF_TRY_VOID(a.text.insert(&t, 2, "XY"));
                return a.meta.insert(&t, "k", KelmValue(true));
              }).ok());
  std::lock_guard lock(a.doc->state_lock());
  const OpLog& log = a.doc->oplog_locked();
  auto back = calc_document_diff(log, log.vv(), log.frontiers(), v1, f1);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  // The text diff puts "b" back and takes "XY" out; the map drops the key.
  ASSERT_EQ(back->diffs.size(), 2u);
  DocumentState& state = a.doc->doc_state_locked();
  ASSERT_TRUE(state.apply_diff(std::move(*back)).ok());
  EXPECT_EQ(*state.get_value(*a.text.idx()), KelmValue::string("abc"));
  EXPECT_EQ(*state.get_value(*a.meta.idx()), KelmValue::map(KelmMap{}));
  EXPECT_EQ(state.frontiers(), f1);
  auto forward = calc_document_diff(log, v1, f1, log.vv(), log.frontiers());
  ASSERT_TRUE(forward.ok());
  ASSERT_TRUE(state.apply_diff(std::move(*forward)).ok());
  EXPECT_EQ(*state.get_value(*a.text.idx()), KelmValue::string("acXY"));
}

// b types before c's "c" without having seen a's first "a", which both versions hold: the diff
// from b's version to c's must place b's "b" among what b saw, not before all shared text.
TEST(DocumentDiff, AChangeMadeBesideTheSharedPartIsPlacedAmongWhatItsAuthorSaw) {
  DiffPeer a(1), b(2), c(3);
  auto type = [&](DiffPeer& p, const char* s) {
    ASSERT_TRUE(edit(p, [&](Transaction& t) { return p.text.insert(&t, 0, s); }).ok());
  };
  type(c, "c");
  type(a, "a");
  ASSERT_TRUE(b.take_from(c).ok());
  type(b, "b");
  ASSERT_TRUE(b.take_from(a).ok());
  type(a, "a");
  ASSERT_TRUE(c.take_from(a).ok());
  ASSERT_EQ(b.text.to_string(), "abc");
  ASSERT_EQ(c.text.to_string(), "aac");
  test::Version from = test::version_of(b), to = test::version_of(c);
  ASSERT_TRUE(a.take_from(b).ok());
  ASSERT_TRUE(a.take_from(c).ok());
  auto state = test::state_at(a, from.vv, from.f);
  ASSERT_TRUE(state.ok());
  std::lock_guard lock(a.doc->state_lock());
  const OpLog& log = a.doc->oplog_locked();
  auto forward = calc_document_diff(log, from.vv, from.f, to.vv, to.f);
  ASSERT_TRUE(forward.ok()) << forward.error().to_string();
  ASSERT_TRUE(state->apply_diff(std::move(*forward)).ok());
  EXPECT_EQ(*state->get_value(*a.text.idx()), KelmValue::string("aac"));
  auto back = calc_document_diff(log, to.vv, to.f, from.vv, from.f);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  ASSERT_TRUE(state->apply_diff(std::move(*back)).ok());
  EXPECT_EQ(*state->get_value(*a.text.idx()), KelmValue::string("abc"));
}

TEST(DocumentDiff, AFailedBatchIsUndoneByTheJournal) {
  DiffPeer a(1);
  ASSERT_TRUE(edit(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(a.text.insert(&t, 0, "abc"));
                WF_TRY_VOID(a.count.increment(&t, 1));
                return a.meta.insert(&t, "k", KelmValue(1));
              }).ok());
  std::lock_guard lock(a.doc->state_lock());
  DocumentState& state = a.doc->doc_state_locked();
  state.set_recording(true);
  DocumentDiff good;
  good.new_version = state.frontiers();
  good.diffs.push_back(ContainerDiff{*a.count.idx(), CounterDiff{4}, DiffApplyMode::Import});
  ASSERT_TRUE(state.apply_diff(std::move(good)).ok());  // an earlier, successful import
  Frontiers before = state.frontiers();
  state.start_journal();
  DocumentDiff batch;
  batch.new_version = Frontiers::from_id(ID{5, 0});
  MapDelta set;
  set.emplace("k", MapValue{KelmValue(9), 100, 5});
  batch.diffs.push_back(ContainerDiff{*a.meta.idx(), std::move(set), DiffApplyMode::Import});
  batch.diffs.push_back(ContainerDiff{*a.count.idx(), CounterDiff{10}, DiffApplyMode::Import});
  ASSERT_TRUE(state.apply_diff(std::move(batch)).ok());
  EXPECT_EQ(*state.get_value(*a.count.idx()), KelmValue(15.0));
  state.roll_back_journal(state.take_journal(), before);
  EXPECT_EQ(*state.get_value(*a.count.idx()), KelmValue(5.0));
  EXPECT_EQ(*state.get_value(*a.meta.idx()), KelmValue::map(KelmMap{{"k", KelmValue(1)}}));
  EXPECT_EQ(state.frontiers(), before);
  // The earlier import's event stays; the rolled-back one is gone.
  std::vector<DocEvent> events = state.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<CounterDiff>(events[0].diffs[0].diff).delta, 4);
}

TEST(DocumentDiff, StoredRecordsThatDoNotDecodeAreRefusedWhereTheyAreNeeded) {
  DiffPeer a(1);
  std::lock_guard lock(a.doc->state_lock());
  DocumentState& state = a.doc->doc_state_locked();
  EXPECT_FALSE(state.set_record(*a.meta.idx(), Bytes{0xff, 0xff}).ok());
  // A counter record whose body is not 8 bytes: the header reads, the body does not.
  Bytes record = encode_container_state(ContainerType::counter(), 1, std::nullopt, [](Bytes& out) {
    out.push_back(1);
  });
  ASSERT_TRUE(state.set_record(*a.count.idx(), record).ok());
  auto value = state.get_value(*a.count.idx());
  ASSERT_FALSE(value.ok());
  EXPECT_EQ(value.error().kind(), KelmErrorKind::DecodeError);
  EXPECT_FALSE(state.get_root_deep_value().ok());
}

}  // namespace
}  // namespace kelm
