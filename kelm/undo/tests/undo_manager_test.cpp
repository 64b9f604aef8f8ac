#include <gtest/gtest.h>

#include "kelm/txn/transaction.hpp"
#include "kelm/undo/undo_manager.hpp"

namespace kelm {
namespace {

using namespace std::chrono_literals;

struct Clock {
  std::chrono::steady_clock::time_point now{};
  auto fn() {
    return [this] { return now; };
  }
};

void set(KelmDoc& doc, const std::string& key, KelmValue value, const std::string& origin = {}) {
  auto txn = Transaction::start(doc.core(), origin);
  ASSERT_TRUE(txn.ok());
  ASSERT_TRUE(doc.get_map("settings").insert(&*txn, key, std::move(value)).ok());
  txn->commit();
}

KelmValue get(const KelmDoc& doc, const std::string& key) {
  KelmValue value = doc.get_map("settings").get_value();
  auto it = value.as_map().find(key);
  return it == value.as_map().end() ? KelmValue() : it->second;
}

TEST(UndoManager, TakesBackAndRedoesLocalStepsInOrder) {
  KelmDoc doc(1);
  Clock clock;
  UndoManager undo(doc, {.now = clock.fn()});
  EXPECT_FALSE(undo.can_undo());
  set(doc, "fps", KelmValue(24));
  clock.now += 2s;
  set(doc, "fps", KelmValue(25));
  EXPECT_TRUE(undo.undo().value());
  EXPECT_EQ(get(doc, "fps"), KelmValue(24));
  EXPECT_TRUE(undo.undo().value());
  EXPECT_TRUE(get(doc, "fps").is_null());
  EXPECT_FALSE(undo.undo().value());
  EXPECT_TRUE(undo.redo().value());
  EXPECT_TRUE(undo.redo().value());
  EXPECT_EQ(get(doc, "fps"), KelmValue(25));
  EXPECT_FALSE(undo.can_redo());
  // A new step drops what could be redone.
  EXPECT_TRUE(undo.undo().value());
  set(doc, "venue", KelmValue::string("Globe"));
  EXPECT_FALSE(undo.can_redo());
}

TEST(UndoManager, ExcludedOriginsAndImportsAreNotRecordedAndOtherPeersEditsStay) {
  KelmDoc doc(1), peer(2);
  UndoManager undo(doc, {.exclude_origin_prefixes = {"initial-load:", "exclude-undo:"}});
  set(peer, "venue", KelmValue::string("Globe"));
  ASSERT_TRUE(doc.import(peer.export_updates({}).value()).ok());
  set(doc, "user", KelmValue::string("sm"), "exclude-undo:userSettings:ensureActive");
  EXPECT_FALSE(undo.can_undo());
  set(doc, "fps", KelmValue(24));
  set(doc, "venue", KelmValue::string("Rose"));
  // The peer writes fps after this window did: undo leaves the peer's value alone.
  ASSERT_TRUE(peer.import(doc.export_updates({}).value()).ok());
  set(peer, "fps", KelmValue(30));
  ASSERT_TRUE(doc.import(peer.export_updates(doc.oplog_vv()).value()).ok());
  EXPECT_TRUE(undo.undo().value());
  EXPECT_EQ(get(doc, "venue"), KelmValue::string("Globe"));
  EXPECT_EQ(get(doc, "fps"), KelmValue(30));
  EXPECT_EQ(get(doc, "user"), KelmValue::string("sm"));
}

TEST(UndoManager, StepsMergeWithinTheIntervalAndKeepTheirValuesAndLimit) {
  KelmDoc doc(1);
  Clock clock;
  int pushed = 0;
  std::vector<std::pair<bool, KelmValue>> popped;
  UndoManager undo(doc, {.max_undo_steps = 2,
                         .merge_interval = 1000ms,
                         .on_push = [&](bool) { return KelmValue(++pushed); },
                         .on_pop = [&](bool is_undo, const KelmValue& v) { popped.emplace_back(is_undo, v); },
                         .now = clock.fn()});
  set(doc, "a", KelmValue(1));
  clock.now += 500ms;
  set(doc, "b", KelmValue(2));  // joins the first step
  EXPECT_EQ(undo.top_undo_value(), KelmValue(1));
  clock.now += 2s;
  set(doc, "c", KelmValue(3));
  clock.now += 2s;
  set(doc, "d", KelmValue(4));  // the oldest step falls off
  EXPECT_EQ(undo.top_undo_value(), KelmValue(3));
  EXPECT_TRUE(undo.undo().value());
  EXPECT_TRUE(undo.undo().value());
  EXPECT_FALSE(undo.undo().value());
  EXPECT_EQ(get(doc, "a"), KelmValue(1));
  EXPECT_TRUE(get(doc, "c").is_null());
  EXPECT_EQ(popped, (std::vector<std::pair<bool, KelmValue>>{{true, KelmValue(3)}, {true, KelmValue(2)}}));
  // Redo steps get their values from on_push(false) as undo pushes them.
  EXPECT_TRUE(undo.redo().value());
  EXPECT_EQ(get(doc, "c"), KelmValue(3));
}

TEST(UndoManager, EditsOfMapsInsideListsFromASnapshotAreUndone) {
  KelmDoc source(1);
  ASSERT_TRUE(source.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                      WF_TRY(Handler cue, source.get_list("cues").insert_container(&t, 0, Handler(MapHandler())));
                      MapHandler map = *cue.get_if<MapHandler>();
                      return map.insert(&t, "cueNumber", KelmValue::string("1"));
                    }).ok());
  KelmDoc doc(2);
  UndoManager undo(doc, {});
  ASSERT_TRUE(doc.import(source.export_blob(ExportSnapshot{}).value()).ok());
  KelmValue cues = doc.get_list("cues").get_value();
  ASSERT_EQ(cues.as_list().size(), 1u);
  MapHandler cue = *handler_for(doc.core(), cues.as_list()[0].as_container()).get_if<MapHandler>();
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return cue.insert(&t, "cueNumber", KelmValue::string("1A")); }).ok());
  EXPECT_TRUE(undo.undo().value());
  EXPECT_EQ(cue.get_value().as_map().at("cueNumber"), KelmValue::string("1"));
}

}  // namespace
}  // namespace kelm
