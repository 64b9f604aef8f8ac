// The state tables of exports that cut the history: a container no root reaches any more is
// written in neither table, and a container of a kind this build does not know refuses them.
#include <gtest/gtest.h>

#include <set>

#include "kelm/container_state/container_record.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/encoding/blob_header.hpp"
#include "kelm/kvstore/mem_store.hpp"
#include "kelm/snapshot/fast_snapshot.hpp"

namespace kelm {
namespace {

using testing::add_cue;
using testing::write_notes;

// Scans a throwaway store from end to end, so the result holds the raw key bytes of the table. The
// import gives a false value on success; a table that does not load fails the calling test without
// stopping it.
std::set<Bytes> keys_of(BytesView table) {
  MemKvStore kv;
  EXPECT_FALSE(kv.import_bytes_verified(Bytes(table.begin(), table.end())));
  std::set<Bytes> out;
  auto it = kv.scan(KvBound::unbounded(), KvBound::unbounded());
  while (auto item = it->next()) out.insert(item->key);
  return out;
}

// An empty set stands for a table the blob lacks as well as for one without keys.
struct Tables {
  std::set<Bytes> root, state;
};

Tables tables_of(const Bytes& blob) {
  auto views = split_fast_snapshot(BytesView(blob).subspan(kBlobHeaderSize));
  EXPECT_TRUE(views.ok());
  Tables out;
  // The two sections show absence differently: the root table by empty bytes, the state table by
  // an unset optional.
  if (!views->shallow_root_state_bytes.empty()) out.root = keys_of(views->shallow_root_state_bytes);
  if (views->state_bytes) out.state = keys_of(*views->state_bytes);
  return out;
}

TEST(TrimmedExportTables, AContainerNoRootReachesIsInNeitherTable) {
  KelmDoc doc(1);
  ASSERT_TRUE(add_cue(doc, "LX 1").ok());  // its map is created by op 0@1
  ASSERT_TRUE(add_cue(doc, "SQ 2").ok());  // and this one by op 3@1
  // ID takes the peer first and the counter second, so op 3@1 is ID{1, 3}.
  const Bytes deleted = container_id_to_bytes(ContainerID::normal(ID{1, 0}, ContainerType::map()));
  const Bytes kept = container_id_to_bytes(ContainerID::normal(ID{1, 3}, ContainerType::map()));
  // Takes out the first cue alone. Its map loses its only holder, while the second stays reachable
  // through the list.
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_list("cues").delete_range(&t, 0, 1); }).ok());
  ASSERT_TRUE(write_notes(doc, "Act one. ").ok());
  // The root is taken after the deletion, so the first cue's map is already out of reach there.
  // The edits further down make the latest value differ from the one at the root.
  const Frontiers root = doc.oplog_frontiers();
  const KelmValue value_at_root = *doc.get_deep_value();
  ASSERT_TRUE(add_cue(doc, "FS 3").ok());
  ASSERT_TRUE(write_notes(doc, "Interval. ").ok());

  // The whole document's snapshot holds every state it has, the cut-off one too.
  EXPECT_TRUE(tables_of(*doc.export_blob(ExportSnapshot{})).state.count(deleted));

  // The value is what a fresh document must show after importing the blob.
  struct Case {
    const char* name;
    ExportMode mode;
    KelmValue value;
  };
  // The shallow snapshot carries on to the latest version, with "FS 3" and "Interval. "; the
  // state-only export stops at the root and shows neither.
  const Case cases[] = {
      {"shallow", ExportShallowSnapshot{root}, *doc.get_deep_value()},
      {"state only", ExportStateOnly{root}, value_at_root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto blob = doc.export_blob(c.mode);
    ASSERT_TRUE(blob.ok()) << blob.error().to_string();
    const Tables tables = tables_of(*blob);
    EXPECT_FALSE(tables.root.count(deleted));
    EXPECT_FALSE(tables.state.count(deleted));
    // Keeps the checks above from passing on an empty root table, where every count would be 0.
    EXPECT_TRUE(tables.root.count(kept));
    KelmDoc loaded(2);
    ASSERT_TRUE(loaded.import(*blob).ok());
    EXPECT_EQ(*loaded.get_deep_value(), c.value);
  }
}

// A document holding a root container of a kind from a newer writer, taken from a snapshot.
KelmDoc with_unknown_root() {
  KelmDoc origin(1);
  testing::fill_show(origin);
  const Bytes snapshot = *origin.export_blob(ExportSnapshot{});
  auto views = split_fast_snapshot(BytesView(snapshot).subspan(kBlobHeaderSize));
  MemKvStore state;
  // The state table is unpacked into a store, given one more record and packed again, so the rest
  // of the snapshot stays as the origin wrote it.
  EXPECT_FALSE(state.import_bytes_verified(Bytes(views->state_bytes->begin(), views->state_bytes->end())));
  const ContainerType future = ContainerType::from_code(26);
  // A root id needs no parent, so the container is reachable though no list or map holds it.
  state.set(container_id_to_bytes(ContainerID::root("future", future)),
            encode_container_record(ContainerState(UnknownState{}), future, 0, std::nullopt));
  FastSnapshotSections sections;
  sections.oplog_bytes = Bytes(views->oplog_bytes.begin(), views->oplog_bytes.end());
  sections.state_bytes = state.export_bytes().value();
  KelmDoc doc(2);
  auto loaded = doc.import(write_fast_snapshot_blob(sections).value());
  // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
  // void.
  EXPECT_TRUE(loaded.ok()) << loaded.error().to_string();
  return doc;
}

TEST(TrimmedExportTables, AReachableContainerOfUnknownKindRefusesTheCutExports) {
  KelmDoc doc = with_unknown_root();
  const Frontiers latest = doc.oplog_frontiers();
  // Each mode is cut at the latest version, so the refusal does not depend on any later op.
  const ExportMode cut[] = {ExportShallowSnapshot{latest}, ExportStateOnly{latest}, ExportSnapshotAt{latest}};
  for (const ExportMode& mode : cut) {
    auto blob = doc.export_blob(mode);
    ASSERT_FALSE(blob.ok());
    EXPECT_EQ(blob.error().kind(), KelmEncodeErrorKind::UnknownContainer);
    EXPECT_EQ(blob.error().to_string(),
              "Cannot export shallow snapshot with unknown container type. Please upgrade the Kelm version.");
  }
  // The whole snapshot carries it on unjudged.
  auto whole = doc.export_blob(ExportSnapshot{});
  ASSERT_TRUE(whole.ok()) << whole.error().to_string();
  // The key is built anew from the same name and code, so finding it shows that the record
  // survived both the import and the export.
  EXPECT_TRUE(tables_of(*whole).state.count(container_id_to_bytes(ContainerID::root("future", ContainerType::from_code(26)))));
}

}  // namespace
}  // namespace kelm
