/*
 * Drives undo managers through real documents and checks what undo and redo leave in them. Small
 * helpers make one commit each, under an optional origin, and sync carries one document's commits
 * to another, so a test reads as a series of commits, imports and undo calls. Where timing
 * matters, the manager gets a clock that the test moves by hand, which decides what may merge into
 * one step. The tests go from map values through lists, nested containers and movable lists to the
 * steps, copies and bytes a manager holds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>

#include "kelm/json/value_json.hpp"
#include "kelm/txn/transaction.hpp"
#include "kelm/undo/undo_manager.hpp"

namespace kelm::undo_manager_test {
namespace {

using namespace std::chrono_literals;

// Time stands still until a test moves now. The function from fn points back at this object, so a
// Clock must stay where it is and outlive the manager that calls it.
struct Clock {
  std::chrono::steady_clock::time_point now{};
  auto fn() {
    return [this] { return now; };
  }
};

// Makes one commit of one key. A failed ASSERT leaves only this helper; the calling test runs on.
void set(KelmDoc& doc, const std::string& key, KelmValue value, const std::string& origin = {}) {
  auto txn = Transaction::start(doc.core(), origin);
  ASSERT_TRUE(txn.ok());
  ASSERT_TRUE(doc.get_map("settings").insert(&*txn, key, std::move(value)).ok());
  txn->commit();
}

// An absent key and a key that holds null both come back as null, so is_null() after an undo does
// not tell which it was.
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
  // With no step left, undo returns false; it is not an error.
  EXPECT_FALSE(undo.undo().value());
  EXPECT_TRUE(undo.redo().value());
  // Redo runs in the opposite order to undo: the first call sets 24 again, the second 25.
  EXPECT_TRUE(undo.redo().value());
  EXPECT_EQ(get(doc, "fps"), KelmValue(25));
  EXPECT_FALSE(undo.can_redo());
  // A new step drops what could be redone.
  EXPECT_TRUE(undo.undo().value());
  set(doc, "venue", KelmValue::string("Globe"));
  EXPECT_FALSE(undo.can_redo());
}

// With auto-commit a transaction is open when the manager arrives; the first edit after it is
// a step like any other.
TEST(UndoManager, TheFirstAutoCommittedEditAfterTheManagerArrivesIsAStep) {
  KelmDoc doc(1);
  doc.start_auto_commit();
  MapHandler settings = doc.get_map("settings");
  UndoManager undo(doc, {});
  // Without a transaction the edit goes into the document's pending one, and the commit below
  // makes it a step.
  ASSERT_TRUE(settings.insert(nullptr, "fps", KelmValue(24)).ok());
  doc.commit();
  ASSERT_TRUE(undo.can_undo());
  EXPECT_TRUE(undo.undo().value());
  EXPECT_TRUE(get(doc, "fps").is_null());
  EXPECT_TRUE(undo.redo().value());
  EXPECT_EQ(get(doc, "fps"), KelmValue(24));
}

TEST(UndoManager, ExcludedOriginsAndImportsAreNotRecordedAndOtherPeersEditsStay) {
  KelmDoc doc(1), peer(2);
  UndoManager undo(doc, {.exclude_origin_prefixes = {"initial-load:", "exclude-undo:"}});
  set(peer, "venue", KelmValue::string("Globe"));
  // The import makes no step, yet the manager must learn Globe from it: that is the value the undo
  // below puts back.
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
  // on_push numbers the steps as they are pushed. a gets 1, b joins it without a call, c gets 2
  // and d gets 3; a call for b would have shifted the later numbers.
  UndoManager undo(doc, {.max_undo_steps = 2,
                         .merge_interval = 1000ms,
                         .on_push = [&](bool) { return KelmValue(++pushed); },
                         .on_pop = [&](bool is_undo, const KelmValue& v) { popped.emplace_back(is_undo, v); },
                         .now = clock.fn()});
  set(doc, "a", KelmValue(1));
  // 500 ms is under the interval of 1,000, so b merges; the waits of 2 s below are over it.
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
  // With room for two steps, the push for d dropped the step of a and b, so a keeps its 1.
  EXPECT_FALSE(undo.undo().value());
  EXPECT_EQ(get(doc, "a"), KelmValue(1));
  EXPECT_TRUE(get(doc, "c").is_null());
  EXPECT_EQ(popped, (std::vector<std::pair<bool, KelmValue>>{{true, KelmValue(3)}, {true, KelmValue(2)}}));
  // Redo steps get their values from on_push(false) as undo pushes them.
  EXPECT_TRUE(undo.redo().value());
  // c was undone last, so it is redone first.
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
  // The manager is there before the snapshot, so the old cueNumber reaches it only through this
  // import, and undo needs it to put 1 back.
  ASSERT_TRUE(doc.import(source.export_blob(ExportSnapshot{}).value()).ok());
  KelmValue cues = doc.get_list("cues").get_value();
  ASSERT_EQ(cues.as_list().size(), 1u);
  // The list's value holds the map as a container id, which handler_for turns into a handler that
  // can edit it.
  MapHandler cue = *handler_for(doc.core(), cues.as_list()[0].as_container()).get_if<MapHandler>();
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return cue.insert(&t, "cueNumber", KelmValue::string("1A")); }).ok());
  EXPECT_TRUE(undo.undo().value());
  EXPECT_EQ(cue.get_value().as_map().at("cueNumber"), KelmValue::string("1"));
}


// Cues as the show keeps them: a list of strings here, of child maps where content matters.
void edit_cues(KelmDoc& doc, const std::function<base::Result<void, KelmError>(Transaction&, ListHandler&)>& fn,
               const std::string& origin = {}) {
  // All that fn does goes into one transaction and so into one commit.
  auto txn = Transaction::start(doc.core(), origin);
  ASSERT_TRUE(txn.ok());
  ListHandler cues = doc.get_list("cues");
  ASSERT_TRUE(fn(*txn, cues).ok());
  txn->commit();
}

void insert_cue(KelmDoc& doc, std::uint64_t pos, const std::string& id, const std::string& origin = {}) {
  edit_cues(doc, [&](Transaction& t, ListHandler& cues) { return cues.insert(&t, pos, KelmValue::string(id)); }, origin);
}

void delete_cue(KelmDoc& doc, std::uint64_t pos) {
  edit_cues(doc, [&](Transaction& t, ListHandler& cues) { return cues.delete_range(&t, pos, 1); });
}

// Moves the cue at `from` to stand at `to`, as the windows do: one delete and one insert.
void move_cue(KelmDoc& doc, std::uint64_t from, std::uint64_t to) {
  // Read before the delete takes it away. The target counts positions in the list without the cue:
  // in a,b,c a move from 0 to 2 leaves b,c and then puts a at 2, giving b,c,a.
  KelmValue cue = doc.get_list("cues").get_value().as_list()[from];
  edit_cues(doc, [&](Transaction& t, ListHandler& cues) -> base::Result<void, KelmError> {
    WF_TRY_VOID(cues.delete_range(&t, from, 1));
    return cues.insert(&t, to, cue);
  });
}

// Joins the cues with commas, a string as it is and a map by its id entry. An empty list gives an
// empty text.
std::string cue_ids(const KelmDoc& doc) {
  std::string out;
  const KelmValue cues = doc.get_list("cues").get_deep_value();
  for (const auto& v : cues.as_list()) {
    if (!out.empty()) out += ",";
    out += v.is_string() ? v.as_string() : v.as_map().at("id").as_string();
  }
  return out;
}

// Works one way only: what the target's version lacks is exported and imported there. Two calls,
// one each way, bring both documents level.
void sync(KelmDoc& from, KelmDoc& to) { ASSERT_TRUE(to.import(from.export_updates(to.oplog_vv()).value()).ok()); }

struct Windows {
  KelmDoc mine{1}, theirs{2};
  Clock clock;
  // Declared after mine and the clock, which its initializer uses; members are destroyed in
  // reverse order, so it also goes before them.
  UndoManager undo{mine, {.exclude_origin_prefixes = {"exclude-undo:"}, .now = clock.fn()}};
  Windows() {
    // Each cue goes in at the front, so the list reads a,b,c. The cues reach mine by import and
    // leave nothing there to undo.
    for (const char* id : {"c", "b", "a"}) insert_cue(theirs, 0, id);
    sync(theirs, mine);
  }
  void later() { clock.now += std::chrono::seconds(2); }
};

TEST(UndoManager, AddedDeletedAndMovedCuesAreTakenBackAndRedone) {
  struct Case {
    const char* what;
    std::function<void(KelmDoc&)> step;
    const char* after;
  };
  const Case cases[] = {
      {"an added cue", [](KelmDoc& d) { insert_cue(d, 1, "x"); }, "a,x,b,c"},
      {"a deleted cue", [](KelmDoc& d) { delete_cue(d, 1); }, "a,c"},
      {"a moved cue", [](KelmDoc& d) { move_cue(d, 0, 2); }, "b,c,a"},
  };
  for (const auto& c : cases) {
    Windows w;
    c.step(w.mine);
    ASSERT_EQ(cue_ids(w.mine), c.after) << c.what;
    EXPECT_TRUE(w.undo.undo().value()) << c.what;
    EXPECT_EQ(cue_ids(w.mine), "a,b,c") << c.what;
    EXPECT_TRUE(w.undo.redo().value()) << c.what;
    EXPECT_EQ(cue_ids(w.mine), c.after) << c.what;
    // The redo must have left an undo step again, so the same change can be taken back a second
    // time.
    EXPECT_TRUE(w.undo.undo().value()) << c.what;
    // The other window gets the same list back.
    sync(w.mine, w.theirs);
    EXPECT_EQ(cue_ids(w.theirs), "a,b,c") << c.what;
  }
}

TEST(UndoManager, ListUndoIsCarriedPastOtherWindowsEditsMadeSince) {
  struct Case {
    const char* what;
    std::function<void(KelmDoc&)> mine, theirs;
    const char* after_undo;
  };
  const Case cases[] = {
      {"my added cue goes, theirs before it stays", [](KelmDoc& d) { insert_cue(d, 1, "x"); },
       [](KelmDoc& d) { insert_cue(d, 0, "p"); }, "p,a,b,c"},
      {"my deleted cue comes back after its neighbour", [](KelmDoc& d) { delete_cue(d, 2); },
       [](KelmDoc& d) { insert_cue(d, 0, "p"); insert_cue(d, 0, "q"); }, "q,p,a,b,c"},
      {"my moved cue goes back though theirs moved too", [](KelmDoc& d) { move_cue(d, 0, 2); },
       [](KelmDoc& d) { move_cue(d, 2, 0); }, "a,c,b"},
      {"a cue they deleted meanwhile is not deleted again", [](KelmDoc& d) { insert_cue(d, 3, "x"); },
       [](KelmDoc& d) { delete_cue(d, 0); }, "b,c"},
  };
  for (const auto& c : cases) {
    Windows w;
    c.mine(w.mine);
    c.theirs(w.theirs);
    // Both windows hold both edits before the undo, so the step has to act at shifted positions.
    // My x went in at 1, but behind their p it stands at 2; my deleted c came from 2 and goes back
    // at 4, behind q, p, a and b.
    sync(w.theirs, w.mine);
    sync(w.mine, w.theirs);
    // In the third case the two moves together leave c,b,a. Undo takes the moved a from the end
    // and puts it back at 0, ahead of the c they put there, which gives a,c,b.
    EXPECT_TRUE(w.undo.undo().value()) << c.what;
    EXPECT_EQ(cue_ids(w.mine), c.after_undo) << c.what;
    sync(w.mine, w.theirs);
    EXPECT_EQ(cue_ids(w.theirs), c.after_undo) << c.what;
  }
}

TEST(UndoManager, EditsOfOthersUnderSeveralStepsAndExcludedCommitsAreCarriedDown) {
  Windows w;
  insert_cue(w.mine, 3, "x");  // a,b,c,x
  // Keeps the insert above and the delete below in separate steps.
  w.later();
  delete_cue(w.mine, 0);  // b,c,x
  insert_cue(w.theirs, 0, "p");
  sync(w.theirs, w.mine);  // p,b,c,x
  insert_cue(w.mine, 1, "q", "exclude-undo:warnings");  // p,q,b,c,x: not mine to take back
  // The deleted cue comes back where it stood, ahead of what others put at that place since.
  EXPECT_TRUE(w.undo.undo().value());
  EXPECT_EQ(cue_ids(w.mine), "a,p,q,b,c,x");
  // x went in at 3 and now stands at 5: this lower step was carried past p and q too, though
  // neither is a step here.
  EXPECT_TRUE(w.undo.undo().value());
  EXPECT_EQ(cue_ids(w.mine), "a,p,q,b,c");
  EXPECT_FALSE(w.undo.undo().value());
  // Redo steps are carried past the edits made after the undo in the same way.
  sync(w.mine, w.theirs);
  // Changes the list between undo and redo: x now belongs at 6, no longer at 5.
  insert_cue(w.theirs, 1, "r");
  sync(w.theirs, w.mine);  // a,r,p,q,b,c
  EXPECT_TRUE(w.undo.redo().value());
  EXPECT_EQ(cue_ids(w.mine), "a,r,p,q,b,c,x");
  // The delete of a is redone last, as it was undone first.
  EXPECT_TRUE(w.undo.redo().value());
  EXPECT_EQ(cue_ids(w.mine), "r,p,q,b,c,x");
}

TEST(UndoManager, ADeletedCueMapComesBackWithItsContent) {
  KelmDoc doc(1);
  UndoManager undo(doc, {.exclude_origin_prefixes = {"exclude-undo:"}});
  edit_cues(doc, [&](Transaction& t, ListHandler& cues) -> base::Result<void, KelmError> {
    // The handlers made here belong to no document yet, so their inserts take no transaction.
    // pages is filled before it goes into cue, and cue before it goes into the list, which puts
    // the whole tree in with one commit.
    MapHandler cue;
    WF_TRY_VOID(cue.insert(nullptr, "id", KelmValue::string("q1")));
    ListHandler pages;
    WF_TRY_VOID(pages.insert(nullptr, 0, KelmValue(3)));
    WF_TRY(Handler child, cue.insert_container(nullptr, "pages", Handler(pages)));
    WF_TRY(Handler inserted, cues.insert_container(&t, 0, Handler(cue)));
    (void)child;
    (void)inserted;
    return {};
  }, "exclude-undo:load");
  const std::string before = to_json_text(doc.get_list("cues").get_deep_value());
  ASSERT_EQ(before, R"([{"id":"q1","pages":[3]}])");
  delete_cue(doc, 0);
  EXPECT_TRUE(undo.undo().value());
  EXPECT_EQ(to_json_text(doc.get_list("cues").get_deep_value()), before);
  // The JSON text would look the same for a plain map value; this shows that a container was made
  // again.
  EXPECT_TRUE(doc.get_list("cues").get_value().as_list()[0].is_container());
  EXPECT_TRUE(undo.redo().value());
  EXPECT_EQ(cue_ids(doc), "");
  // What the redo deleted is the container made by the first undo, not the one the step began
  // with, and its content must come back all the same.
  EXPECT_TRUE(undo.undo().value());
  EXPECT_EQ(to_json_text(doc.get_list("cues").get_deep_value()), before);
}

// A cue's destination map, replaced by null in one step (a migration that clears it), comes
// back with its content on undo, and goes again on redo.
TEST(UndoManager, AMapReplacedByNullComesBackWithItsContent) {
  KelmDoc doc(1);
  UndoManager undo(doc, {.exclude_origin_prefixes = {"exclude-undo:"}});
  edit_cues(doc, [&](Transaction& t, ListHandler& cues) -> base::Result<void, KelmError> {
    MapHandler cue;
    WF_TRY_VOID(cue.insert(nullptr, "id", KelmValue::string("q1")));
    MapHandler destination;
    MapHandler point;
    WF_TRY_VOID(point.insert(nullptr, "x", KelmValue(3)));
    WF_TRY(Handler p, destination.insert_container(nullptr, "pagePosition", Handler(point)));
    WF_TRY(Handler d, cue.insert_container(nullptr, "cueDestination", Handler(destination)));
    WF_TRY(Handler inserted, cues.insert_container(&t, 0, Handler(cue)));
    (void)p, (void)d, (void)inserted;
    return {};
  }, "exclude-undo:load");
  const std::string before = to_json_text(doc.get_list("cues").get_deep_value());
  // Keys come out in alphabetical order here, cueDestination ahead of id although id was set
  // first.
  ASSERT_EQ(before, R"([{"cueDestination":{"pagePosition":{"x":3}},"id":"q1"}])");
  MapHandler cue = *handler_for(doc.core(), doc.get_list("cues").get_value().as_list()[0].as_container()).get_if<MapHandler>();
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return cue.insert(&t, "cueDestination", KelmValue()); }).ok());
  // The key stays and holds null, and the redo below must bring back that null rather than drop
  // the key.
  ASSERT_EQ(to_json_text(doc.get_list("cues").get_deep_value()), R"([{"cueDestination":null,"id":"q1"}])");
  EXPECT_TRUE(undo.undo().value());
  EXPECT_EQ(to_json_text(doc.get_list("cues").get_deep_value()), before);
  EXPECT_TRUE(undo.redo().value());
  EXPECT_EQ(to_json_text(doc.get_list("cues").get_deep_value()), R"([{"cueDestination":null,"id":"q1"}])");
  EXPECT_TRUE(undo.undo().value());
  EXPECT_EQ(to_json_text(doc.get_list("cues").get_deep_value()), before);
}

// A cue map with a list of pages below it, put at `pos` by a commit nobody takes back.
void insert_cue_map(KelmDoc& doc, std::uint64_t pos, const std::string& id, const std::string& origin) {
  edit_cues(doc, [&](Transaction& t, ListHandler& cues) -> base::Result<void, KelmError> {
    // Each cue made here is two containers, the map and its pages list; the counts of followed
    // containers in the tests below build on that.
    MapHandler cue;
    WF_TRY_VOID(cue.insert(nullptr, "id", KelmValue::string(id)));
    ListHandler pages;
    WF_TRY_VOID(pages.insert(nullptr, 0, KelmValue(1)));
    WF_TRY(Handler child, cue.insert_container(nullptr, "pages", Handler(pages)));
    WF_TRY(Handler inserted, cues.insert_container(&t, pos, Handler(cue)));
    (void)child;
    (void)inserted;
    return {};
  }, origin);
}

TEST(UndoManager, CopiesOfRemovedContainersLiveAsLongAsTheStepsThatPutThemBack) {
  using Held = UndoManager::Held;
  KelmDoc doc(1);
  Clock clock;
  UndoManager undo(doc, {.max_undo_steps = 2, .exclude_origin_prefixes = {"exclude-undo:"}, .now = clock.fn()});
  // Each cue goes in at the front, so the list is q1,q2,q3, and the excluded origin leaves no
  // step. The first number in Held counts followed containers, here 1 list + 3 cues of 2 = 7; the
  // second counts the copies that steps keep.
  for (const char* id : {"q3", "q2", "q1"}) insert_cue_map(doc, 0, id, "exclude-undo:load");
  // The cue list, and each cue with its pages.
  ASSERT_EQ(undo.held(), (Held{7, 0}));
  // Takes q1 away with its two containers: 7 - 2 = 5 are still followed, and one copy is held.
  delete_cue(doc, 0);
  // The step holds the deleted cue's copy; the manager no longer follows the cue or its pages.
  EXPECT_EQ(undo.held(), (Held{5, 1}));
  clock.now += 2s;
  delete_cue(doc, 0);
  clock.now += 2s;
  // A third step against a limit of two: the step and copy of q1 go, those of q2 and q3 stay, and
  // only the list is still followed.
  delete_cue(doc, 0);
  // The oldest step went past the limit, and its copy with it.
  EXPECT_EQ(undo.held(), (Held{1, 2}));
  // Brings q3 back, so 1 + 2 = 3 containers are followed, and uses up its copy; that of q2
  // remains.
  EXPECT_TRUE(undo.undo().value());
  // The cue is back as a new container; the redo step that deletes it again needs no copy.
  EXPECT_EQ(undo.held(), (Held{3, 1}));
  EXPECT_EQ(cue_ids(doc), "q3");
  // Deletes q3 again, so the undo step this pushes needs a copy of it again.
  EXPECT_TRUE(undo.redo().value());
  EXPECT_EQ(undo.held(), (Held{1, 2}));
  EXPECT_TRUE(undo.undo().value());
  EXPECT_TRUE(undo.undo().value());
  // q1 cannot come back, as its step was dropped. Now 1 + 2 * 2 = 5 containers are followed and no
  // copy is left.
  EXPECT_EQ(cue_ids(doc), "q2,q3");
  EXPECT_EQ(undo.held(), (Held{5, 0}));
  // A new step drops the redo steps.
  clock.now += 2s;
  // Position 1 is q3, and the one copy counted after this is its own; the dropped redo steps held
  // none.
  delete_cue(doc, 1);
  EXPECT_EQ(undo.held(), (Held{3, 1}));
}

TEST(UndoManager, ContainersRemovedByOthersAreNoLongerFollowed) {
  KelmDoc mine(1), theirs(2);
  UndoManager undo(mine, {});
  const std::size_t start = undo.held().followed_containers;
  for (int round = 0; round < 20; ++round) {
    insert_cue_map(theirs, 0, "q" + std::to_string(round), "");
    // Synced after the insert as well as after the delete, so that mine sees each cue come and go.
    // If they stayed followed, 20 rounds would add 40 containers.
    sync(theirs, mine);
    delete_cue(theirs, 0);
    sync(theirs, mine);
  }
  EXPECT_EQ(cue_ids(mine), "");
  EXPECT_EQ(undo.held().followed_containers, start + 1);  // the cue list
}

// The manager follows the document from each event's diffs alone: a cue deleted after many
// edits of its own and of the list around it (local, imported, excluded, undone) comes back with
// the content it had.
TEST(UndoManager, ADeletedCueComesBackAsTheEventsLeftItAfterManyEdits) {
  // Each seed gives its own mix of 40 rounds of random edits, undos and syncs. The manager can
  // restore the deleted cue only from what it kept up to date through all of them, so an event it
  // followed wrongly shows as a difference in the JSON text.
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    // A number from 0 to n - 1. For an n of 0 it gives 0, since n - 1 would wrap to the largest
    // value.
    const auto pick = [&](std::uint64_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random); };
    Windows w;
    // m0 reaches mine by import and m1 is made under an excluded origin, so no undo takes either
    // away, and the loop deletes string cues only. The list is therefore never empty, and the
    // element picked in each round exists.
    insert_cue_map(w.theirs, 0, "m0", "");
    insert_cue_map(w.mine, 0, "m1", "exclude-undo:load");
    sync(w.theirs, w.mine);
    sync(w.mine, w.theirs);
    for (int n = 0; n < 40; ++n) {
      KelmDoc& doc = pick(2) ? w.mine : w.theirs;
      const std::string origin = pick(3) == 0 ? "exclude-undo:edit" : "";
      const KelmValue cues = doc.get_list("cues").get_value();
      const std::uint64_t len = cues.as_list().size();
      const std::uint64_t at = pick(len);
      const KelmValue& some = cues.as_list()[at];
      switch (pick(5)) {
        case 0: insert_cue(doc, pick(len + 1), "s" + std::to_string(n), origin); break;
        case 1:
          if (!some.is_container()) edit_cues(doc, [&](Transaction& t, ListHandler& l) { return l.delete_range(&t, at, 1); }, origin);
          break;
        case 2:
        case 3:
          if (some.is_container()) {
            const MapHandler cue = *handler_for(doc.core(), some.as_container()).get_if<MapHandler>();
            const KelmValue pages_id = cue.get_value().as_map().at("pages");
            ListHandler pages = *handler_for(doc.core(), pages_id.as_container()).get_if<ListHandler>();
            // One commit changes two containers, the pages list and the cue map, so a step has to
            // cover both.
            auto txn = Transaction::start(doc.core(), origin);
            ASSERT_TRUE(txn.ok());
            const std::uint64_t count = pages.len();
            // An empty pages list can only be added to; otherwise a coin decides between delete
            // and insert.
            if (count > 0 && pick(2)) ASSERT_TRUE(pages.delete_range(&*txn, pick(count), 1).ok());
            else ASSERT_TRUE(pages.insert(&*txn, pick(count + 1), KelmValue(n)).ok());
            MapHandler writable = cue;
            ASSERT_TRUE(writable.insert(&*txn, "note" + std::to_string(pick(3)), KelmValue(n)).ok());
            txn->commit();
          }
          break;
        case 4:
          // Checks only that undo gives no error: false is a proper answer when later edits by
          // others left nothing of the step to take back.
          if (&doc == &w.mine && w.undo.can_undo()) ASSERT_TRUE(w.undo.undo().ok());
          break;
      }
      // About one round in three syncs both ways; in between, the windows edit lists that have
      // drifted apart, and one import may bring several commits.
      if (pick(3) == 0) {
        sync(w.theirs, w.mine);
        sync(w.mine, w.theirs);
      }
      w.later();
    }
    // Brings in their last edits before the text to compare is taken.
    sync(w.theirs, w.mine);
    const KelmValue cues = w.mine.get_list("cues").get_deep_value();
    std::uint64_t cue = 0;
    while (!cues.as_list()[cue].is_map()) ++cue;
    const std::string before = to_json_text(cues);
    delete_cue(w.mine, cue);
    EXPECT_TRUE(w.undo.undo().value()) << "seed " << seed;
    EXPECT_EQ(to_json_text(w.mine.get_list("cues").get_deep_value()), before) << "seed " << seed;
  }
}

// A closed step takes in no later commit, however soon it comes, and the step after it merges
// within the interval again; closing with no step, or twice, changes nothing.
TEST(UndoManager, ACommitAfterCloseStepBeginsAStepOfItsOwn) {
  KelmDoc doc(1);
  Clock clock;
  UndoManager undo(doc, {.merge_interval = 1000ms, .now = clock.fn()});
  // There is nothing to close yet: the commit of a must still begin a step that b can join.
  undo.close_step();
  set(doc, "a", KelmValue(1));
  clock.now += 100ms;
  set(doc, "b", KelmValue(2));  // joins the first step
  undo.close_step();
  undo.close_step();
  clock.now += 100ms;
  set(doc, "c", KelmValue(3));  // a step of its own
  clock.now += 100ms;
  set(doc, "d", KelmValue(4));  // joins it
  // Four commits within 300 ms make two steps, a with b and c with d; without the close they would
  // all have merged.
  EXPECT_EQ(undo.undo_count(), 2u);
  EXPECT_TRUE(undo.undo().value());
  EXPECT_TRUE(get(doc, "c").is_null());
  EXPECT_TRUE(get(doc, "d").is_null());
  EXPECT_EQ(get(doc, "b"), KelmValue(2));
  EXPECT_TRUE(undo.undo().value());
  EXPECT_TRUE(get(doc, "a").is_null());
  EXPECT_FALSE(undo.can_undo());
}

TEST(UndoManager, StepsMergedWithinTheIntervalTakeBackTheirListEditsTogether) {
  Windows w;
  // A second manager on the same document, with steps of its own and an interval of one second;
  // the one in w records beside it and is not asked here.
  UndoManager merging(w.mine, {.merge_interval = std::chrono::milliseconds(1000), .now = w.clock.fn()});
  insert_cue(w.mine, 0, "x");
  w.clock.now += std::chrono::milliseconds(300);
  // Joined with the insert at 0, this comes to one insert at 3: the x put in first and taken out
  // again cancels out. The undo then only has to delete at 3.
  move_cue(w.mine, 0, 3);  // a,b,c,x
  EXPECT_TRUE(merging.undo().value());
  EXPECT_EQ(cue_ids(w.mine), "a,b,c");
  EXPECT_FALSE(merging.can_undo());
  // Once the other window has edited the list, a commit within the interval is a step of its own.
  w.later();
  insert_cue(w.mine, 3, "x");  // a,b,c,x
  insert_cue(w.theirs, 0, "p");
  sync(w.theirs, w.mine);  // p,a,b,c,x
  w.clock.now += std::chrono::milliseconds(300);
  // Only 300 ms after x, but the import of p came between, so the first undo below takes back y
  // alone.
  insert_cue(w.mine, 2, "y");  // p,a,y,b,c,x
  EXPECT_TRUE(merging.undo().value());
  EXPECT_EQ(cue_ids(w.mine), "p,a,b,c,x");
  // x went in at 3 and is found at 4, behind p.
  EXPECT_TRUE(merging.undo().value());
  EXPECT_EQ(cue_ids(w.mine), "p,a,b,c");
}

TEST(UndoManager, AMoveInAMovableListIsTakenBack) {
  KelmDoc doc(1);
  UndoManager undo(doc, {.exclude_origin_prefixes = {"exclude-undo:"}});
  const auto edit = [&](const std::string& origin, auto fn) {
    auto txn = Transaction::start(doc.core(), origin);
    ASSERT_TRUE(txn.ok());
    MovableListHandler order = doc.get_movable_list("order");
    ASSERT_TRUE(fn(*txn, order).ok());
    txn->commit();
  };
  const auto order = [&] { return to_json_text(doc.get_movable_list("order").get_value()); };
  edit("exclude-undo:load", [](Transaction& t, MovableListHandler& l) -> base::Result<void, KelmError> {
    for (const char* id : {"a", "b", "c"}) WF_TRY_VOID(l.push(&t, KelmValue::string(id)));
    return {};
  });
  // The target index counts in the finished list: a goes from 0 to 2 and stands last.
  edit("", [](Transaction& t, MovableListHandler& l) { return l.mov(&t, 0, 2); });
  ASSERT_EQ(order(), R"(["b","c","a"])");
  EXPECT_TRUE(undo.undo().value());
  EXPECT_EQ(order(), R"(["a","b","c"])");
  EXPECT_TRUE(undo.redo().value());
  EXPECT_EQ(order(), R"(["b","c","a"])");
}

// Two windows sharing a movable list a,b,c that neither may take back.
struct MovableWindows {
  KelmDoc mine{1}, theirs{2};
  UndoManager undo{mine, {.exclude_origin_prefixes = {"exclude-undo:"}}};
  MovableWindows() {
    edit(theirs, "exclude-undo:load", [](Transaction& t, MovableListHandler& l) -> base::Result<void, KelmError> {
      for (const char* id : {"a", "b", "c"}) WF_TRY_VOID(l.push(&t, KelmValue::string(id)));
      return {};
    });
    sync(theirs, mine);
  }
  static void edit(KelmDoc& doc, const std::string& origin,
                   const std::function<base::Result<void, KelmError>(Transaction&, MovableListHandler&)>& fn) {
    auto txn = Transaction::start(doc.core(), origin);
    ASSERT_TRUE(txn.ok());
    MovableListHandler order = doc.get_movable_list("order");
    ASSERT_TRUE(fn(*txn, order).ok());
    txn->commit();
  }
  // Gives the element at pos a new value, and it stays the same element. The origin is empty, so
  // in mine this is a step.
  static void set_at(KelmDoc& doc, std::uint64_t pos, const char* value) {
    edit(doc, "", [&](Transaction& t, MovableListHandler& l) { return l.set(&t, pos, KelmValue::string(value)); });
  }
  static std::string order(const KelmDoc& doc) { return to_json_text(doc.get_movable_list("order").get_value()); }
};

TEST(UndoManager, UndoingAMovableListMoveMovesTheSameElementSoTheirSetSurvives) {
  struct Case {
    const char* what;
    bool they_saw_the_undo;  // else their set is made at the same time as the undo
  };
  // Their set either arrives before the undo runs or is made without knowing of it. Both ways A
  // must end up in front.
  for (const Case& c : {Case{"set before the undo", true}, Case{"set while undoing", false}}) {
    MovableWindows w;
    MovableWindows::edit(w.mine, "", [](Transaction& t, MovableListHandler& l) { return l.mov(&t, 0, 2); });
    sync(w.mine, w.theirs);  // b,c,a in both
    if (c.they_saw_the_undo) {
      MovableWindows::set_at(w.theirs, 2, "A");
      sync(w.theirs, w.mine);
      EXPECT_TRUE(w.undo.undo().value()) << c.what;
    } else {
      EXPECT_TRUE(w.undo.undo().value()) << c.what;
      // They have not received the undo, so for them the moved element is still at 2.
      MovableWindows::set_at(w.theirs, 2, "A");
      sync(w.theirs, w.mine);
    }
    sync(w.mine, w.theirs);
    // Had the undo deleted the element and inserted a new a, their value would sit on the deleted
    // one and be lost.
    EXPECT_EQ(MovableWindows::order(w.mine), R"(["A","b","c"])") << c.what;
    EXPECT_EQ(MovableWindows::order(w.theirs), R"(["A","b","c"])") << c.what;
    EXPECT_TRUE(w.undo.redo().value()) << c.what;
    // The redo moves the element with the value it has now, so A goes to the end.
    EXPECT_EQ(MovableWindows::order(w.mine), R"(["b","c","A"])") << c.what;
  }
}

TEST(UndoManager, AMovedElementTheyRemovedMeanwhileStaysRemovedAndTheRestGoesBack) {
  MovableWindows w;
  // One commit, so one step holds both the move of a and the removal of b.
  MovableWindows::edit(w.mine, "", [](Transaction& t, MovableListHandler& l) -> base::Result<void, KelmError> {
    WF_TRY_VOID(l.mov(&t, 0, 2));        // b,c,a
    return l.delete_range(&t, 0, 1);     // c,a
  });
  sync(w.mine, w.theirs);
  // Position 1 of c,a is the moved a.
  MovableWindows::edit(w.theirs, "", [](Transaction& t, MovableListHandler& l) { return l.delete_range(&t, 1, 1); });
  sync(w.theirs, w.mine);  // c
  EXPECT_TRUE(w.undo.undo().value());
  // b was removed by the step and is put back ahead of c. a was only moved by it, so undo has no
  // element left to move and does not make a new one.
  EXPECT_EQ(MovableWindows::order(w.mine), R"(["b","c"])");
}

TEST(UndoManager, AMovableListSetIsTakenBackUnlessSetAgainSince) {
  MovableWindows w;
  MovableWindows::set_at(w.mine, 1, "B");
  EXPECT_TRUE(w.undo.undo().value());
  EXPECT_EQ(MovableWindows::order(w.mine), R"(["a","b","c"])");
  EXPECT_TRUE(w.undo.redo().value());
  EXPECT_EQ(MovableWindows::order(w.mine), R"(["a","B","c"])");
  sync(w.mine, w.theirs);
  // Set after they received B, so it replaces B in both documents. The step may put b back only
  // where its own B still stands.
  MovableWindows::set_at(w.theirs, 1, "their B");
  sync(w.theirs, w.mine);
  // Their value stays, and nothing of the step is left to take back.
  EXPECT_FALSE(w.undo.undo().value());
  EXPECT_EQ(MovableWindows::order(w.mine), R"(["a","their B","c"])");
}

// Steps that each hold a long value fill a small memory limit: the manager stays under it by
// dropping its oldest steps, so what can still be undone is the newest run of them.
TEST(UndoManagerMemory, AFullManagerDropsItsOldestStepsFirst) {
  KelmDoc doc(1);
  Clock clock;
  // Both managers follow the same commits and keep up to 1,000 steps, more than the 60 made here,
  // so what bounded lacks was dropped for memory.
  UndoManager unbounded(doc, {.max_undo_steps = 1000, .now = clock.fn()});
  UndoManager bounded(doc, {.max_undo_steps = 1000, .max_memory_bytes = 20'000, .now = clock.fn()});
  const std::string filler(1'000, 'x');
  for (int i = 0; i < 60; ++i) {
    clock.now += 2s;
    set(doc, "note", KelmValue::string(filler + std::to_string(i)));
    // Checked after each commit, so the limit has to hold all along and not only at the end.
    EXPECT_LE(bounded.memory(), 20'000u) << i;
  }
  EXPECT_EQ(unbounded.undo_count(), 60u);  // the maximum is no limit
  // Sixty texts of just over 1,000 characters each come to more than 60,000.
  EXPECT_GT(unbounded.memory(), 60'000u);
  const std::size_t kept = bounded.undo_count();
  ASSERT_GT(kept, 2u);
  ASSERT_LT(kept, 30u);
  EXPECT_EQ(doc.undo_manager_memory(), unbounded.memory() + bounded.memory());
  // The newest steps are the ones kept: undoing all of them reaches the value of step 59 - kept.
  for (std::size_t i = 0; i < kept; ++i) ASSERT_TRUE(bounded.undo().value());
  EXPECT_FALSE(bounded.can_undo());
  // Each undo goes back one commit from 59: with 10 steps kept, the note would end at 49.
  EXPECT_EQ(get(doc, "note"), KelmValue::string(filler + std::to_string(59 - kept)));
}

// Trimming takes the undo steps (oldest first) before any redo step, and the document's trim
// reaches every manager that follows it.
TEST(UndoManagerMemory, TrimmingEmptiesTheUndoStackBeforeTheRedoStack) {
  constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* name;
    int undone;            // of five steps
    bool just_under;       // the limit: one byte under the estimate, else 0 (or none)
    std::uint64_t limit_if_not;
    std::size_t undo_left, redo_left;
  };
  const Case cases[] = {
      {"no limit keeps everything", 2, false, kNoLimit, 3, 2},
      {"a limit of 0 empties both stacks", 2, false, 0, 0, 0},
      {"one byte too many drops the oldest undo step", 2, true, 0, 2, 2},
      {"with no undo step left, the oldest redo step goes", 5, true, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KelmDoc doc(1);
    Clock clock;
    UndoManager undo(doc, {.now = clock.fn()});
    // Five steps; undoing two of them leaves 3 to undo and 2 to redo.
    for (int i = 0; i < 5; ++i) {
      clock.now += 2s;
      set(doc, "fps", KelmValue(24 + i));
    }
    for (int i = 0; i < c.undone; ++i) ASSERT_TRUE(undo.undo().value());
    const std::uint64_t before = undo.memory();
    // One byte under the estimate is enough to force out one step, and no second one may go with
    // it.
    undo.set_max_memory_bytes(c.just_under ? before - 1 : c.limit_if_not);
    // The bytes freed are compared below with the whole drop since before, so the trimming has to
    // happen in this call and not when the limit is set.
    const std::uint64_t freed = doc.trim_all_undo_managers();
    // With two steps undone the one dropped is an undo step, which leaves 2 and 2. With all five
    // undone there is none to drop, so a redo step goes and 4 stay.
    EXPECT_EQ(undo.undo_count(), c.undo_left);
    EXPECT_EQ(undo.redo_count(), c.redo_left);
    EXPECT_EQ(freed, before - undo.memory());
    EXPECT_LE(undo.memory(), c.just_under ? before - 1 : c.limit_if_not);
  }
}

}  // namespace
}  // namespace kelm::undo_manager_test
