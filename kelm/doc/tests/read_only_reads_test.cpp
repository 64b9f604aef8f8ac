// Reads leave a document's container store as it is: a deep read decodes nothing into it, a
// handler's read decodes a state but keeps the record it came from, and no read makes a
// container the store does not hold.
#include <gtest/gtest.h>

#include <functional>
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/handler/container_reads.hpp"

namespace kelm {
namespace {

using testing::with_state;

KelmDoc every_kind_from_a_snapshot() {
  KelmDoc source(1);
  testing::fill_every_kind(source);
  auto blob = source.export_blob(ExportSnapshot{});
  EXPECT_TRUE(blob.ok());
  return testing::loaded(2, *blob);
}

TEST(ReadOnlyReads, ADeepReadDecodesNothingIntoTheStore) {
  KelmDoc doc = every_kind_from_a_snapshot();
  const std::vector<ContainerIdx> held = with_state(doc, [](DocumentState& s) { return s.container_indexes(); });
  ASSERT_GE(held.size(), 7u);
  const KelmValue deep = *doc.get_deep_value();
  EXPECT_EQ(deep.as_map().at("notes"), KelmValue::string("Act scene two"));
  with_state(doc, [&](DocumentState& s) {
    EXPECT_EQ(s.container_indexes(), held);
    for (ContainerIdx idx : held) EXPECT_FALSE(s.is_decoded(idx)) << to_string(*s.arena().idx_to_id(idx));
  });
  EXPECT_EQ(*doc.get_deep_value(), deep);
}

TEST(ReadOnlyReads, AHandlerReadKeepsTheRecordBesideTheState) {
  KelmDoc doc = every_kind_from_a_snapshot();
  struct Row {
    const char* name;
    ContainerIdx idx;
    std::function<void()> read;
  };
  const std::vector<Row> rows = {
      {"text", *doc.get_text("notes").idx(), [&] { EXPECT_EQ(doc.get_text("notes").to_string(), "Act scene two"); }},
      {"map", *doc.get_map("settings").idx(), [&] { EXPECT_EQ(doc.get_map("settings").len(), 1u); }},
      {"list", *doc.get_list("cues").idx(), [&] { EXPECT_EQ(doc.get_list("cues").len(), 2u); }},
      {"movable list", *doc.get_movable_list("order").idx(), [&] { EXPECT_EQ(doc.get_movable_list("order").len(), 2u); }},
      {"counter", *doc.get_counter("standbys").idx(), [&] { EXPECT_EQ(doc.get_counter("standbys").value(), 3.0); }},
      {"tree", *doc.get_tree("outline").idx(), [&] { EXPECT_EQ(doc.get_tree("outline").children(TreeParentId::root()).size(), 1u); }},
  };
  for (const Row& r : rows) {
    r.read();
    with_state(doc, [&](DocumentState& s) {
      EXPECT_TRUE(s.is_decoded(r.idx)) << r.name;
      EXPECT_TRUE(s.is_flushed(r.idx)) << r.name;
    });
  }
  // Nothing changed, so compaction drops every state without writing one.
  const Bytes before = *doc.export_blob(ExportSnapshot{});
  with_state(doc, [](DocumentState& s) { EXPECT_GT(s.cached_bytes(), 0u); });
  doc.compact_state(0, {}, CompactionMode::Plain);
  for (const Row& r : rows) EXPECT_FALSE(with_state(doc, [&](DocumentState& s) { return s.is_decoded(r.idx); })) << r.name;
  EXPECT_EQ(*doc.export_blob(ExportSnapshot{}), before);
}

TEST(ReadOnlyReads, AContainerTheStoreDoesNotHoldReadsEmptyAndIsNotMade) {
  KelmDoc doc = every_kind_from_a_snapshot();
  const ContainerIdx absent = *doc.get_map("absent").idx();
  ASSERT_FALSE(with_state(doc, [&](DocumentState& s) { return s.has_container(absent); }));
  EXPECT_EQ(doc.get_map("absent").len(), 0u);
  EXPECT_FALSE(map_get(doc.get_map("absent"), "k").has_value());
  EXPECT_EQ(doc.get_map("absent").get_deep_value(), KelmValue::map({}));
  EXPECT_FALSE(with_state(doc, [&](DocumentState& s) { return s.has_container(absent); }));
}

}  // namespace
}  // namespace kelm
