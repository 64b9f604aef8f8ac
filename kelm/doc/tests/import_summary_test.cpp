// The import summary and the checks that keep it, and the movable-list test that sends an
// import's delta back for a full calculation.
#include <gtest/gtest.h>

#include <algorithm>

#include "kelm/doc/import_delta.hpp"
#include "kelm/doc/import_summary.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/tests/change_builder.hpp"

namespace kelm::import_summary_test {
namespace {

using namespace kelm::test;
using kelm::testing::with_state;

// Sets key "k" to a KelmValue of the caller's choice, so that a batch can carry a container ID as
// a value and not just as the container an op writes to.
OpContent set_value(KelmValue value) { return MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"), std::move(value)})}; }

// The check answers on two levels: the outer result says whether the batch may be imported at all,
// the optional inside it whether a summary was built. The first table varies the inner answer with
// the outer one fixed at success, the second expects the outer one to fail.
TEST(ImportSummary, BuiltOnlyForABatchOfNewPeersOnNewContainers) {
  KelmDoc doc(1);
  // This edit makes peer 1 known to the document and takes its counter 0. The cases that start a
  // change at {1, 1} continue from here, and old_child below is named after this op.
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_map("settings").insert(&t, "preWait", KelmValue(0.5)); }));
  DocCore& core = *doc.core();
  const ContainerIdx cues = core.register_root("cues", ContainerType::map());
  const ContainerIdx notes = core.register_root("notes", ContainerType::text());
  // Registered by its full ID, with the '/' in the name, so that the refused batches have an index
  // to write through.
  const ContainerIdx bad = core.register_container(ContainerID::root("a/b", ContainerType::map()));
  // A normal container ID holds the peer and counter of an op. Counter 0 of peer 9 lies inside a
  // batch that starts at {9, 0}, so this child counts as new; counter 0 of peer 1 in the next line
  // was there before the import.
  const ContainerIdx child = core.register_container(ContainerID::normal(9, 0, ContainerType::text()));
  const ContainerIdx old_child = core.register_container(ContainerID::normal(1, 0, ContainerType::text()));
  struct Case {
    const char* name;
    std::vector<Change> batch;
    // False means the batch is still accepted, just without a summary.
    bool summary;
  };
  // The first three batches get a summary. The others each break one condition: a new peer, a
  // start at counter 0, deps inside the batch, a map as the root written to, and a child whose ID
  // belongs to the batch.
  const Case cases[] = {
      {"root map writes of a new peer", {change_of({9, 0}, {}, {{cues, map_set("k", 1)}, {cues, map_set("j", 2)}})}, true},
      {"a child the batch creates", {change_of({9, 0}, {}, {{cues, map_set("k", 1)}, {child, text_insert("Go", 0)}})}, true},
      {"two new peers, one on the other", {change_of({9, 0}, {}, {{cues, map_set("k", 1)}}),
                                            change_of({8, 0}, at(9, 0), {{cues, map_set("k", 2)}})}, true},
      {"a peer the document knows", {change_of({1, 1}, at(1, 0), {{cues, map_set("k", 1)}})}, false},
      {"a new peer past counter 0", {change_of({9, 3}, {}, {{cues, map_set("k", 1)}})}, false},
      {"a dep outside the batch", {change_of({9, 0}, at(1, 0), {{cues, map_set("k", 1)}})}, false},
      {"a root text", {change_of({9, 0}, {}, {{notes, text_insert("Go", 0)}})}, false},
      {"a child of an older peer", {change_of({9, 0}, {}, {{old_child, text_insert("Go", 0)}})}, false},
  };
  // Held to the end of the test, since both loops read the op log through oplog_locked().
  std::lock_guard lock(core.state_lock());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto summary = validate_import_container_names(core.oplog_locked(), c.batch);
    ASSERT_TRUE(summary) << summary.error().to_string();
    ASSERT_EQ(summary->has_value(), c.summary);
    if (!c.summary) continue;
    // Holds for all three summary cases: the child text is no root and adds no name, and two peers
    // writing to "cues" still leave one entry in the set.
    EXPECT_EQ((*summary)->root_map_names, std::set<InternalString>{InternalString("cues")});
    // The summary's version has to cover the batch. In the first case two ops from counter 0 end
    // at 2, so peer 9 must stand at 2 or more.
    for (const Change& change : c.batch) EXPECT_GE((*summary)->vv.get_or_zero(change.id.peer), change.ctr_end());
  }
  // A root no peer can create is refused, as the op's container or as a value, also in a batch
  // that gets no summary anyway.
  const std::vector<Change> refused[] = {
      {change_of({9, 0}, {}, {{bad, map_set("k", 1)}})},
      {change_of({1, 1}, at(1, 0), {{bad, map_set("k", 1)}})},
      {change_of({9, 0}, {}, {{cues, set_value(KelmValue(ContainerID::root("", ContainerType::list())))}})},
  };
  for (const auto& batch : refused) {
    auto summary = validate_import_container_names(core.oplog_locked(), batch);
    ASSERT_FALSE(summary);
    // The third batch names a root with an empty name, with no '/' in it, and still gets this same
    // error and text.
    EXPECT_EQ(summary.error(), KelmError::invalid_root_container_name());
    EXPECT_EQ(summary.error().to_string(), "Invalid root container name! Don't include '/' or '\\0'");
  }
}

// Builds a summary by hand, without an import. Each of the two tests that use it fills the half
// its check is about and leaves the other empty.
ImportSummary summary_of(std::initializer_list<const char*> names, VersionVector vv = {}) {
  ImportSummary s;
  s.vv = std::move(vv);
  for (const char* name : names) s.root_map_names.insert(InternalString(name));
  return s;
}

// A summary lets an import build its root maps from the batch alone, which is right only if the
// state has nothing in them yet. One name already present is enough to drop the whole summary, as
// the third case shows.
TEST(ImportSummary, KeptOnlyWhileTheStateHoldsNoneOfItsRootMaps) {
  KelmDoc doc(1);
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_map("settings").insert(&t, "preWait", KelmValue(0.5)); }));
  ASSERT_TRUE(kelm::testing::add_cue(doc, "LX 1"));
  auto snapshot = doc.export_blob(ExportSnapshot{});
  ASSERT_TRUE(snapshot);
  // A loaded snapshot holds its maps as records, not decoded until used.
  KelmDoc loaded = kelm::testing::loaded(2, *snapshot);
  // Asserts the starting point of the fifth case: "settings" is present but still undecoded, so
  // the check must find it without relying on decoded containers.
  const ContainerIdx settings = loaded.core()->register_root("settings", ContainerType::map());
  with_state(loaded, [&](DocumentState& s) { EXPECT_FALSE(s.is_decoded(settings)); });
  struct Case {
    const KelmDoc* doc;
    ImportSummary summary;
    bool kept;
  };
  const Case cases[] = {
      {&doc, summary_of({}), true},
      {&doc, summary_of({"lighting"}), true},
      {&doc, summary_of({"lighting", "settings"}), false},
      {&doc, summary_of({"cues"}), true},  // a list of that name is another container
      {&loaded, summary_of({"settings"}), false},
      {&loaded, summary_of({"lighting"}), true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    auto kept = with_state(*c.doc, [&](DocumentState& s) { return check_root_containers_absent(c.summary, s); });
    EXPECT_EQ(kept.has_value(), c.kept) << "case " << i;
  }
  // With no summary to begin with, the check passes the absence on.
  with_state(doc, [&](DocumentState& s) { EXPECT_FALSE(check_root_containers_absent(std::nullopt, s)); });
}

// The check holds if the version before the import, joined with the summary's, gives exactly the
// op log's version. Here the log stands at 4 for peer 1 and 2 for peer 2.
TEST(ImportSummary, KeptOnlyWhenTheOpLogGrewByExactlyTheBatch) {
  OpLog log;
  ASSERT_TRUE(log.import_changes({map_change({1, 0}, {}, 4), map_change({2, 0}, {}, 2)}));
  struct Case {
    const char* name;
    VersionVector old_vv;
    VersionVector summary;
    bool kept;
  };
  // In the second case {1: 4} joined with {2: 2} matches the log. In the third nothing accounts
  // for peer 1 standing at 4, so the summary is dropped; in the next two peer 1 is given as 3 and
  // as 5 against the log's 4.
  const Case cases[] = {
      {"the batch is the whole log", {}, {{1, 4}, {2, 2}}, true},
      {"the batch beside an older peer", {{1, 4}}, {{2, 2}}, true},
      {"another peer moved during the import", {}, {{2, 2}}, false},
      {"an imported peer below the op log", {{2, 2}}, {{1, 3}}, false},
      {"an imported peer past the op log", {{2, 2}}, {{1, 5}}, false},
      {"an empty summary with nothing moved", {{1, 4}, {2, 2}}, {}, true},
  };
  for (const Case& c : cases) {
    auto kept = check_import_vv_matches(summary_of({}, c.summary), log, c.old_vv);
    EXPECT_EQ(kept.has_value(), c.kept) << c.name;
  }
  EXPECT_FALSE(check_import_vv_matches(summary_of({}, {{1, 1}}), OpLog(), {}));
  EXPECT_FALSE(check_import_vv_matches(std::nullopt, log, {}));
}

// Through the document: a batch of new peers into a document whose subscribers record events
// takes the summary's delta, and the result and its events are those of the ordinary path.
TEST(ImportSummary, ADocumentBuildsTheBatchFromNothingWithItsEvents) {
  KelmDoc author(9);
  ASSERT_TRUE(author.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    MapHandler lighting = author.get_map("lighting");
    WF_TRY_VOID(lighting.insert(&t, "level", KelmValue(0.75)));
    WF_TRY(Handler note_h, lighting.insert_container(&t, "note", Handler(TextHandler())));
    TextHandler note = *note_h.get_if<TextHandler>();
    return note.insert(&t, 0, "warm");
  }));
  // Exported from an empty version, the blob holds peer 9's whole history from counter 0, as a
  // summary requires.
  auto blob = author.export_updates({});
  ASSERT_TRUE(blob);
  for (bool with_older_content : {false, true}) {
    SCOPED_TRACE(with_older_content);
    KelmDoc doc(1);
    // Older content by another peer in another root must not cost the import its summary.
    if (with_older_content) ASSERT_TRUE(kelm::testing::write_notes(doc, "Act one"));
    std::vector<DocEvent> events;
    // Subscribed after the older content is written, so that the list holds the import's events
    // alone.
    doc.subscribe([&](const DocEvent& e) { events.push_back(e); });
    ASSERT_TRUE(doc.import(*blob));
    // Built from the batch alone: the document's calculator, which walks from the state's
    // version, was never started.
    with_state(doc, [&](DocumentState&) { EXPECT_EQ(doc.core()->checkout_calculator_locked(), nullptr); });
    auto value = doc.get_deep_value();
    ASSERT_TRUE(value);
    auto expected = author.get_deep_value();
    EXPECT_EQ(value->as_map().at("lighting"), expected->as_map().at("lighting"));
    EXPECT_EQ(value->as_map().size(), with_older_content ? 2u : 1u);
    if (with_older_content) EXPECT_EQ(value->as_map().at("notes"), KelmValue::string("Act one"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].diffs.size(), 2u);  // the map and its text
  }
}

// A peer that writes into a root no peer can create (a crafted blob): the import is refused
// whole, the other changes of the blob with it, and the document takes later imports as before.
TEST(ImportSummary, ABlobNamingARootNoPeerCanCreateIsRefusedWhole) {
  KelmDoc hostile(9);
  ASSERT_TRUE(hostile.edit([&](Transaction& t) { return hostile.get_map("lighting").insert(&t, "level", KelmValue(0.5)); }));
  // Our own engine refuses such a name: the blob names "zq_zq" and is altered to name "zq/zq".
  ASSERT_TRUE(hostile.edit([&](Transaction& t) { return hostile.get_map("zq_zq").insert(&t, "k", KelmValue(1.0)); }));
  auto blob = hostile.export_updates({});
  ASSERT_TRUE(blob);
  const std::string named = "zq_zq";
  // Relies on the name standing in the blob as plain consecutive bytes; the assertion below stops
  // the test if it does not.
  auto at = std::search(blob->begin(), blob->end(), named.begin(), named.end());
  ASSERT_NE(at, blob->end());
  // Swaps one byte for another, so lengths in the blob stay true and the name is all that changes.
  at[2] = '/';
  // Without this the import could stop at the checksum and never look at the name.
  kelm::testing::fix_blob_checksum(*blob);
  KelmDoc doc(1);
  ASSERT_TRUE(kelm::testing::write_notes(doc, "Act one"));
  std::vector<DocEvent> events;
  doc.subscribe([&](const DocEvent& e) { events.push_back(e); });
  const VersionVector before = doc.oplog_vv();
  auto refused = doc.import(*blob);
  ASSERT_FALSE(refused);
  // Either the decoder or the name check may be the one to refuse.
  EXPECT_TRUE(refused.error() == KelmError::decode_data_corruption_error() ||
              refused.error() == KelmError::invalid_root_container_name())
      << refused.error().to_string();
  EXPECT_EQ(doc.oplog_vv(), before);
  EXPECT_EQ(doc.state_frontiers(), doc.oplog_frontiers());
  // Just "notes" is left: the valid write to "lighting" in the same blob did not get in.
  EXPECT_EQ(doc.get_deep_value()->as_map().size(), 1u);
  EXPECT_TRUE(events.empty());
  KelmDoc honest(8);
  ASSERT_TRUE(honest.edit([&](Transaction& t) { return honest.get_map("lighting").insert(&t, "level", KelmValue(0.25)); }));
  ASSERT_TRUE(doc.import(*honest.export_updates({})));
  EXPECT_EQ(doc.get_deep_value()->as_map().at("lighting"), honest.get_deep_value()->as_map().at("lighting"));
}

// An element delta may leave out the position or the value if the state already holds the element
// and can supply the rest. Otherwise the delta has to be calculated again in full.
TEST(ImportDelta, MovableListElementsTheStateCannotCompleteAreRecalculated) {
  KelmDoc doc(1);
  MovableListHandler cast = doc.get_movable_list("cast");
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return cast.push(&t, KelmValue::string("Hamlet")); }));
  const ContainerIdx idx = doc.core()->register_root("cast", ContainerType::movable_list());
  // Registered but never written to, so the state has no decoded list for it.
  const ContainerIdx settings = doc.core()->register_root("settings", ContainerType::movable_list());
  auto held = with_state(doc, [&](DocumentState& s) {
    ContainerState* state = *s.state_for_read(idx);
    return *std::get<MovableListState>(*state).element_at(0, ListIndexKind::User);
  });
  // Peer 7 has written nothing here, so no element of the state can have this ID.
  const CompactIdLp unknown = CompactIdLp::make(7, 40);
  const IdLp some{7, 41};
  auto delta_of = [](ContainerIdx in, CompactIdLp id, ElementDelta entry) {
    MovableListInnerDelta d;
    d.elements.emplace(id, std::move(entry));
    DocumentDiff diff;
    diff.diffs.push_back(ContainerDiff{in, InternalDiff(std::move(d)), DiffApplyMode::Import});
    return diff;
  };
  // The fields are the position's ID, the value, whether the value is set, and the value's ID. The
  // two partial entries below each lack one half.
  const ElementDelta complete{some, KelmValue(1.0), true, some};
  const ElementDelta no_position{std::nullopt, KelmValue(1.0), true, some};
  const ElementDelta no_value{some, KelmValue(), false, std::nullopt};
  struct Case {
    const char* name;
    DocumentDiff delta;
    bool recompute;
  };
  // The held element belongs to "cast", so the same ID under "settings" completes nothing and asks
  // for a recalculation. A complete entry needs nothing from the state and passes even for a list
  // never decoded.
  Case cases[] = {
      {"complete entries", delta_of(idx, unknown, complete), false},
      {"a held element moved", delta_of(idx, held, no_value), false},
      {"a held element's value", delta_of(idx, held, no_position), false},
      {"an unknown element without its position", delta_of(idx, unknown, no_position), true},
      {"an unknown element without its value", delta_of(idx, unknown, no_value), true},
      {"a list never decoded", delta_of(settings, held, no_value), true},
      {"a list never decoded, complete", delta_of(settings, unknown, complete), false},
  };
  for (const Case& c : cases) {
    bool answer = with_state(doc, [&](DocumentState& s) { return movable_list_delta_needs_recompute(s, c.delta); });
    EXPECT_EQ(answer, c.recompute) << c.name;
  }
}

}  // namespace
}  // namespace kelm::import_summary_test
