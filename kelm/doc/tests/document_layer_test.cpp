// The document as a whole: replicas that meet the same ops by different roads show the same
// roots, checkouts detach and attach the document, the history at the empty version, deletes
// on runs typed backwards converging whatever order the replicas hear each other in, and the
// release of a poisoned document.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/doc_state/diff_recorder.hpp"
#include <boost/json/parse.hpp>

#include "kelm/json/value_json.hpp"

namespace kelm::document_layer_test {
namespace {

using Edit = std::function<base::Result<void, KelmError>(KelmDoc&)>;

KelmValue json(const char* text) { return from_json_value(boost::json::parse(text)); }

Bytes updates_since(const KelmDoc& doc, const VersionVector& from) {
  auto blob = doc.export_updates(from);
  EXPECT_TRUE(blob.ok());
  return blob.ok() ? *blob : Bytes();
}

// Three replicas start from base (a snapshot) and each makes its edit; then every replica hears
// the other two in both orders, and a fresh replica hears all three in each of the six orders.
// Every one of them must end with the same value, which is returned.
KelmValue converge_in_every_order(const Bytes& base, const std::vector<Edit>& edits) {
  std::vector<Bytes> updates;
  VersionVector base_vv = testing::loaded(50, base).oplog_vv();
  for (std::size_t i = 0; i < edits.size(); ++i) {
    KelmDoc doc = testing::loaded(static_cast<PeerID>(i + 1), base);
    EXPECT_TRUE(edits[i](doc).ok()) << "edit " << i;
    updates.push_back(updates_since(doc, base_vv));
  }
  std::vector<KelmValue> values;
  std::vector<std::size_t> order(updates.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  do {
    // The replica that made the first edit, hearing the others in this order.
    KelmDoc own = testing::loaded(static_cast<PeerID>(order[0] + 1), base);
    EXPECT_TRUE(edits[order[0]](own).ok());
    KelmDoc fresh = testing::loaded(60, base);
    for (std::size_t i : order) {
      EXPECT_TRUE(fresh.import(updates[i]).ok());
      if (i != order[0]) EXPECT_TRUE(own.import(updates[i]).ok());
    }
    values.push_back(*own.get_deep_value());
    values.push_back(*fresh.get_deep_value());
  } while (std::next_permutation(order.begin(), order.end()));
  for (const KelmValue& v : values) EXPECT_EQ(v, values.front()) << to_json_text(v) << " against " << to_json_text(values.front());
  return values.front();
}

Bytes snapshot_of(const KelmDoc& doc) {
  auto blob = doc.export_blob(ExportSnapshot{});
  EXPECT_TRUE(blob.ok());
  return blob.ok() ? *blob : Bytes();
}

// A root a peer wrote into and emptied shows, empty, in every replica that holds those ops: one
// that had edited on its own first computes the import's delta, where the list's ops add up to
// nothing, and still shows the list after a checkout away and back.
TEST(DocumentRoots, ARootWrittenAndEmptiedShowsInEveryReplicaWhateverTheOrder) {
  KelmDoc empty(40);
  const Edit empty_list = [](KelmDoc& doc) -> base::Result<void, KelmError> {
    ListHandler x = doc.get_list("x");
    WF_TRY_VOID(doc.edit([&](Transaction& t) { return x.insert(&t, 0, KelmValue(1)); }));
    return doc.edit([&](Transaction& t) { return x.delete_range(&t, 0, 1); });
  };
  const Edit notes = [](KelmDoc& doc) { return testing::write_notes(doc, "Act 1"); };
  const Edit settings = [](KelmDoc& doc) {
    return doc.edit([&](Transaction& t) { return doc.get_map("settings").insert(&t, "fps", KelmValue(25)); });
  };
  const KelmValue value = converge_in_every_order(snapshot_of(empty), {empty_list, notes, settings});
  ASSERT_TRUE(value.is_map());
  ASSERT_EQ(value.as_map().count("x"), 1u) << to_json_text(value);
  EXPECT_EQ(value.as_map().at("x"), KelmValue::list({}));

  // A checkout to the replica's own edit and back to the latest keeps the list.
  KelmDoc writer(1);
  ASSERT_TRUE(empty_list(writer).ok());
  KelmDoc editor(2);
  ASSERT_TRUE(notes(editor).ok());
  const Frontiers own = editor.oplog_frontiers();
  ASSERT_TRUE(editor.import(updates_since(writer, {})).ok());
  ASSERT_TRUE(editor.checkout(own).ok());
  ASSERT_TRUE(editor.checkout_to_latest().ok());
  EXPECT_EQ(*writer.get_deep_value(), json(R"({"x":[]})"));
  EXPECT_EQ(*editor.get_deep_value(), json(R"({"notes":"Act 1","x":[]})")) << to_json_text(*editor.get_deep_value());
}

// Elements inserted one before the other carry their ids in reverse order, and runs typed in a
// line follow them: a delete over both must name each element's own id, or another replica
// deletes other elements. Three replicas delete and insert over such runs concurrently.
TEST(DocumentConvergence, DeletesOverRunsWithReversedIdsAgreeInEveryReceiveOrder) {
  KelmDoc origin(30);
  ASSERT_TRUE(origin.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                     ListHandler cues = origin.get_list("cues");
                     TextHandler notes = origin.get_text("notes");
                     for (const char* c : {"c", "b", "a"}) {
                       WF_TRY_VOID(cues.insert(&t, 0, KelmValue::string(c)));
                       WF_TRY_VOID(notes.insert(&t, 0, c));
                     }
                     for (const char* c : {"d", "e", "f"}) {
                       WF_TRY_VOID(cues.insert(&t, cues.len(), KelmValue::string(c)));
                       WF_TRY_VOID(notes.insert(&t, notes.len_unicode(), c));
                     }
                     return {};
                   }).ok());
  ASSERT_EQ(*origin.get_deep_value(), json(R"({"cues":["a","b","c","d","e","f"],"notes":"abcdef"})"));
  const Edit first_four = [](KelmDoc& doc) {
    return doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
      WF_TRY_VOID(doc.get_list("cues").delete_range(&t, 0, 4));
      return doc.get_text("notes").delete_range(&t, 0, 4);
    });
  };
  const Edit insert_inside = [](KelmDoc& doc) {
    return doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
      WF_TRY_VOID(doc.get_list("cues").insert(&t, 2, KelmValue::string("x")));
      return doc.get_text("notes").insert(&t, 2, "x");
    });
  };
  const Edit last_three = [](KelmDoc& doc) {
    return doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
      WF_TRY_VOID(doc.get_list("cues").delete_range(&t, 1, 3));
      return doc.get_text("notes").delete_range(&t, 1, 3);
    });
  };
  const KelmValue value = converge_in_every_order(snapshot_of(origin), {first_four, insert_inside, last_three});
  EXPECT_EQ(value, json(R"({"cues":["x","e","f"],"notes":"xef"})")) << to_json_text(value);
}

// A checkout that moves the state detaches the document, also when it moves it to the latest
// version; checkout_to_latest attaches it again.
TEST(DocumentCheckout, MovingTheStateDetachesAndTheReturnToTheLatestAttaches) {
  KelmDoc doc(1);
  ASSERT_TRUE(testing::add_cue(doc, "LX 1").ok());
  const Frontiers first = doc.oplog_frontiers();
  ASSERT_TRUE(testing::add_cue(doc, "LX 2").ok());
  const Frontiers latest = doc.oplog_frontiers();
  ASSERT_TRUE(doc.checkout(first).ok());
  EXPECT_TRUE(doc.is_detached());
  ASSERT_TRUE(doc.checkout(latest).ok());
  EXPECT_TRUE(doc.is_detached()) << "a checkout that moved the state, to the latest version";
  EXPECT_FALSE(doc.is_editable());
  ASSERT_TRUE(doc.checkout_to_latest().ok());
  EXPECT_FALSE(doc.is_detached());
  EXPECT_TRUE(testing::add_cue(doc, "LX 3").ok());
  // A checkout to the version the state stands at moves nothing and leaves the flag.
  ASSERT_TRUE(doc.checkout(doc.oplog_frontiers()).ok());
  EXPECT_FALSE(doc.is_detached());
}

// The history at the empty version is no table at all; the snapshot still loads, empty, into a
// new document and as updates into one that holds changes.
TEST(DocumentExport, TheHistoryAtTheEmptyVersionIsEmptyBytes) {
  KelmDoc doc(1);
  testing::fill_show(doc);
  auto blob = doc.export_blob(ExportSnapshotAt{Frontiers()});
  ASSERT_TRUE(blob.ok());
  auto parts = split_blob(*blob, true);
  ASSERT_TRUE(parts.ok());
  auto sections = split_fast_snapshot(parts->body);
  ASSERT_TRUE(sections.ok());
  EXPECT_TRUE(sections->oplog_bytes.empty()) << sections->oplog_bytes.size() << " bytes";
  KelmDoc loaded(2);
  ASSERT_TRUE(loaded.import(*blob).ok());
  EXPECT_EQ(*loaded.get_deep_value(), json("{}"));
  EXPECT_TRUE(loaded.oplog_vv().empty());
  KelmDoc holding(3);
  testing::fill_show(holding);
  const KelmValue before = *holding.get_deep_value();
  auto merged = holding.import(*blob);
  ASSERT_TRUE(merged.ok()) << merged.error().to_string();
  EXPECT_EQ(*holding.get_deep_value(), before);
}

#if GTEST_HAS_DEATH_TEST
// Two diffs of one container are always of its one kind: anything else is a broken invariant.
TEST(DocumentEvents, ComposingDiffsOfTwoKindsIsUnreachable) {
  EXPECT_DEATH(
      {
        ExternalDiff list = ListDelta();
        compose_external_diff(list, ExternalDiff(TextDelta()));
      },
      "internal error: entered unreachable code");
}
#endif

// The last handle of a poisoned document goes without committing what is pending: a commit
// would stop the process on the poisoned lock.
TEST(DocumentRelease, APoisonedDocumentWithPendingEditsIsReleasedQuietly) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the WebAssembly build compiles without exception catching";
#endif
#if GTEST_HAS_DEATH_TEST
  EXPECT_EXIT(
      {
        {
          KelmDoc doc(1);
          doc.start_auto_commit();
          (void)doc.get_text("notes").insert(nullptr, 0, "pending");
          try {
            std::lock_guard held(doc.core()->state_lock());
            throw std::bad_alloc();
          } catch (const std::bad_alloc&) {
          }
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace kelm::document_layer_test
