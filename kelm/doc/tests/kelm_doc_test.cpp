#include "kelm/doc/kelm_doc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <boost/json/parse.hpp>

#include "base/debug_quote.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/json/value_json.hpp"

namespace kelm {
namespace {

using testing::add_cue;

TEST(KelmDoc, PeersExchangeUpdatesSinceEachOthersVersion) {
  KelmDoc a(1), b(2);
  ASSERT_TRUE(add_cue(a, "LX 1").ok());
  ASSERT_TRUE(a.edit([&](Transaction& t) { return a.get_text("notes").insert(&t, 0, "Act one"); }).ok());
  ASSERT_TRUE(b.edit([&](Transaction& t) { return b.get_map("settings").insert(&t, "preWait", KelmValue(0.5)); }).ok());
  auto to_b = a.export_updates(b.oplog_vv());
  auto to_a = b.export_updates(a.oplog_vv());
  ASSERT_TRUE(to_b.ok() && to_a.ok());
  ASSERT_TRUE(b.import(*to_b).ok());
  ASSERT_TRUE(a.import(*to_a).ok());
  auto va = a.get_deep_value(), vb = b.get_deep_value();
  ASSERT_TRUE(va.ok() && vb.ok());
  EXPECT_EQ(*va, *vb);
  EXPECT_EQ(to_json_value(*va), boost::json::parse(R"({"cues": [{"label": "LX 1", "done": false}],
      "notes": "Act one", "settings": {"preWait": 0.5}})"))
      << to_json_text(*va);
  EXPECT_EQ(a.oplog_vv(), b.oplog_vv());
  EXPECT_EQ(a.state_frontiers(), a.oplog_frontiers());
}

// A child container set in place of a movable-list value reaches a peer whole, and so do later
// edits inside it; a snapshot of the peer holds the same.
TEST(KelmDoc, AChildContainerSetIntoAMovableListReachesThePeer) {
  KelmDoc a(1), b(2);
  MovableListHandler order = a.get_movable_list("order");
  auto sync = [&] {
    auto update = a.export_updates(b.oplog_vv());
    ASSERT_TRUE(update.ok());
    ASSERT_TRUE(b.import(*update).ok());
  };
  ASSERT_TRUE(a.edit([&](Transaction& t) { return order.push(&t, KelmValue::string("LX 1")); }).ok());
  sync();
  MapHandler cue;
  ASSERT_TRUE(cue.insert(nullptr, "label", KelmValue::string("LX 2")).ok());
  std::optional<Handler> child;
  ASSERT_TRUE(a.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                 WF_TRY(child, order.set_container(&t, 0, Handler(cue)));
                 return {};
               }).ok());
  sync();
  MapHandler placed = *child->get_if<MapHandler>();
  ASSERT_TRUE(a.edit([&](Transaction& t) { return placed.insert(&t, "page", KelmValue(7)); }).ok());
  sync();
  EXPECT_EQ(to_json_text(b.get_movable_list("order").get_deep_value()), R"([{"label":"LX 2","page":7}])");
  auto va = a.get_deep_value(), vb = b.get_deep_value();
  ASSERT_TRUE(va.ok() && vb.ok());
  EXPECT_EQ(*va, *vb);
  auto snapshot = b.export_blob(ExportSnapshot{});
  ASSERT_TRUE(snapshot.ok());
  KelmDoc c(3);
  ASSERT_TRUE(c.import(*snapshot).ok());
  auto vc = c.get_deep_value();
  ASSERT_TRUE(vc.ok());
  EXPECT_EQ(*vc, *vb);
}

// Typing into a cue's notes, then importing a peer's removal of the cue: the next keystroke is
// refused, though the notes were found alive by the keystroke before.
TEST(KelmDoc, NotesTypedIntoAreRefusedOnceAPeersRemovalOfTheirCueArrives) {
  KelmDoc a(1), b(2);
  MapHandler show = a.get_map("show");
  std::optional<Handler> notes;
  ASSERT_TRUE(a.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                 WF_TRY(Handler made, show.insert_container(&t, "cue", Handler(MapHandler())));
                 MapHandler cue = *made.get_if<MapHandler>();
                 WF_TRY(notes, cue.insert_container(&t, "notes", Handler(TextHandler())));
                 return {};
               }).ok());
  TextHandler text = *notes->get_if<TextHandler>();
  ASSERT_TRUE(a.edit([&](Transaction& t) { return text.insert(&t, 0, "go"); }).ok());
  auto to_b = a.export_updates(b.oplog_vv());
  ASSERT_TRUE(to_b.ok() && b.import(*to_b).ok());
  ASSERT_TRUE(b.edit([&](Transaction& t) { return b.get_map("show").remove(&t, "cue"); }).ok());
  auto to_a = b.export_updates(a.oplog_vv());
  ASSERT_TRUE(to_a.ok() && a.import(*to_a).ok());
  auto refused = a.edit([&](Transaction& t) { return text.insert(&t, 2, "!"); });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::ContainerDeleted);
}

TEST(KelmDoc, LocalUpdatesReachAnotherPeerInAnyOrder) {
  KelmDoc a(1), b(2);
  std::vector<Bytes> blobs;
  a.subscribe_local_update([&](const Bytes& blob) { blobs.push_back(blob); });
  ASSERT_TRUE(add_cue(a, "LX 1").ok());
  ASSERT_TRUE(add_cue(a, "SQ 2").ok());
  ASSERT_EQ(blobs.size(), 2u);
  // The second commit depends on the first: it waits until the first arrives.
  auto early = b.import(blobs[1]);
  ASSERT_TRUE(early.ok()) << early.error().to_string();
  EXPECT_FALSE(early->pending.empty());
  const KelmMap& waiting = b.get_deep_value()->as_map();
  EXPECT_TRUE(!waiting.count("cues") || waiting.at("cues").as_list().empty());
  ASSERT_TRUE(b.import(blobs[0]).ok());
  EXPECT_EQ(*b.get_deep_value(), *a.get_deep_value());
}

// Roots the document was told are deleted drop out of its deep value while empty; with empty
// roots hidden, only counters stay among the empty ones.
TEST(KelmDoc, TheDeepValueLeavesOutDeletedAndHiddenEmptyRoots) {
  KelmDoc doc(1);
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY_VOID(doc.get_map("settings").insert(&t, "fps", KelmValue(24)));
                   WF_TRY_VOID(doc.get_counter("takes").increment(&t, 0));
                   WF_TRY_VOID(doc.get_counter("spent").increment(&t, 0));
                   WF_TRY_VOID(doc.get_list("cues").insert(&t, 0, KelmValue(1)));
                   return doc.get_list("cues").delete_range(&t, 0, 1);
                 }).ok());
  auto names = [&] {
    std::vector<std::string> out;
    const KelmValue deep = *doc.get_deep_value();
    for (const auto& [name, value] : deep.as_map()) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(), (Names{"cues", "settings", "spent", "takes"}));
  doc.config().roots.mark_deleted(ContainerID::root("spent", ContainerType::counter()));
  doc.config().roots.mark_deleted(ContainerID::root("settings", ContainerType::map()));
  EXPECT_EQ(names(), (Names{"cues", "settings", "takes"}));  // the map still holds a key
  doc.config().roots.hide_empty.store(true);
  EXPECT_EQ(names(), (Names{"settings", "takes"}));
}

// A snapshot leaves a deleted root out while it is empty, so that a copy loaded from it shows
// the value of its origin; a deleted root that still holds something stays.
TEST(KelmDoc, ASnapshotCopyLeavesOutADeletedEmptyRoot) {
  KelmDoc doc(1);
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY_VOID(doc.get_list("old cues").insert(&t, 0, KelmValue(1)));
                   WF_TRY_VOID(doc.get_list("old cues").delete_range(&t, 0, 1));
                   WF_TRY_VOID(doc.get_map("kept").insert(&t, "k", KelmValue(1)));
                   return doc.get_list("cues").insert(&t, 0, KelmValue(2));
                 }).ok());
  doc.config().roots.mark_deleted(ContainerID::root("old cues", ContainerType::list()));
  doc.config().roots.mark_deleted(ContainerID::root("kept", ContainerType::map()));
  const KelmValue origin = *doc.get_deep_value();
  ASSERT_FALSE(origin.as_map().count("old cues"));
  KelmDoc copy = testing::loaded(2, *doc.export_blob(ExportSnapshot{}));
  EXPECT_EQ(to_json_text(*copy.get_deep_value()), to_json_text(origin));
  EXPECT_EQ(copy.oplog_vv(), doc.oplog_vv());
}

// A root name no snapshot or update can carry is refused at the first edit and made by no read,
// so the document's own exports always load again, with every root it holds.
TEST(KelmDoc, RootNamesNoExportCanCarryAreRefusedAndExportsLoadAgain) {
  KelmDoc doc(1);
  ASSERT_TRUE(add_cue(doc, "LX 1").ok());
  const std::string names[] = {"", "act/1", std::string("act\0" "1", 5)};
  for (const std::string& name : names) {
    SCOPED_TRACE(base::debug_quoted(name));
    const std::function<base::Result<void, KelmError>(Transaction&)> edits[] = {
        [&](Transaction& t) { return doc.get_map(name).insert(&t, "k", KelmValue(1)); },
        [&](Transaction& t) { return doc.get_list(name).insert(&t, 0, KelmValue(1)); },
        [&](Transaction& t) { return doc.get_text(name).insert(&t, 0, "x"); },
        [&](Transaction& t) { return doc.get_counter(name).increment(&t, 1); },
    };
    for (const auto& edit : edits) {
      auto refused = doc.edit(edit);
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.error().kind(), KelmErrorKind::InvalidRootContainerName);
    }
    EXPECT_EQ(doc.get_list(name).get_value(), KelmValue::list({}));
  }
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_map("settings").insert(&t, "fps", KelmValue(24)); }).ok());
  const KelmValue value = *doc.get_deep_value();
  EXPECT_EQ(value.as_map().size(), 2u);
  for (const ExportMode& mode : {ExportMode(ExportSnapshot{}), ExportMode(ExportUpdates{})}) {
    KelmDoc copy(2);
    auto imported = copy.import(*doc.export_blob(mode));
    ASSERT_TRUE(imported.ok()) << imported.error().to_string();
    EXPECT_EQ(*copy.get_deep_value(), value);
  }
}

TEST(KelmDoc, ABadBlobChangesNothing) {
  KelmDoc a(1), b(2);
  ASSERT_TRUE(add_cue(a, "LX 1").ok());
  ASSERT_TRUE(add_cue(b, "B 1").ok());
  Bytes good = *a.export_updates({});
  KelmValue before = *b.get_deep_value();
  VersionVector vv = b.oplog_vv();
  Bytes flipped = good;
  flipped.back() ^= 0x40;
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", Bytes{}},
      {"header only", Bytes(good.begin(), good.begin() + 22)},
      {"a flipped body bit", flipped},
  };
  for (const auto& [name, blob] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(b.import(blob).ok());
    EXPECT_EQ(*b.get_deep_value(), before);
    EXPECT_EQ(b.oplog_vv(), vv);
  }
  ASSERT_TRUE(b.import(good).ok());
  EXPECT_EQ(b.get_deep_value()->as_map().at("cues").as_list().size(), 2u);
}

TEST(KelmDoc, ImportingDuringATransactionIsRefused) {
  KelmDoc a(1), b(2);
  ASSERT_TRUE(add_cue(a, "LX 1").ok());
  Bytes blob = *a.export_updates({});
  auto txn = Transaction::start(b.core());
  ASSERT_TRUE(txn.ok());
  auto refused = b.import(blob);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::ImportWhenInTxn);
  txn->commit();
  EXPECT_TRUE(b.import(blob).ok());
}

// A blob that is no blob is refused as such, also while a transaction is open: the split and the
// checksum come before the document is looked at.
TEST(KelmDoc, AMalformedBlobIsRefusedAsSuchDuringATransaction) {
  KelmDoc a(1);
  ASSERT_TRUE(add_cue(a, "LX 1").ok());
  const Bytes good = *a.export_updates({});
  Bytes bad_magic = good;
  bad_magic[0] ^= 0xFF;
  Bytes flipped = good;
  flipped.back() ^= 0x01;
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", Bytes{}},
      {"21 bytes", Bytes(good.begin(), good.begin() + 21)},
      {"bad magic", bad_magic},
      {"checksum mismatch", flipped},
  };
  for (const auto& [name, blob] : cases) {
    SCOPED_TRACE(name);
    KelmDoc idle(2), busy(3);
    auto expected = idle.import(blob);
    ASSERT_FALSE(expected.ok());
    auto txn = Transaction::start(busy.core());
    ASSERT_TRUE(txn.ok());
    auto refused = busy.import(blob);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().to_string(), expected.error().to_string());
    txn->commit();
  }
}

// A snapshot taken while a transaction is open would carry the edit in its state but not in its
// history: the peer that loads it and then the committed change would show the edit twice.
TEST(KelmDoc, ASnapshotIsRefusedWhileATransactionIsOpen) {
  const ExportMode snapshots[] = {ExportSnapshot{}, ExportSnapshotAt{Frontiers()}, ExportStateOnly{},
                                  ExportShallowSnapshot{Frontiers()}};
  for (const ExportMode& mode : snapshots) {
    KelmDoc a(1), b(2);
    ASSERT_TRUE(a.edit([&](Transaction& t) { return a.get_text("notes").insert(&t, 0, "Act "); }).ok());
    ASSERT_TRUE(b.import(*a.export_updates({})).ok());
    const VersionVector b_had = b.oplog_vv();
    auto txn = Transaction::start(a.core());
    ASSERT_TRUE(txn.ok());
    ASSERT_TRUE(a.get_text("notes").insert(&*txn, 4, "one").ok());
    auto during = a.export_blob(mode);
    EXPECT_FALSE(during.ok()) << mode.index();
    if (!during) {
      EXPECT_EQ(during.error().kind(), KelmEncodeErrorKind::InternalError);
      EXPECT_EQ(during.error().text().rfind("state is unexpectedly still in a transaction at "),
                during.error().text().find(':') + 2)
          << during.error().text();
    }
    txn->commit();
    // Had it been written, a fresh peer would load it and then take the change again.
    KelmDoc c(3);
    if (during) ASSERT_TRUE(c.import(*during).ok());
    ASSERT_TRUE(c.import(*a.export_updates({})).ok());
    ASSERT_TRUE(b.import(*a.export_updates(b_had)).ok());
    EXPECT_EQ(c.get_text("notes").to_string(), "Act one");
    EXPECT_EQ(b.get_text("notes").to_string(), "Act one");
  }
}

// An imported write made beside the local one that wins is reported when it changes the value:
// an import beside the state's version resolves the map from the history and applies what
// differs at the target, as a checkout does.
TEST(KelmDoc, AnImportedMapWriteThatWinsIsReportedWhenItChangesTheValue) {
  struct Case {
    const char* name;
    double written;
    std::size_t reported;
  };
  const Case cases[] = {{"another value", 0.7, 1}, {"the same value", 0.5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KelmDoc a(1), b(2);
    ASSERT_TRUE(a.edit([&](Transaction& t) { return a.get_map("settings").insert(&t, "preWait", KelmValue(0.5)); }).ok());
    // b's write comes later in Lamport time, so it wins.
    ASSERT_TRUE(b.edit([&](Transaction& t) { return b.get_map("other").insert(&t, "x", KelmValue(1)); }).ok());
    ASSERT_TRUE(
        b.edit([&](Transaction& t) { return b.get_map("settings").insert(&t, "preWait", KelmValue(c.written)); }).ok());
    std::vector<IdLp> reported;
    a.subscribe([&](const DocEvent& e) {
      for (const ContainerDiffEvent& d : e.diffs) {
        const auto* map = std::get_if<ResolvedMapDelta>(&d.diff);
        if (!map || d.id != ContainerID::root("settings", ContainerType::map())) continue;
        if (auto found = map->find("preWait"); found != map->end()) reported.push_back(found->second.idlp);
      }
    });
    ASSERT_TRUE(a.import(*b.export_updates(a.oplog_vv())).ok());
    ASSERT_EQ(reported.size(), c.reported);
    if (!reported.empty()) EXPECT_EQ(reported[0].peer, 2u);
    EXPECT_EQ(a.get_map("settings").get_value().as_map().at("preWait"), KelmValue(c.written));
  }
}

}  // namespace
}  // namespace kelm

namespace kelm::kelm_doc_test_beside {
namespace {

// Both replicas share a map write; then the source edits one container of each kind (and the
// shared map), the other replica only the shared map. The source's import of the other's change
// reports the shared map alone: its own containers are where they were.
TEST(KelmDoc, AnImportBesideTheSourcesOwnEditsReportsOnlyWhatItChanged) {
  using Edit = std::function<base::Result<void, KelmError>(KelmDoc&, Transaction&)>;
  struct Case {
    const char* what;
    Edit source;
  };
  const Case cases[] = {
      {"movable list", [](KelmDoc& d, Transaction& t) { return d.get_movable_list("ml").push(&t, KelmValue(1)); }},
      {"list", [](KelmDoc& d, Transaction& t) { return d.get_list("l").insert(&t, 0, KelmValue(1)); }},
      {"text", [](KelmDoc& d, Transaction& t) { return d.get_text("t").insert(&t, 0, "ab"); }},
      {"counter", [](KelmDoc& d, Transaction& t) { return d.get_counter("c").increment(&t, 2); }},
      {"map key of its own", [](KelmDoc& d, Transaction& t) { return d.get_map("m").insert(&t, "own", KelmValue(1)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KelmDoc source(1), other(2);
    ASSERT_TRUE(source.edit([&](Transaction& t) { return source.get_map("m").insert(&t, "k", KelmValue(0)); }).ok());
    ASSERT_TRUE(other.import(*source.export_updates({})).ok());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(source.edit([&](Transaction& t) { return c.source(source, t); }).ok());
    ASSERT_TRUE(source.edit([&](Transaction& t) { return source.get_map("m").insert(&t, "a", KelmValue(1)); }).ok());
    ASSERT_TRUE(other.edit([&](Transaction& t) { return other.get_map("m").insert(&t, "b", KelmValue(2)); }).ok());
    std::vector<std::string> reported;
    source.subscribe([&](const DocEvent& e) {
      for (const ContainerDiffEvent& d : e.diffs) reported.push_back(to_string(d.id));
    });
    ASSERT_TRUE(source.import(*other.export_updates(source.oplog_vv())).ok());
    EXPECT_EQ(reported, std::vector<std::string>{"cid:root-m:Map"});
    ASSERT_TRUE(other.import(*source.export_updates(other.oplog_vv())).ok());
    EXPECT_EQ(to_json_text(*source.get_deep_value()), to_json_text(*other.get_deep_value()));
  }
}

}  // namespace
}  // namespace kelm::kelm_doc_test_beside
