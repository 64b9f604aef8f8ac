#include <gtest/gtest.h>

#include "kelm/core/diagnostics.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/json/value_json.hpp"
#include "kelm/kvstore/mem_store.hpp"
#include "kelm/snapshot/fast_snapshot.hpp"
#include "kelm/snapshot/shallow_sections.hpp"
#include "kelm/state_frame/container_frame.hpp"

namespace kelm {
namespace {

using testing::add_cue;
using testing::loaded;
using testing::write_notes;
using testing::fill_show;

// A document with history before and after `root`, the version a shallow export starts at.
struct TwoPartHistory {
  KelmDoc doc{1};
  Frontiers root;
  KelmValue value_at_root;
  TwoPartHistory() {
    fill_show(doc);
    root = doc.oplog_frontiers();
    value_at_root = *doc.get_deep_value();
    (void)add_cue(doc, "FS 3");
    (void)write_notes(doc, "Interval. ");
    (void)doc.edit([&](Transaction& t) { return doc.get_map("settings").insert(&t, "preWait", KelmValue(1.5)); });
  }
};

TEST(ShallowSnapshot, LoadsWithTheValueAndVersionAndRefusesTheTrimmedPast) {
  TwoPartHistory h;
  auto blob = h.doc.export_blob(ExportShallowSnapshot{h.root});
  ASSERT_TRUE(blob.ok()) << blob.error().to_string();
  auto oplog_size = [](const Bytes& b) { return split_fast_snapshot(BytesView(b).subspan(kBlobHeaderSize))->oplog_bytes.size(); };
  EXPECT_LT(oplog_size(*blob), oplog_size(*h.doc.export_blob(ExportSnapshot{})));
  KelmDoc b = loaded(2, *blob);
  EXPECT_EQ(*b.get_deep_value(), *h.doc.get_deep_value());
  EXPECT_EQ(b.oplog_vv(), h.doc.oplog_vv());
  EXPECT_EQ(b.oplog_frontiers(), h.doc.oplog_frontiers());

  auto before = b.checkout(Frontiers());
  ASSERT_FALSE(before.ok());
  EXPECT_EQ(before.error().kind(), KelmErrorKind::SwitchToVersionBeforeShallowRoot);
  EXPECT_EQ(*b.get_deep_value(), *h.doc.get_deep_value());
  EXPECT_FALSE(b.is_detached());
}

// The start version itself is not before the start: it can be checked out, and shows the value
// the history had there.
TEST(ShallowSnapshot, TheStartVersionItselfCanBeCheckedOut) {
  TwoPartHistory h;
  for (const ExportMode& mode : {ExportMode(ExportShallowSnapshot{h.root}), ExportMode(ExportStateOnly{h.root})}) {
    SCOPED_TRACE(mode.index());
    KelmDoc b = loaded(2, *h.doc.export_blob(mode));
    auto at_start = b.checkout(h.root);
    ASSERT_TRUE(at_start.ok()) << at_start.error().to_string();
    EXPECT_EQ(*b.get_deep_value(), h.value_at_root);
    // The same version named from the loaded document's own start.
    KelmDoc c = loaded(3, *h.doc.export_blob(mode));
    Frontiers start;
    {
      std::lock_guard lock(c.core()->state_lock());
      start = c.core()->oplog_locked().dag().shallow_start_frontiers();
    }
    auto own_start = c.checkout(start);
    ASSERT_TRUE(own_start.ok()) << own_start.error().to_string() << " " << debug_string(start);
    EXPECT_EQ(*c.get_deep_value(), h.value_at_root);
  }
}

TEST(ShallowSnapshot, SubscribersOfTheLoadingDocumentGetTheWholeStateParentsFirst) {
  TwoPartHistory h;
  KelmDoc b(2);
  std::vector<DocEvent> seen;
  b.subscribe([&](const DocEvent& e) { seen.push_back(e); });
  ASSERT_TRUE(b.import(*h.doc.export_blob(ExportShallowSnapshot{h.root})).ok());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].by, TriggerKind::Import);
  EXPECT_EQ(seen[0].to, h.doc.oplog_frontiers());
  // Four roots and the three cue maps below the list.
  ASSERT_EQ(seen[0].diffs.size(), 7u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(seen[0].diffs[i].path.size(), 1u) << i;
  for (std::size_t i = 4; i < 7; ++i) EXPECT_EQ(seen[0].diffs[i].path.size(), 2u) << i;
}

TEST(ShallowSnapshot, AContainerCreatedBeforeTheRootIsStillReportedWithItsPath) {
  TwoPartHistory h;
  KelmDoc b = loaded(2, *h.doc.export_blob(ExportShallowSnapshot{h.root}));
  std::vector<ContainerPath> paths;
  b.subscribe([&](const DocEvent& e) {
    for (const ContainerDiffEvent& d : e.diffs) paths.push_back(d.path);
  });
  ASSERT_TRUE(b.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                 // The first cue: its map was created by op 0 of peer 1, long before the root.
                 const ContainerID first = ContainerID::normal(ID{1, 0}, ContainerType::map());
                 MapHandler cue = *handler_for(b.core(), first).get_if<MapHandler>();
                 return cue.insert(&t, "label", KelmValue::string("LX 1A"));
               }).ok());
  ASSERT_EQ(paths.size(), 1u);
  ASSERT_EQ(paths[0].size(), 2u);
  EXPECT_EQ(paths[0].steps()[0].first, ContainerID::root("cues", ContainerType::list()));
  EXPECT_EQ(b.get_deep_value()->as_map().at("cues").as_list()[0].as_map().at("label"), KelmValue::string("LX 1A"));
}

TEST(ShallowSnapshot, ADetachedDocumentExportsItsLatestStateAndStaysWhereItWas) {
  TwoPartHistory h;
  ASSERT_TRUE(h.doc.checkout(h.root).ok());
  KelmDoc b = loaded(2, *h.doc.export_blob(ExportShallowSnapshot{h.root}));
  EXPECT_TRUE(h.doc.is_detached());
  EXPECT_EQ(*h.doc.get_deep_value(), h.value_at_root);
  ASSERT_TRUE(h.doc.checkout_to_latest().ok());
  EXPECT_EQ(*b.get_deep_value(), *h.doc.get_deep_value());
}

TEST(ShallowSnapshot, TheKeptHistoryBringsADocumentAtTheRootToTheLatestVersion) {
  TwoPartHistory h;
  KelmDoc at_root(3);
  ASSERT_TRUE(at_root.import(*h.doc.export_blob(ExportSnapshotAt{h.root})).ok());
  ASSERT_EQ(*at_root.get_deep_value(), h.value_at_root);
  // The shallow snapshot's changes are imported like updates into a document with history.
  auto imported = at_root.import(*h.doc.export_blob(ExportShallowSnapshot{h.root}));
  ASSERT_TRUE(imported.ok()) << imported.error().to_string();
  EXPECT_TRUE(imported->pending.empty());
  EXPECT_EQ(*at_root.get_deep_value(), *h.doc.get_deep_value());
  EXPECT_EQ(at_root.oplog_vv(), h.doc.oplog_vv());
}

TEST(ShallowSnapshot, ATrimmedDocumentEditsExportsAndIsWrittenAgainFromItsRoot) {
  TwoPartHistory h;
  KelmDoc b = loaded(2, *h.doc.export_blob(ExportShallowSnapshot{h.root}));
  ASSERT_TRUE(add_cue(b, "B 1").ok());
  ASSERT_TRUE(write_notes(b, "From B. ").ok());
  auto edits = b.export_updates(h.doc.oplog_vv());
  ASSERT_TRUE(edits.ok()) << edits.error().to_string();
  ASSERT_TRUE(h.doc.import(*edits).ok());
  EXPECT_EQ(*h.doc.get_deep_value(), *b.get_deep_value());

  // Written again (as a whole snapshot, or at an older requested start) from its own root.
  for (const ExportMode& mode : {ExportMode(ExportSnapshot{}), ExportMode(ExportShallowSnapshot{Frontiers()})}) {
    auto again = b.export_blob(mode);
    ASSERT_TRUE(again.ok()) << again.error().to_string();
    KelmDoc c = loaded(4, *again);
    EXPECT_EQ(*c.get_deep_value(), *b.get_deep_value());
    EXPECT_EQ(c.oplog_vv(), b.oplog_vv());
    EXPECT_EQ(c.checkout(Frontiers()).error().kind(), KelmErrorKind::SwitchToVersionBeforeShallowRoot);
  }
}

// A trimmed document asked for a start inside the history it trimmed is written from its root.
TEST(ShallowSnapshot, AStartInTheTrimmedPartIsTheDocumentsRoot) {
  TwoPartHistory h;
  KelmDoc b = loaded(2, *h.doc.export_blob(ExportShallowSnapshot{h.root}));
  ASSERT_GE(h.root.ids().front().counter, 1);
  const ID trimmed{h.root.ids().front().peer, h.root.ids().front().counter - 1};
  auto blob = b.export_blob(ExportShallowSnapshot{Frontiers::from_id(trimmed)});
  ASSERT_TRUE(blob.ok()) << blob.error().to_string();
  KelmDoc copy = loaded(3, *blob);
  EXPECT_EQ(*copy.get_deep_value(), *b.get_deep_value());
  ASSERT_TRUE(copy.checkout(h.root).ok());
  EXPECT_EQ(*copy.get_deep_value(), h.value_at_root);
}

// A trimmed document cut again at a later version: the copy starts there, without the history
// between the two roots that the caller asked to drop.
TEST(ShallowSnapshot, ATrimmedDocumentIsCutAgainAtALaterVersion) {
  TwoPartHistory h;
  KelmDoc b = loaded(2, *h.doc.export_blob(ExportShallowSnapshot{h.root}));
  const Frontiers later = b.oplog_frontiers();
  const KelmValue value_later = *b.get_deep_value();
  ASSERT_TRUE(add_cue(b, "B 1").ok());
  ASSERT_TRUE(write_notes(b, "From B. ").ok());
  const struct {
    const char* name;
    ExportMode mode;
    KelmValue expected;
  } cases[] = {
      {"shallow snapshot", ExportShallowSnapshot{later}, *b.get_deep_value()},
      {"state only", ExportStateOnly{later}, value_later},
  };
  for (const auto& c : cases) {
    auto blob = b.export_blob(c.mode);
    ASSERT_TRUE(blob.ok()) << c.name << ": " << blob.error().to_string();
    KelmDoc copy = loaded(3, *blob);
    EXPECT_EQ(*copy.get_deep_value(), c.expected) << c.name;
    auto before = copy.checkout(h.root);
    ASSERT_FALSE(before.ok()) << c.name;
    EXPECT_EQ(before.error().kind(), KelmErrorKind::SwitchToVersionBeforeShallowRoot) << c.name;
    ASSERT_TRUE(copy.checkout(later).ok()) << c.name;
    EXPECT_EQ(*copy.get_deep_value(), value_later) << c.name;
  }
}

TEST(ShallowSnapshot, ChangesOnTheTrimmedPastAreRefusedAndChangeNothing) {
  TwoPartHistory h;
  // A peer that forked before the root edits on a version the trimmed document no longer has.
  KelmDoc fork(5);
  ASSERT_TRUE(fork.import(*h.doc.export_blob(ExportSnapshotAt{Frontiers::from_id({1, 0})})).ok());
  ASSERT_TRUE(add_cue(fork, "Fork 1").ok());
  KelmDoc b = loaded(2, *h.doc.export_blob(ExportShallowSnapshot{h.root}));
  const KelmValue value = *b.get_deep_value();
  const VersionVector vv = b.oplog_vv();
  auto refused = b.import(*fork.export_updates(h.doc.oplog_vv()));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::ImportUpdatesThatDependsOnOutdatedVersion);
  EXPECT_EQ(refused.error().to_string(),
            "Import Failed: The dependencies of the importing updates are not included in the shallow history of the doc.");
  EXPECT_EQ(*b.get_deep_value(), value);
  EXPECT_EQ(b.oplog_vv(), vv);
  ASSERT_TRUE(add_cue(b, "still editable").ok());
}

// A root that merged two peers' edits stands on both of them together: a change made on one
// of them alone was made beside the root, on history the trimmed document no longer has.
TEST(ShallowSnapshot, AChangeOnOneOfTwoRootDepsIsOnTheTrimmedPast) {
  KelmDoc a(1), b(2);
  ASSERT_TRUE(write_notes(a, "abcde").ok());
  ASSERT_TRUE(b.edit([&](Transaction& t) { return b.get_map("settings").insert(&t, "k", KelmValue(1)); }).ok());
  ASSERT_TRUE(a.import(*b.export_updates({})).ok());
  ASSERT_TRUE(a.edit([&](Transaction& t) { return a.get_text("notes").insert(&t, 5, "f"); }).ok());
  const Frontiers root = a.oplog_frontiers();
  ASSERT_EQ(root, Frontiers::from_id(ID{1, 5}));
  KelmDoc copy = loaded(3, *a.export_blob(ExportShallowSnapshot{root}));
  const KelmValue value = *copy.get_deep_value();
  // b edits on its own op alone, without a's.
  ASSERT_TRUE(b.edit([&](Transaction& t) { return b.get_map("settings").insert(&t, "k", KelmValue(2)); }).ok());
  auto refused = copy.import(*b.export_updates(a.oplog_vv()));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::ImportUpdatesThatDependsOnOutdatedVersion);
  EXPECT_EQ(*copy.get_deep_value(), value);
}

// One blob with a change on the trimmed past and one on the head: the head's change is imported
// and heard, and the import still fails, naming the dropped change.
TEST(ShallowSnapshot, AnImportPartlyOnTheTrimmedPastKeepsTheRestAndFails) {
  TwoPartHistory h;
  KelmDoc fork(5);
  ASSERT_TRUE(fork.import(*h.doc.export_blob(ExportSnapshotAt{Frontiers::from_id({1, 0})})).ok());
  ASSERT_TRUE(add_cue(fork, "Fork 1").ok());
  KelmDoc head = loaded(6, *h.doc.export_blob(ExportSnapshot{}));
  ASSERT_TRUE(add_cue(head, "On the head").ok());
  KelmDoc both = loaded(7, *h.doc.export_blob(ExportSnapshot{}));
  ASSERT_TRUE(both.import(*fork.export_updates(both.oplog_vv())).ok());
  ASSERT_TRUE(both.import(*head.export_updates(both.oplog_vv())).ok());

  KelmDoc b = loaded(2, *h.doc.export_blob(ExportShallowSnapshot{h.root}));
  int events = 0;
  b.subscribe([&](const DocEvent&) { ++events; });
  auto partly = b.import(*both.export_updates(b.oplog_vv()));
  ASSERT_FALSE(partly.ok());
  EXPECT_EQ(partly.error().kind(), KelmErrorKind::ImportUpdatesThatDependsOnOutdatedVersion);
  EXPECT_EQ(b.oplog_vv(), head.oplog_vv());
  EXPECT_EQ(*b.get_deep_value(), *head.get_deep_value());
  EXPECT_EQ(events, 1);
}

TEST(ShallowSnapshot, ARemoteChangeOnTopOfTheKeptHistoryApplies) {
  TwoPartHistory h;
  KelmDoc b = loaded(2, *h.doc.export_blob(ExportShallowSnapshot{h.root}));
  ASSERT_TRUE(add_cue(h.doc, "later").ok());
  auto imported = b.import(*h.doc.export_updates(b.oplog_vv()));
  ASSERT_TRUE(imported.ok()) << imported.error().to_string();
  EXPECT_EQ(b.oplog_vv(), h.doc.oplog_vv());
  EXPECT_EQ(*b.get_deep_value(), *h.doc.get_deep_value());
  EXPECT_TRUE(b.export_blob(ExportSnapshot{}).ok());
}

// A style whose text was all deleted can never show again in a trimmed history: its value is
// not written into the root's state (nor the state section), in a shallow and a state-only
// export alike, while a style that still covers text keeps its own.
TEST(ShallowSnapshot, AStyleNoTextCoversIsWrittenWithoutItsValue) {
  const std::string dead = "Qx7vK2mZ9pLw4Rt8Yb", live = "Hn3sJ6cV1dF5gT0eMu";
  for (const bool state_only : {false, true}) {
    KelmDoc doc(1);
    doc.config_text_style("colour", ExpandRule::None);
    TextHandler notes = doc.get_text("notes");
    ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                  WF_TRY_VOID(notes.insert(&t, 0, "Blackout. House lights."));
                  WF_TRY_VOID(notes.mark(&t, 0, 9, "colour", KelmValue::string(dead)));
                  return notes.mark(&t, 10, 16, "colour", KelmValue::string(live));
                }).ok());
    ASSERT_TRUE(doc.edit([&](Transaction& t) { return notes.delete_range(&t, 0, 10); }).ok());
    const Frontiers at = doc.oplog_frontiers();
    auto blob = state_only ? doc.export_blob(ExportStateOnly{at}) : doc.export_blob(ExportShallowSnapshot{at});
    ASSERT_TRUE(blob.ok());
    const std::string bytes(blob->begin(), blob->end());
    EXPECT_EQ(bytes.find(dead), std::string::npos) << state_only;
    EXPECT_NE(bytes.find(live), std::string::npos) << state_only;
    KelmDoc peer(2);
    ASSERT_TRUE(peer.import(*blob).ok());
    EXPECT_EQ(peer.get_text("notes").to_string(), "House lights.");
    EXPECT_EQ(*peer.get_deep_value(), *doc.get_deep_value());
  }
}

TEST(StateOnlySnapshot, HoldsTheStateAtTheVersionAndLeavesTheDocumentAsItWas) {
  TwoPartHistory h;
  int events = 0;
  h.doc.subscribe([&](const DocEvent&) { ++events; });
  struct Case {
    const char* name;
    std::optional<Frontiers> at;
    KelmValue expected;
    Frontiers expected_frontiers;
  };
  const Case cases[] = {
      {"older version", h.root, h.value_at_root, h.root},
      {"latest version", std::nullopt, *h.doc.get_deep_value(), h.doc.oplog_frontiers()},
  };
  for (const Case& c : cases) {
    auto blob = h.doc.export_blob(ExportStateOnly{c.at});
    ASSERT_TRUE(blob.ok()) << c.name << ": " << blob.error().to_string();
    KelmDoc b = loaded(2, *blob);
    EXPECT_EQ(*b.get_deep_value(), c.expected) << c.name;
    EXPECT_EQ(b.oplog_frontiers(), c.expected_frontiers) << c.name;
    // The state section is always written, empty when nothing changed since the root.
    auto sections = split_fast_snapshot(BytesView(*blob).subspan(kBlobHeaderSize));
    ASSERT_TRUE(sections.ok());
    EXPECT_TRUE(sections->state_bytes.has_value()) << c.name;
    ASSERT_TRUE(add_cue(b, "after").ok()) << c.name;
  }
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(h.doc.is_detached());
  EXPECT_EQ(h.doc.state_frontiers(), h.doc.oplog_frontiers());
}

// A version that merged concurrent edits has one head per author: the history before it is
// trimmed as before a single head, and the copy goes on with every peer.
TEST(ShallowSnapshot, AVersionOfSeveralHeadsIsTrimmedAsOneOfOneHead) {
  KelmDoc a(1), b(2);
  fill_show(a);
  ASSERT_TRUE(b.import(*a.export_updates({})).ok());
  ASSERT_TRUE(add_cue(a, "A").ok());
  ASSERT_TRUE(write_notes(a, "a: ").ok());
  ASSERT_TRUE(add_cue(b, "B").ok());
  ASSERT_TRUE(write_notes(b, "b: ").ok());
  ASSERT_TRUE(a.import(*b.export_updates(a.oplog_vv())).ok());
  ASSERT_TRUE(b.import(*a.export_updates(b.oplog_vv())).ok());
  const Frontiers merged = a.oplog_frontiers();
  ASSERT_EQ(merged.len(), 2u);
  const KelmValue at_merged = *a.get_deep_value();
  ASSERT_TRUE(add_cue(a, "after").ok());
  auto oplog_size = [](const Bytes& blob) {
    return split_fast_snapshot(BytesView(blob).subspan(kBlobHeaderSize))->oplog_bytes.size();
  };
  const std::size_t whole = oplog_size(*a.export_blob(ExportSnapshot{}));
  struct Case {
    const char* name;
    ExportMode mode;
    KelmValue value;
  };
  const Case cases[] = {
      {"shallow", ExportShallowSnapshot{merged}, *a.get_deep_value()},
      {"state only", ExportStateOnly{merged}, at_merged},
  };
  for (const Case& c : cases) {
    auto blob = a.export_blob(c.mode);
    ASSERT_TRUE(blob.ok()) << c.name << ": " << blob.error().to_string();
    EXPECT_LT(oplog_size(*blob), whole) << c.name;
    KelmDoc copy = loaded(3, *blob);
    EXPECT_EQ(*copy.get_deep_value(), c.value) << c.name;
    auto before = copy.checkout(Frontiers());
    ASSERT_FALSE(before.ok()) << c.name;
    EXPECT_EQ(before.error().kind(), KelmErrorKind::SwitchToVersionBeforeShallowRoot) << c.name;
    ASSERT_TRUE(copy.checkout(merged).ok()) << c.name;
    EXPECT_EQ(*copy.get_deep_value(), at_merged) << c.name;
    ASSERT_TRUE(copy.checkout_to_latest().ok()) << c.name;
    // Edits on every side meet: the copy's, the whole history's, and one made on the merge.
    ASSERT_TRUE(add_cue(copy, "copy").ok()) << c.name;
    KelmDoc peer = loaded(4, *b.export_blob(ExportSnapshot{}));
    ASSERT_TRUE(add_cue(peer, "peer").ok());
    ASSERT_TRUE(copy.import(*peer.export_updates(copy.oplog_vv())).ok()) << c.name;
    ASSERT_TRUE(peer.import(*a.export_updates(peer.oplog_vv())).ok()) << c.name;
    ASSERT_TRUE(copy.import(*peer.export_updates(copy.oplog_vv())).ok()) << c.name;
    ASSERT_TRUE(peer.import(*copy.export_updates(peer.oplog_vv())).ok()) << c.name;
    EXPECT_EQ(*copy.get_deep_value(), *peer.get_deep_value()) << c.name;
    // The copy is written again from its own root.
    KelmDoc again = loaded(5, *copy.export_blob(ExportSnapshot{}));
    EXPECT_EQ(*again.get_deep_value(), *copy.get_deep_value()) << c.name;
    EXPECT_FALSE(again.checkout(Frontiers()).ok()) << c.name;
  }
  // Nothing to cut: the whole history is kept.
  KelmDoc kept = loaded(6, *a.export_blob(ExportShallowSnapshot{Frontiers()}));
  EXPECT_TRUE(kept.checkout(Frontiers()).ok());
}

// A start of two heads, one of them a text op on an op of its own peer that the start leaves
// out: the export loads, with the value and version of its source, and edits go on from it.
TEST(ShallowSnapshot, AStartOfConcurrentHeadsLoadsWhatItExports) {
  KelmDoc one(1), two(2);
  ASSERT_TRUE(two.edit([&](Transaction& t) { return two.get_map("settings").insert(&t, "k", KelmValue(1)); }).ok());
  ASSERT_TRUE(write_notes(two, "x").ok());
  ASSERT_TRUE(one.edit([&](Transaction& t) { return one.get_map("settings").insert(&t, "k", KelmValue(2)); }).ok());
  ASSERT_TRUE(one.import(*two.export_updates({})).ok());
  const Frontiers heads = one.oplog_frontiers();
  ASSERT_EQ(heads, (Frontiers{ID{1, 0}, ID{2, 1}}));
  ASSERT_TRUE(two.edit([&](Transaction& t) { return two.get_map("settings").insert(&t, "k", KelmValue(3)); }).ok());
  ASSERT_TRUE(one.import(*two.export_updates(one.oplog_vv())).ok());
  auto blob = one.export_blob(ExportShallowSnapshot{heads});
  ASSERT_TRUE(blob.ok()) << blob.error().to_string();
  KelmDoc copy(3);
  auto status = copy.import(*blob);
  ASSERT_TRUE(status.ok()) << status.error().to_string();
  EXPECT_EQ(*copy.get_deep_value(), *one.get_deep_value());
  EXPECT_EQ(copy.oplog_frontiers(), one.oplog_frontiers());
  ASSERT_TRUE(write_notes(copy, "y").ok());
  ASSERT_TRUE(one.import(*copy.export_updates(one.oplog_vv())).ok());
  EXPECT_EQ(*copy.get_deep_value(), *one.get_deep_value());
}

// A copy loaded from a shallow snapshot whose start merged concurrent typing exports itself
// whole again, from that start.
TEST(ShallowSnapshot, ACopyOfAStartAfterConcurrentTypingExportsASnapshot) {
  KelmDoc one(1), two(2);
  ASSERT_TRUE(write_notes(one, "abc").ok());
  ASSERT_TRUE(two.import(*one.export_updates({})).ok());
  ASSERT_TRUE(one.edit([&](Transaction& t) { return one.get_text("notes").insert(&t, 3, "de"); }).ok());
  ASSERT_TRUE(two.edit([&](Transaction& t) { return two.get_text("notes").insert(&t, 0, "XY"); }).ok());
  ASSERT_TRUE(one.import(*two.export_updates(one.oplog_vv())).ok());
  ASSERT_TRUE(two.import(*one.export_updates(two.oplog_vv())).ok());
  auto blob = one.export_blob(ExportShallowSnapshot{Frontiers::from_id(ID{1, 4})});
  ASSERT_TRUE(blob.ok()) << blob.error().to_string();
  KelmDoc copy = loaded(3, *blob);
  EXPECT_EQ(*copy.get_deep_value(), *one.get_deep_value());
  auto again = copy.export_blob(ExportSnapshot{});
  ASSERT_TRUE(again.ok()) << again.error().to_string();
  KelmDoc second = loaded(4, *again);
  EXPECT_EQ(*second.get_deep_value(), *one.get_deep_value());
  EXPECT_EQ(second.oplog_frontiers(), one.oplog_frontiers());
}

// A document loaded from a shallow snapshot hands on the root table it was given as it came,
// when nothing in it had to go: here one written in small uncompressed blocks, not as this
// engine's own writer would.
TEST(ShallowSnapshot, AReExportAtTheSameRootKeepsTheRootTableAsItCame) {
  TwoPartHistory h;
  Bytes good = *h.doc.export_blob(ExportShallowSnapshot{h.root});
  auto views = *split_fast_snapshot(BytesView(good).subspan(kBlobHeaderSize));
  MemKvSettings other_writer;
  other_writer.block_size = 64;
  other_writer.compression = CompressionType::None;
  MemKvStore read;
  ASSERT_FALSE(read.import_bytes_verified(Bytes(views.shallow_root_state_bytes.begin(),
                                                views.shallow_root_state_bytes.end())).has_value());
  MemKvStore rewritten(other_writer);
  auto items = read.scan(KvBound::unbounded(), KvBound::unbounded());
  while (auto item = items->next()) rewritten.set(item->key, item->value);
  const Bytes root_table = *rewritten.export_bytes();
  ASSERT_NE(root_table, Bytes(views.shallow_root_state_bytes.begin(), views.shallow_root_state_bytes.end()));
  std::optional<Bytes> state;
  if (views.state_bytes) state.emplace(views.state_bytes->begin(), views.state_bytes->end());
  FastSnapshotSections sections{Bytes(views.oplog_bytes.begin(), views.oplog_bytes.end()), std::move(state),
                                root_table};
  KelmDoc b = loaded(2, *write_fast_snapshot_blob(sections));
  Bytes again = *b.export_blob(ExportShallowSnapshot{h.root});
  auto again_views = *split_fast_snapshot(BytesView(again).subspan(kBlobHeaderSize));
  EXPECT_EQ(Bytes(again_views.shallow_root_state_bytes.begin(), again_views.shallow_root_state_bytes.end()),
            root_table);
  EXPECT_EQ(*loaded(3, again).get_deep_value(), *h.doc.get_deep_value());
}

TEST(ShallowSnapshot, RefusedExportsAndRootTablesKeptWithTheHistorysRoot) {
  TwoPartHistory h;
  auto unknown = h.doc.export_blob(ExportShallowSnapshot{Frontiers::from_id({9, 0})});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind(), KelmEncodeErrorKind::FrontiersNotFound);

  Bytes good = *h.doc.export_blob(ExportShallowSnapshot{h.root});
  auto views = *split_fast_snapshot(BytesView(good).subspan(kBlobHeaderSize));
  auto rebuilt = [&](Bytes root) {
    // The state section as the export wrote it: this short kept history carries none.
    std::optional<Bytes> state;
    if (views.state_bytes) state.emplace(views.state_bytes->begin(), views.state_bytes->end());
    FastSnapshotSections s{Bytes(views.oplog_bytes.begin(), views.oplog_bytes.end()), std::move(state), std::move(root)};
    return *write_fast_snapshot_blob(s);
  };
  ShallowRootTable root = *read_root_table(views.shallow_root_state_bytes);
  // The history's start names the root: a root table without its frontiers, or naming another
  // version, loads with the history's, and a re-export carries those.
  struct Case {
    const char* name;
    Bytes blob;
  };
  const Case cases[] = {
      {"no root frontiers", rebuilt(root.state_table)},
      {"root elsewhere", rebuilt(*root_table_with_frontiers(root.state_table, Frontiers::from_id({1, 0})))},
  };
  for (const Case& c : cases) {
    KelmDoc b(2);
    auto loaded_blob = b.import(c.blob);
    ASSERT_TRUE(loaded_blob.ok()) << c.name << ": " << loaded_blob.error().to_string();
    EXPECT_EQ(*b.get_deep_value(), *h.doc.get_deep_value()) << c.name;
    Bytes again = *b.export_blob(ExportShallowSnapshot{h.root});
    auto again_views = *split_fast_snapshot(BytesView(again).subspan(kBlobHeaderSize));
    EXPECT_EQ(read_root_table(again_views.shallow_root_state_bytes)->frontiers, h.root) << c.name;
  }
  // A root table whose frontiers do not decode is refused, and the document stays empty.
  KelmDoc b(2);
  MemKvStore bad_fr;
  ASSERT_FALSE(bad_fr.import_bytes_verified(root.state_table).has_value());
  bad_fr.set(as_bytes_view(kShallowRootFrontiersKey), Bytes{5, 1});
  auto refused = b.import(rebuilt(*bad_fr.export_bytes()));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "Decode error: (Decode Frontiers error)");
  EXPECT_TRUE(b.get_deep_value()->as_map().empty());
  EXPECT_TRUE(b.oplog_vv().empty());
  ASSERT_TRUE(b.import(good).ok()) << "a good blob still loads";
  EXPECT_EQ(*b.get_deep_value(), *h.doc.get_deep_value());
}

// A kept root whose check cannot run (a cue's record names a parent that does not hold it) is
// written again as it was kept, with one warning for the record, rather than failing the export.
TEST(ShallowSnapshot, AKeptRootThatCannotBeCheckedIsExportedVerbatimWithOneWarning) {
  TwoPartHistory h;
  Bytes good = *h.doc.export_blob(ExportShallowSnapshot{h.root});
  auto views = *split_fast_snapshot(BytesView(good).subspan(kBlobHeaderSize));
  MemKvStore root;
  ASSERT_FALSE(root.import_bytes_verified(Bytes(views.shallow_root_state_bytes.begin(),
                                               views.shallow_root_state_bytes.end())).has_value());
  const ContainerID settings = ContainerID::root("settings", ContainerType::map());
  std::optional<ContainerID> cue;
  {
    auto it = root.scan(KvBound::unbounded(), KvBound::unbounded());
    while (auto item = it->next()) {
      auto id = read_container_id(item->key);
      if (!id || !id->is_normal() || !(id->container_type() == ContainerType::map())) continue;
      cue = *id;
      const Bytes record = item->value;
      ContainerFrameHeader header = *read_container_frame_header(record);
      Bytes moved;
      write_container_frame_header(moved, header.type, header.depth, settings);
      moved.insert(moved.end(), record.begin() + static_cast<std::ptrdiff_t>(header.header_len), record.end());
      root.set(item->key, moved);
      break;
    }
  }
  ASSERT_TRUE(cue.has_value());
  std::optional<Bytes> state;
  if (views.state_bytes) state.emplace(views.state_bytes->begin(), views.state_bytes->end());
  const Bytes kept_root = *root.export_bytes();
  FastSnapshotSections sections{Bytes(views.oplog_bytes.begin(), views.oplog_bytes.end()), std::move(state), kept_root};
  KelmDoc b = loaded(2, *write_fast_snapshot_blob(sections));
  EXPECT_EQ(*b.get_deep_value(), *h.doc.get_deep_value());

  std::vector<DiagnosticEvent> said;
  DiagnosticSink previous = set_diagnostic_sink([&](const DiagnosticEvent& e) {
    if (e.target == "kelm_internal::encoding::shallow_snapshot") said.push_back(e);
  });
  auto first = b.export_blob(ExportShallowSnapshot{h.root});
  auto second = b.export_blob(ExportSnapshot{});
  set_diagnostic_sink(std::move(previous));
  ASSERT_TRUE(first.ok()) << first.error().to_string();
  ASSERT_TRUE(second.ok()) << second.error().to_string();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].level, DiagnosticLevel::Warning);
  EXPECT_EQ(said[0].message, "cached shallow root cannot be checked; exporting it verbatim");
  ASSERT_EQ(said[0].fields.size(), 1u);
  EXPECT_EQ(said[0].fields[0].first, "err");
  EXPECT_NE(said[0].fields[0].second.find("its snapshot state encodes parent Some(" + debug_string(settings) + ")"),
            std::string::npos)
      << said[0].fields[0].second;
  // Every container of the kept root is written again, the moved cue's record as kept.
  for (const Bytes& blob : {*first, *second}) {
    auto again = *split_fast_snapshot(BytesView(blob).subspan(kBlobHeaderSize));
    MemKvStore written;
    ASSERT_FALSE(written.import_bytes_verified(Bytes(again.shallow_root_state_bytes.begin(),
                                                    again.shallow_root_state_bytes.end())).has_value());
    EXPECT_EQ(written.get(container_id_to_bytes(*cue)), root.get(container_id_to_bytes(*cue)));
    EXPECT_EQ(*loaded(3, blob).get_deep_value(), *h.doc.get_deep_value());
  }
}

}  // namespace
}  // namespace kelm

namespace kelm {
namespace {

// A root map written 10 times (counters 0..9), then `after` more single-op commits.
KelmDoc map_history(int after) {
  KelmDoc doc(1);
  for (int i = 0; i < 10 + after; ++i) {
    EXPECT_TRUE(doc.edit([&](Transaction& t) { return doc.get_map("m").insert(&t, "k" + std::to_string(i % 7), KelmValue(i)); }).ok());
  }
  return doc;
}

TEST(ShallowSnapshot, AKeptHistoryOf256OpsOrFewerIsReplayedOntoTheRootByTheImporter) {
  struct Case {
    int after;
    bool state_section;
  };
  for (const Case c : {Case{0, false}, Case{255, false}, Case{256, true}}) {
    SCOPED_TRACE("kept ops " + std::to_string(c.after + 1));
    KelmDoc source = map_history(c.after);
    const Frontiers root = Frontiers::from_id(ID{1, 9});
    auto blob = source.export_blob(ExportShallowSnapshot{root});
    ASSERT_TRUE(blob.ok());
    auto sections = split_fast_snapshot(BytesView(*blob).subspan(kBlobHeaderSize));
    ASSERT_TRUE(sections.ok());
    EXPECT_EQ(sections->state_bytes.has_value(), c.state_section);
    int events = 0;
    KelmDoc b(2);
    b.subscribe([&](const DocEvent& e) { events += int(e.diffs.size()); });
    ASSERT_TRUE(b.import(*blob).ok());
    EXPECT_EQ(*b.get_deep_value(), *source.get_deep_value());
    EXPECT_EQ(b.state_frontiers(), source.oplog_frontiers());
    EXPECT_EQ(events, 1) << "one whole-document report of the root map";
    // The kept history is there to check out, and the document edits on from its latest version.
    ASSERT_TRUE(b.checkout(root).ok());
    ASSERT_TRUE(b.checkout_to_latest().ok());
    EXPECT_EQ(*b.get_deep_value(), *source.get_deep_value());
    ASSERT_TRUE(b.edit([&](Transaction& t) { return b.get_map("m").insert(&t, "after", KelmValue(true)); }).ok());
    ASSERT_TRUE(source.import(*b.export_updates(source.oplog_vv())).ok());
    EXPECT_EQ(*b.get_deep_value(), *source.get_deep_value());
  }
}

}  // namespace
}  // namespace kelm

namespace kelm {
namespace shallow_snapshot_test_deleted_roots {

// A root list "old" filled with `fill` values, then emptied (one change per value each way) and
// deleted by the application; then `tail` map writes.
struct DeletedRootHistory {
  KelmDoc doc{1};
  Frontiers filled, emptied, latest;
  DeletedRootHistory(int fill, int tail) {
    for (int i = 0; i < fill; ++i) {
      EXPECT_TRUE(doc.edit([&](Transaction& t) { return doc.get_list("old").insert(&t, 0, KelmValue(i)); }).ok());
    }
    filled = doc.oplog_frontiers();
    for (int i = 0; i < fill; ++i) {
      EXPECT_TRUE(doc.edit([&](Transaction& t) { return doc.get_list("old").delete_range(&t, 0, 1); }).ok());
    }
    emptied = doc.oplog_frontiers();
    for (int i = 0; i < tail; ++i) {
      EXPECT_TRUE(doc.edit([&](Transaction& t) { return doc.get_map("m").insert(&t, "k", KelmValue(i)); }).ok());
    }
    latest = doc.oplog_frontiers();
    doc.config().roots.mark_deleted(ContainerID::root("old", ContainerType::list()));
  }
};

// A copy shows what its origin shows, whichever version the trimmed copy starts at and whether
// the importer replays the kept history or loads the state section over the root table; the
// copy keeps hiding the deleted root when it travels its own history and back.
TEST(ShallowSnapshot, ADeletedEmptyRootStaysHiddenInACopyCutBeforeOrAfterItsDeletion) {
  struct Case {
    const char* name;
    int tail;
    Frontiers DeletedRootHistory::*cut;  // the shallow start, or the state-only version
    bool state_only;
  };
  const Case cases[] = {
      {"cut while full, kept history replayed", 2, &DeletedRootHistory::filled, false},
      {"cut while full, state table over the root table", 300, &DeletedRootHistory::filled, false},
      {"cut after the emptying, replayed", 2, &DeletedRootHistory::emptied, false},
      {"cut after the emptying, state table", 300, &DeletedRootHistory::emptied, false},
      {"state only at the emptying", 2, &DeletedRootHistory::emptied, true},
      {"state only at the latest version", 300, &DeletedRootHistory::latest, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeletedRootHistory h(3, c.tail);
    const Frontiers& cut = h.*c.cut;
    ASSERT_TRUE(h.doc.checkout(c.state_only ? cut : h.latest).ok());
    const std::string origin = to_json_text(*h.doc.get_deep_value());
    ASSERT_TRUE(h.doc.checkout_to_latest().ok());
    ASSERT_EQ(origin.find("old"), std::string::npos) << origin;
    const ExportMode mode = c.state_only ? ExportMode(ExportStateOnly{cut}) : ExportMode(ExportShallowSnapshot{cut});
    auto blob = h.doc.export_blob(mode);
    ASSERT_TRUE(blob.ok()) << blob.error().to_string();
    KelmDoc copy = loaded(2, *blob);
    EXPECT_EQ(to_json_text(*copy.get_deep_value()), origin);
    // Travelling its own history and back rebuilds the root's state: it stays hidden.
    ASSERT_TRUE(copy.checkout(cut).ok());
    ASSERT_TRUE(copy.checkout_to_latest().ok());
    EXPECT_EQ(to_json_text(*copy.get_deep_value()), origin);
    // Written again, the copy's own snapshot carries the deletion on.
    KelmDoc again = loaded(3, *copy.export_blob(ExportSnapshot{}));
    EXPECT_EQ(to_json_text(*again.get_deep_value()), origin);
    // A deleted root that holds something again shows, as in the origin.
    ASSERT_TRUE(copy.edit([&](Transaction& t) { return copy.get_list("old").insert(&t, 0, KelmValue::string("back")); }).ok());
    EXPECT_NE(to_json_text(*copy.get_deep_value()).find("back"), std::string::npos);
  }
}

}  // namespace shallow_snapshot_test_deleted_roots
}  // namespace kelm
