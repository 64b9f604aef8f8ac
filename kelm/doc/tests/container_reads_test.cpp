// Entry reads of maps and lists as handlers, the walk over a map, and what writing a key's
// current value records (nothing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/handler/container_reads.hpp"

namespace kelm {
namespace {

// Sums the end counters of the version vector. A peer's op counters start at 0 and run without
// gaps, so its end counter is the number of its ops: after three inserts by peer 1 the sum is 3.
// Tests compare two sums taken around an edit, so earlier ops don't matter.
std::int64_t ops_of(const KelmDoc& doc) {
  std::int64_t n = 0;
  for (const auto& [peer, end] : doc.oplog_vv().sorted_entries()) n += end;
  return n;
}

// Sets up one map, then writes to it case by case and measures each write by the change in ops and
// in events. A write that stores an equal value must leave both counts alone.
TEST(MapWrites, TheValueAKeyHoldsRecordsNothingAndADifferentOneRecordsOneOp) {
  KelmDoc doc(1);
  int events = 0;
  doc.subscribe([&](const DocEvent&) { ++events; });
  MapHandler m = doc.get_map("settings");
  const KelmValue list = KelmValue::list({KelmValue(1), KelmValue::string("x")});
  // Three keys in one transaction give three ops but a single event, since the subscriber hears
  // the commit as a whole. Both counts are asserted because the cases below rest on these stored
  // values.
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY_VOID(m.insert(&t, "n", KelmValue(1)));
                   WF_TRY_VOID(m.insert(&t, "l", list));
                   return m.insert(&t, "z", KelmValue::null());
                 }).ok());
  ASSERT_EQ(ops_of(doc), 3);
  ASSERT_EQ(events, 1);
  struct Case {
    const char* name;
    const char* key;
    KelmValue value;
    std::int64_t new_ops;
  };
  // The rows run in order on the same map, and the order matters for "n": it holds 1, then 1.0,
  // then 2. The row that writes 1 again must come before the one that stores 1.0, or it would be a
  // change and record an op. The list is built anew here, so it matches by content and not by
  // being the same object.
  const Case cases[] = {
      {"the same number", "n", KelmValue(1), 0},
      {"an equal list", "l", KelmValue::list({KelmValue(1), KelmValue::string("x")}), 0},
      {"null over null", "z", KelmValue::null(), 0},
      {"a number of another kind", "n", KelmValue(1.0), 1},
      {"another value", "n", KelmValue(2), 1},
      {"a new key", "fresh", KelmValue(2), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t before = ops_of(doc);
    const int events_before = events;
    ASSERT_TRUE(doc.edit([&](Transaction& t) { return m.insert(&t, c.key, c.value); }).ok());
    EXPECT_EQ(ops_of(doc) - before, c.new_ops);
    // A transaction that recorded nothing still commits with success, but it raises no event.
    EXPECT_EQ(events - events_before, c.new_ops == 0 ? 0 : 1);
  }
  // Within one transaction the second write of a value sees the first.
  const std::int64_t before = ops_of(doc);
  // "twice" is absent at first, so the first insert records an op. The second is compared with the
  // value still pending in this transaction, so the total is 1 and not 2.
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY_VOID(m.insert(&t, "twice", KelmValue(7)));
                   return m.insert(&t, "twice", KelmValue(7));
                 }).ok());
  EXPECT_EQ(ops_of(doc) - before, 1);
}

TEST(ContainerReads, MapAndListEntriesAsValuesOrHandlers) {
  KelmDoc doc(1);
  MapHandler m = doc.get_map("show");
  ListHandler l = doc.get_list("cues");
  // Holds a stand-by id until the edit below assigns the id of the child made under "cast".
  ContainerID child_id = ContainerID::root("x", ContainerType::map());
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY_VOID(m.insert(&t, "title", KelmValue::string("Hamlet")));
                   WF_TRY_VOID(m.insert(&t, "gone", KelmValue(1)));
                   // Set and removed in one transaction, so that a key with a past can be compared
                   // with "never", which had none. Both must read as absent.
                   WF_TRY_VOID(m.remove(&t, "gone"));
                   WF_TRY(Handler child, m.insert_container(&t, "cast", Handler(MapHandler())));
                   child_id = handler_container_id(child);
                   WF_TRY_VOID(l.insert(&t, 0, KelmValue(5)));
                   // Index 1 is the end of the list here, because the insert at 0 has just made
                   // its length 1.
                   WF_TRY(Handler in_list, l.insert_container(&t, 1, Handler(ListHandler())));
                   (void)in_list;
                   return {};
                 }).ok());
  std::optional<ValueOrHandler> title = map_get(m, "title");
  ASSERT_TRUE(title && title->is_value());
  EXPECT_EQ(title->value(), KelmValue::string("Hamlet"));
  EXPECT_FALSE(map_get(m, "gone"));
  EXPECT_FALSE(map_get(m, "never"));
  std::optional<ValueOrHandler> cast = map_get(m, "cast");
  ASSERT_TRUE(cast && !cast->is_value());
  // get_if gives null when the handler is of another kind, so this has to hold before the
  // dereference on the next line.
  ASSERT_TRUE(cast->handler().get_if<MapHandler>());
  MapHandler cast_map = *cast->handler().get_if<MapHandler>();
  ASSERT_TRUE(cast_map.is_attached());
  // The handler read back must name the very container that the insert made, not a new or empty
  // one of the same kind.
  EXPECT_EQ(handler_container_id(cast->handler()), child_id);
  // Writing through it adds to the document.
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return cast_map.insert(&t, "lead", KelmValue::string("Dane")); }).ok());
  EXPECT_EQ(doc.get_deep_value()->as_map().at("show").as_map().at("cast").as_map().at("lead"), KelmValue::string("Dane"));

  ASSERT_TRUE(list_get(l, 0) && list_get(l, 0)->is_value());
  EXPECT_EQ(list_get(l, 0)->value(), KelmValue(5));
  ASSERT_TRUE(list_get(l, 1));
  EXPECT_TRUE(list_get(l, 1)->handler().get_if<ListHandler>());
  // The list has two entries, so 2 is the first index past the end. It reads as an empty optional
  // and is not an error.
  EXPECT_FALSE(list_get(l, 2));

  // Detached handlers read their own entries.
  MapHandler detached;
  // A detached handler has no document, so it is edited with a null transaction and its entries
  // can be read right after the call.
  ASSERT_TRUE(detached.insert(nullptr, "k", KelmValue(3)).ok());
  ASSERT_TRUE(map_get(detached, "k"));
  EXPECT_EQ(map_get(detached, "k")->value(), KelmValue(3));
  EXPECT_FALSE(map_get(detached, "other"));
  ListHandler detached_list;
  ASSERT_TRUE(detached_list.insert(nullptr, 0, KelmValue(4)).ok());
  EXPECT_EQ(list_get(detached_list, 0)->value(), KelmValue(4));
  EXPECT_FALSE(list_get(detached_list, 1));
}

TEST(ContainerReads, MapForEachWalksPresentKeysInOrderAndLetsTheCallbackEdit) {
  KelmDoc doc(1);
  MapHandler m = doc.get_map("show");
  int calls = 0;
  // Walking a map with no entries must not call back at all.
  map_for_each(m, [&](const std::string&, const ValueOrHandler&) { ++calls; });
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   // "b" goes in before "a", so the order expected below can't be the order of
                   // insertion. "gone" is removed again and must be skipped by the walk.
                   WF_TRY_VOID(m.insert(&t, "b", KelmValue(2)));
                   WF_TRY_VOID(m.insert(&t, "a", KelmValue(1)));
                   WF_TRY_VOID(m.insert(&t, "gone", KelmValue(0)));
                   WF_TRY_VOID(m.remove(&t, "gone"));
                   WF_TRY(Handler child, m.insert_container(&t, "c", Handler(MapHandler())));
                   (void)child;
                   return {};
                 }).ok());
  std::vector<std::string> keys;
  map_for_each(m, [&](const std::string& key, const ValueOrHandler& entry) {
    keys.push_back(key);
    // Only "c" was filled with a container; the entries "a" and "b" hold plain values, for which
    // handler() would be the wrong accessor.
    if (key == "c") EXPECT_TRUE(entry.handler().get_if<MapHandler>());
    // No engine lock is held: the callback edits the same map.
    EXPECT_TRUE(doc.edit([&](Transaction& t) { return m.insert(&t, "seen_" + key, KelmValue(true)); }).ok());
  });
  // The callback added "seen_a", "seen_b" and "seen_c" during the walk, and all of them sort after
  // "c". None shows up here, so the walk covers the entries present when it began.
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
  // Three keys from the edit and three from the callback make 6; the removed key isn't counted.
  EXPECT_EQ(doc.get_map("show").len(), 6u);
}

TEST(DeepValueWithIds, EveryContainerIsWrappedWithItsIdButTreeMetadataReadsPlain) {
  KelmDoc doc(1);
  std::string cast_cid;
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   MapHandler show = doc.get_map("show");
                   WF_TRY_VOID(show.insert(&t, "title", KelmValue::string("Hamlet")));
                   WF_TRY(Handler cast, show.insert_container(&t, "cast", Handler(MapHandler())));
                   // Kept as text because the wrapped value stores each id as a string under
                   // "cid".
                   cast_cid = to_string(handler_container_id(cast));
                   MapHandler cast_map = *cast.get_if<MapHandler>();
                   WF_TRY_VOID(cast_map.insert(&t, "lead", KelmValue::string("Dane")));
                   TreeHandler outline = doc.get_tree("outline");
                   WF_TRY(TreeID act, outline.create(&t, TreeParentId::root(), 0));
                   WF_TRY(MapHandler meta, outline.get_meta(act));
                   return meta.insert(&t, "name", KelmValue::string("Act 1"));
                 }).ok());
  auto with_ids = doc.get_deep_value_with_id();
  ASSERT_TRUE(with_ids.ok()) << with_ids.error().to_string();
  const KelmMap& roots = with_ids->as_map();
  const KelmMap& show = roots.at("show").as_map();
  // The size check proves the wrapper holds "cid" and "value" and nothing else, so "title" can't
  // have leaked up beside them.
  EXPECT_EQ(show.size(), 2u);
  EXPECT_EQ(show.at("cid"), KelmValue::string("cid:root-show:Map"));
  const KelmMap& show_value = show.at("value").as_map();
  EXPECT_EQ(show_value.at("title"), KelmValue::string("Hamlet"));
  KelmMap cast_value;
  cast_value.emplace("lead", KelmValue::string("Dane"));
  KelmMap cast;
  cast.emplace("cid", KelmValue::string(cast_cid));
  cast.emplace("value", KelmValue::map(cast_value));
  // Compares the whole wrapper, built from the inside out above, so an extra or missing key at
  // either level fails the test.
  EXPECT_EQ(show_value.at("cast"), KelmValue::map(cast));
  const KelmMap& outline = roots.at("outline").as_map();
  EXPECT_EQ(outline.at("cid"), KelmValue::string("cid:root-outline:Tree"));
  const KelmMap& node = outline.at("value").as_list().at(0).as_map();
  KelmMap meta;
  meta.emplace("name", KelmValue::string("Act 1"));
  // The tree has a "cid" of its own, but its node's metadata must equal the bare map {name: "Act
  // 1"}. If it were wrapped, it would have the keys "cid" and "value" instead.
  EXPECT_EQ(node.at("meta"), KelmValue::map(meta));
  // Without ids the same document reads plain.
  EXPECT_EQ(doc.get_deep_value()->as_map().at("show").as_map().at("cast"), KelmValue::map(cast_value));
}

TEST(FacadeReads, MapGetAndTheDeepValueOfWhatAPlaceHolds) {
  KelmDoc doc(1);
  MapHandler show = doc.get_map("show");
  std::optional<TreeID> act;
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY_VOID(show.insert(&t, "nothing", KelmValue::null()));
                   WF_TRY_VOID(show.insert(&t, "title", KelmValue::string("Hamlet")));
                   WF_TRY(Handler count, show.insert_container(&t, "standbys", Handler(CounterHandler())));
                   CounterHandler counter = *count.get_if<CounterHandler>();
                   WF_TRY_VOID(counter.increment(&t, 2));
                   WF_TRY(Handler outline, show.insert_container(&t, "outline", Handler(TreeHandler())));
                   TreeHandler tree = *outline.get_if<TreeHandler>();
                   // Assigns to the optional declared outside the lambda. It is filled only when
                   // create succeeds, so the dereference on the next line needs this step first.
                   WF_TRY(act, tree.create(&t, TreeParentId::root(), 0));
                   WF_TRY(MapHandler meta, tree.get_meta(*act));
                   return meta.insert(&t, "name", KelmValue::string("Act 1"));
                 }).ok());
  // An absent key is nothing; a key holding Null holds the value Null.
  EXPECT_FALSE(kelm_map_get(show, "absent").has_value());
  auto nothing = kelm_map_get(show, "nothing");
  ASSERT_TRUE(nothing.has_value());
  EXPECT_EQ(handler_value_deep_value(*nothing), KelmValue::null());
  EXPECT_EQ(handler_value_deep_value(*kelm_map_get(show, "title")), KelmValue::string("Hamlet"));
  // A counter's whole number reads as a Double.
  const KelmValue standbys = handler_value_deep_value(*kelm_map_get(show, "standbys"));
  // The kind is checked by itself because 2 and 2.0 are different values in this model: writing
  // 1.0 over 1 records an op in the first test.
  EXPECT_TRUE(standbys.is_double());
  EXPECT_EQ(standbys, KelmValue(2.0));
  // A tree reads as its value: node metadata stays a container, unlike in its deep value.
  auto outline = kelm_map_get(show, "outline");
  ASSERT_TRUE(outline.has_value() && !outline->is_value());
  const TreeHandler& tree = *outline->handler().get_if<TreeHandler>();
  const KelmValue read = handler_value_deep_value(*outline);
  EXPECT_EQ(read, tree.get_value());
  // The plain read leaves a reference to the metadata container in the node, while the deep value
  // below replaces it with the container's content.
  EXPECT_TRUE(read.as_list().at(0).as_map().at("meta").is_container());
  EXPECT_FALSE(tree.get_deep_value().as_list().at(0).as_map().at("meta").is_container());
  // A handler for a container type built from the bare code 9 has no value to show, so the read
  // answers Null and doesn't fail.
  const Handler odd = handler_for(doc.core(), ContainerID::root("odd", ContainerType::from_code(9)));
  EXPECT_EQ(handler_value_deep_value(odd), KelmValue::null());
  // A detached map reads what was put into it, through every copy of its handler.
  MapHandler detached;
  // Copying a detached handler shares its entries. The insert through the copy must therefore be
  // visible through the original.
  MapHandler copy = detached;
  ASSERT_TRUE(copy.insert(nullptr, "k", KelmValue(1)).ok());
  EXPECT_EQ(handler_value_deep_value(*kelm_map_get(detached, "k")), KelmValue(1));
}

// Reads of one entry, a map's walk and the lengths of a map and of either list on a loaded
// snapshot answer from the records' value parts: no container's whole state is decoded for them.
TEST(ContainerReads, ReadsOfALoadedShowLeaveItsStatesEncoded) {
  KelmDoc source(1);
  ASSERT_TRUE(source.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                  WF_TRY_VOID(source.get_map("settings").insert(&t, "preWait", KelmValue(0.5)));
                  WF_TRY_VOID(source.get_map("settings").insert(&t, "house", KelmValue::string("open")));
                  WF_TRY_VOID(source.get_movable_list("running").push(&t, KelmValue::string("q2")));
                  return source.get_list("order").insert(&t, 0, KelmValue::string("q1"));
                }).ok());
  KelmDoc doc(2);
  // The reads have to run on a document filled by a snapshot import, since the source built its
  // states by editing and has no encoded records to leave alone.
  ASSERT_TRUE(doc.import(*source.export_blob(ExportSnapshot{})).ok());
  MapHandler settings = doc.get_map("settings");
  ListHandler order = doc.get_list("order");
  EXPECT_EQ(map_get(settings, "preWait")->value(), KelmValue(0.5));
  // A miss is part of the claim: finding that a key is absent must not decode the map either.
  EXPECT_FALSE(map_get(settings, "postWait").has_value());
  std::vector<std::string> keys;
  map_for_each(settings, [&](const std::string& key, const ValueOrHandler&) { keys.push_back(key); });
  // "preWait" was inserted first, yet "house" comes first, so even the walk over encoded records
  // is in key order.
  EXPECT_EQ(keys, (std::vector<std::string>{"house", "preWait"}));
  EXPECT_EQ(list_get(order, 0)->value(), KelmValue::string("q1"));
  EXPECT_FALSE(list_get(order, 1).has_value());
  EXPECT_EQ(order.len(), 1u);
  EXPECT_EQ(settings.len(), 2u);
  MovableListHandler running = doc.get_movable_list("running");
  EXPECT_EQ(list_get(running, 0)->value(), KelmValue::string("q2"));
  EXPECT_FALSE(list_get(running, 1).has_value());
  EXPECT_EQ(running.len(), 1u);
  // Taken only after the last handler read, and held while the state is inspected directly.
  std::lock_guard lock(doc.core()->state_lock());
  DocumentState& state = doc.core()->doc_state_locked();
  for (const ContainerIdx idx : {settings.attached().idx, order.attached().idx, running.attached().idx}) {
    // A record that is still there means the container has not been decoded. A null here means one
    // of the reads above decoded the whole state, and the message names the container.
    EXPECT_NE(state.undecoded_record(idx), nullptr) << to_string(*state.arena().idx_to_id(idx));
  }
}

}  // namespace
}  // namespace kelm
