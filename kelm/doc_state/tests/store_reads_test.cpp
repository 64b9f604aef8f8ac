// The container store's reads that leave it as it is, its load bookkeeping, emptiness and the
// containers it keeps history apart for, over a store read from records the way a snapshot's
// state section is read.
#include <gtest/gtest.h>

#include "kelm/container_state/container_record.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/state_frame/container_frame.hpp"

namespace kelm {
// Named: the test programs are built from units that join several test files.
namespace store_reads_test {
namespace {

// Builds a five-container document, four containers from encoded records and one counter made in
// place, and checks that queries about it answer from the records alone. Each test using the
// fixture starts from its own arena and store; set encodes a state with its depth and parent, and
// expect_still_encoded then shows whether a query decoded a record or cached a value. A test that
// goes on to decode or reset does so after that check, since either step changes what the check
// looks at. The emptiness test builds its own stores because it has to begin with nothing held.
const ContainerID kShow = ContainerID::root("show", ContainerType::map());
const ContainerID kCues = ContainerID::normal(ID{1, 0}, ContainerType::list());
const ContainerID kOrder = ContainerID::normal(ID{1, 1}, ContainerType::movable_list());
const ContainerID kStage = ContainerID::root("stage", ContainerType::tree());
const TreeID kAct{6, 0};
const ContainerID kActMeta = ContainerID::normal(kAct.id(), ContainerType::map());
const ContainerID kStandbys = ContainerID::root("standbys", ContainerType::counter());

// show {title, cues} > cues [4, order] > order [true]; stage with one node; standbys made here.
struct StoreFixture : ::testing::Test {
  SharedArena arena;
  DocumentState state{arena, 7};
  ContainerIdx show, cues, order, stage, standbys;

  // Registration order matters: it fixes the arena indexes, and the test of visit_container_ids
  // expects the ids back in this order.
  void SetUp() override {
    show = arena.register_container(kShow);
    cues = arena.register_container(kCues);
    order = arena.register_container(kOrder);
    stage = arena.register_container(kStage);
    standbys = arena.register_container(kStandbys);

    MapState map;
    map.apply_local_set("title", KelmValue::string("Hamlet"), IdLp{1, 0});
    map.apply_local_set("cues", KelmValue::container(kCues), IdLp{1, 1});
    ListState list;
    list.insert(0, KelmValue(std::int64_t{4}), IdFull{1, 2, 2});
    list.insert(1, KelmValue::container(kOrder), IdFull{1, 3, 3});
    MovableListState moving;
    moving.apply_local_insert(0, {KelmValue(true)}, IdFull{1, 4, 4});
    TreeState tree(6);
    // The node's metadata map is given no record, so kActMeta becomes a child that the tree names
    // but the store does not hold.
    ASSERT_TRUE(tree.move_node(kAct, TreeParentId::root(), IdFull{6, 0, 0}, FractionalIndex::from_bytes({0x80}), true).ok());
    set(show, std::move(map), 1, std::nullopt);
    set(cues, std::move(list), 2, kShow);
    set(order, std::move(moving), 3, kCues);
    set(stage, std::move(tree), 1, std::nullopt);
    // Marked once the records are in: from here the store reports load level 0, where a new one
    // reports 2.
    state.note_state_section_read();
    // The counter is created through state_mut and so is a live state with no record behind it,
    // which is why expect_still_encoded leaves it out.
    std::get<CounterState>(*state.state_mut(standbys).value()).value = 2;
  }
  // Depth counts a root as 1, so show, cues and order are given 1, 2 and 3. Depth and parent go
  // into the record only and are never linked in the arena here. A failed assertion returns from
  // this helper alone, and SetUp carries on.
  void set(ContainerIdx idx, ContainerState s, std::uint64_t depth, std::optional<ContainerID> parent) {
    ASSERT_TRUE(state.set_record(idx, encode_container_record(s, idx.container_type(), depth, parent)).ok());
  }
  // Nothing of the encoded containers was decoded or cached.
  void expect_still_encoded() {
    // A record pointer that is not null means the container is still held in encoded form; the two
    // zero totals below rule out a value kept beside it.
    for (ContainerIdx idx : {show, cues, order, stage}) EXPECT_NE(state.undecoded_record(idx), nullptr) << debug_string(idx);
    EXPECT_EQ(state.value_cache().queue_size(), 0u);
    EXPECT_EQ(state.value_cache().cached_bytes(), 0u);
  }
};

TEST_F(StoreFixture, PeeksReadParentsValuesAndChildrenWithoutDecoding) {
  struct Row {
    ContainerIdx idx;
    std::optional<ContainerID> parent;
    std::vector<ContainerID> children;
  };
  // Children are the containers that the content names: order holds only a boolean and has none,
  // while stage answers with its node's metadata map even though the store does not hold that map.
  const std::vector<Row> rows = {{show, std::nullopt, {kCues}},
                                 {cues, kShow, {kOrder}},
                                 {order, kCues, {}},
                                 {stage, std::nullopt, {kActMeta}},
                                 {standbys, std::nullopt, {}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(debug_string(r.idx));
    auto parent = state.peek_parent(r.idx);
    ASSERT_TRUE(parent.ok() && parent->has_value());
    // Three layers are unwrapped: the error result, an optional that is empty when the store does
    // not hold the container, and the parent itself, which is empty for a root.
    EXPECT_EQ(**parent, r.parent);
    auto with_value = state.peek_value_and_parent(r.idx);
    ASSERT_TRUE(with_value.ok() && with_value->has_value());
    EXPECT_EQ((*with_value)->parent, r.parent);
    EXPECT_EQ((*with_value)->value, state.peek_value(r.idx)->value());
    auto with_children = state.peek_parent_and_children(r.idx);
    ASSERT_TRUE(with_children.ok() && with_children->has_value());
    EXPECT_EQ((*with_children)->parent, r.parent);
    EXPECT_EQ((*with_children)->children, r.children);
  }
  // This has to come before the state_mut below, which decodes cues and would make the check fail.
  expect_still_encoded();
  // Still five: naming kActMeta as a child of stage did not make a container for it.
  EXPECT_EQ(state.container_indexes().size(), rows.size());

  // A decoded state answers the same in place.
  ASSERT_TRUE(state.state_mut(cues).ok());
  EXPECT_EQ(state.peek_parent(cues)->value(), kShow);
  EXPECT_EQ(state.peek_parent_and_children(cues)->value().children, std::vector<ContainerID>{kOrder});

  // A container the store does not hold is none to every peek and is not made.
  const ContainerIdx notes = arena.register_container(ContainerID::root("notes", ContainerType::text()));
  // Being registered in the arena is not enough to be held. The answer is an empty optional and
  // not an error, so callers can tell an absent container from a broken record.
  EXPECT_FALSE(state.peek_parent(notes)->has_value());
  EXPECT_FALSE(state.peek_value_and_parent(notes)->has_value());
  EXPECT_FALSE(state.peek_parent_and_children(notes)->has_value());
  EXPECT_FALSE(state.has_container(notes));
}

TEST_F(StoreFixture, ContainsIdAndVisitAnswerForHeldContainersOnly) {
  const ContainerID notes = ContainerID::root("notes", ContainerType::text());
  arena.register_container(notes);
  struct Row {
    ContainerID id;
    bool held;
  };
  // notes is registered in the arena and kActMeta is named by the node in stage, yet neither has a
  // record or a state in the store, so neither counts as held.
  const std::vector<Row> rows = {{kShow, true},  {kOrder, true}, {kStandbys, true},
                                 {notes, false}, {kActMeta, false}};
  for (const Row& r : rows) EXPECT_EQ(state.contains_id(r.id), r.held) << to_string(r.id);
  // By arena index: the order the fixture registered them in.
  EXPECT_EQ(state.visit_container_ids(), (std::vector<ContainerID>{kShow, kCues, kOrder, kStage, kStandbys}));
}

// The fixture sets no parent in the arena, so the links must come from the store's records: order
// names cues and cues names show, a chain of three, hence depth 3.
TEST_F(StoreFixture, TheArenaLearnsParentsFromRecordsItNeverDecoded) {
  // Nothing linked order below cues but its record.
  EXPECT_EQ(arena.get_depth(order), 3u);
  EXPECT_EQ(arena.parent_of(order), cues);
  EXPECT_EQ(arena.parent_of(cues), show);
  expect_still_encoded();
  // A reset store's records are gone, and so are the answers they gave.
  state.reset_state();
  // A new id that is not a root and that no record or link was given for; with the records gone,
  // its parent has to be reported as unknown.
  const ContainerIdx later = arena.register_container(ContainerID::normal(ID{1, 9}, ContainerType::map()));
  EXPECT_EQ(arena.get_parent(later), ParentLookup::unknown());
}

// Covers failures at two moments: set_record turns away bytes whose header does not read, but it
// accepts a sound header over a broken body, and that error appears only when a read needs the
// body.
TEST_F(StoreFixture, RecordsThatDoNotDecodeAreRefusedOrReportedAndStayAsTheyWere) {
  const ContainerIdx notes = arena.register_container(ContainerID::root("notes", ContainerType::text()));
  for (const Bytes& header : {Bytes{}, Bytes{5, 1, 2}}) {
    auto refused = state.set_record(notes, header);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().to_string(), "Decode error: (Decode container state failed)");
    EXPECT_FALSE(state.has_container(notes));
    EXPECT_FALSE(state.contains_id(ContainerID::root("notes", ContainerType::text())));
  }
  // A sound header over a body that does not read: the header's parent still answers, what
  // needs the body is its decode error, and the record stays.
  Bytes broken;
  // Kind, depth and parent are the same as in the fixture's record for cues, so the parent
  // expected below is unchanged and only the body differs.
  write_container_frame_header(broken, ContainerType::list(), 2, kShow);
  broken.insert(broken.end(), {0xFF, 0xFF, 0xFF});
  ASSERT_TRUE(state.set_record(cues, broken).ok());
  EXPECT_EQ(state.peek_parent(cues)->value(), kShow);
  auto value = state.peek_value_and_parent(cues);
  ASSERT_FALSE(value.ok());
  EXPECT_EQ(value.error().kind(), KelmErrorKind::DecodeError);
  auto children = state.peek_parent_and_children(cues);
  ASSERT_FALSE(children.ok());
  EXPECT_EQ(children.error().kind(), KelmErrorKind::DecodeError);
  EXPECT_EQ(*state.undecoded_record(cues), broken);
}

TEST_F(StoreFixture, LoadAllRaisesTheLevelAndRunsAgainAfterAnEviction) {
  EXPECT_EQ(DocumentState(SharedArena(), 1).load_level(), 2);
  EXPECT_EQ(state.load_level(), 0);
  state.register_table_roots();
  EXPECT_EQ(state.load_level(), 1);
  state.load_all();
  EXPECT_EQ(state.load_level(), 2);
  // The same call that raised the level from 0 to 1 must not lower it from 2.
  state.register_table_roots();
  EXPECT_EQ(state.load_level(), 2);

  // Read before the rows evict anything, as the reference for what show must still give after each
  // reload.
  const KelmValue shown = *state.get_value(show);
  struct Row {
    const char* name;
    std::function<void()> evict;
  };
  // Each row first reads something so that there is a cached value or decoded state to give back.
  const std::vector<Row> rows = {
      {"a cached value", [&] { ASSERT_TRUE(state.get_value(show).ok()); state.evict_cached_values(0, 0); }},
      {"a decoded state", [&] {
         ASSERT_TRUE(state.state_for_read(cues).ok());
         state.compact(0, {}, CompactionMode::Plain);
         ASSERT_FALSE(state.is_decoded(cues));
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share one store, so this relies on the load_all that ended the previous row having
    // cleared the flag.
    EXPECT_FALSE(state.evicted_since_load_all());
    r.evict();
    EXPECT_TRUE(state.evicted_since_load_all());
    state.load_all();
    EXPECT_FALSE(state.evicted_since_load_all());
    EXPECT_EQ(state.load_level(), 2);
    // Every container is still held and reads as before.
    EXPECT_EQ(state.container_indexes().size(), 5u);
    EXPECT_EQ(*state.get_value(show), shown);
  }
}

TEST(StoreEmptiness, OnlyAStoreOfEmptyContainersWithNoRecordReadIsEmpty) {
  const ContainerID lines = ContainerID::root("lines", ContainerType::list());
  struct Row {
    const char* name;
    std::function<void(DocumentState&)> fill;
    bool empty;
  };
  // Emptiness is not only a matter of content: a counter nobody changed and a record holding an
  // empty map both make the store count as filled.
  const std::vector<Row> rows = {
      {"new", [](DocumentState&) {}, true},
      {"an empty root made", [&](DocumentState& s) { s.ensure_container(lines); }, true},
      {"a counter", [](DocumentState& s) { s.ensure_container(kStandbys); }, false},
      {"a record read", [](DocumentState& s) {
         ContainerIdx idx = s.arena().register_container(kShow);
         ASSERT_TRUE(s.set_record(idx, encode_container_record(MapState{}, ContainerType::map(), 1, std::nullopt)).ok());
       }, false},
      {"a list given back to its record", [&](DocumentState& s) {
         ContainerIdx idx = s.ensure_container(lines);
         // The one element must still be noticed after compact has turned the list back into a
         // record, when there is no decoded list to ask for its length.
         std::get<ListState>(*s.state_mut(idx).value()).insert(0, KelmValue(1), IdFull{7, 0, 0});
         s.compact(0, {}, CompactionMode::Plain);
         ASSERT_FALSE(s.is_decoded(idx));
         // Long enough that telling emptiness by the record's length would call it empty.
         ASSERT_GT(s.record_bytes(idx).size(), 10u);
       }, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DocumentState s(SharedArena(), 7);
    r.fill(s);
    EXPECT_EQ(s.is_all_empty(), r.empty);
    EXPECT_EQ(s.store_is_empty(), r.empty);
    // A snapshot may be imported only into an empty store, so this answer has to agree with the
    // two above in every row.
    EXPECT_EQ(s.can_import_snapshot().ok(), r.empty);
  }
}

TEST_F(StoreFixture, HistoryKindsAreTheTreesAndMovableListsOfBothIdForms) {
  // The fixture has a root tree and a movable list with a normal id; these two add the opposite
  // pairings, so both kinds are met in both id forms.
  const ContainerIdx scenes = state.ensure_container(ContainerID::normal(ID{7, 0}, ContainerType::tree()));
  const ContainerIdx picks = state.ensure_container(ContainerID::root("picks", ContainerType::movable_list()));
  EXPECT_EQ(state.history_kind_ids(), (std::unordered_set<ContainerIdx>{stage, order, scenes, picks}));
  expect_still_encoded();
}

TEST_F(StoreFixture, EnsuringLeavesHeldContainersAsTheyAreAndIsUndoneWithItsEdit) {
  state.ensure_wrapper(show);
  expect_still_encoded();
  const ContainerID notes = ContainerID::root("notes", ContainerType::text());
  // The undo scope must be open before the container is made, otherwise the rollback would have no
  // creation to take back.
  state.begin_local_undo();
  const ContainerIdx idx = state.ensure_container(notes);
  EXPECT_TRUE(state.has_container(idx));
  EXPECT_EQ(*state.peek_value(idx), KelmValue::string(""));
  state.roll_back_local_undo();
  EXPECT_FALSE(state.contains_id(notes));
}

}  // namespace
}  // namespace store_reads_test
}  // namespace kelm
