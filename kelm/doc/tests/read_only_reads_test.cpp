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

// A map whose value a reader built, which the store keeps beside its record, reads deep alike.
TEST(ReadOnlyReads, MapsReadBeforeReadDeepAlike) {
  KelmDoc doc = every_kind_from_a_snapshot();
  const KelmValue deep = *doc.get_deep_value();
  with_state(doc, [](DocumentState& s) {
    for (const ContainerID& id : s.visit_container_ids()) {
      if (id.container_type() == ContainerType::map()) ASSERT_TRUE(s.get_value(*s.arena().id_to_idx(id)).ok());
    }
  });
  EXPECT_EQ(*doc.get_deep_value(), deep);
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
  // Reads that need the state (a counter's value never does, nor a map's or either list's entries
  // or length: ContainerReads.ReadsOfALoadedShowLeaveItsStatesEncoded).
  const std::vector<Row> rows = {
      {"text", *doc.get_text("notes").idx(), [&] { EXPECT_EQ(doc.get_text("notes").to_string(), "Act scene two"); }},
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
  const Handler handler = handler_for(doc.core(), ContainerID::normal(ID{9, 9}, ContainerType::map()));
  const MapHandler absent = *handler.get_if<MapHandler>();
  const ContainerIdx idx = *absent.idx();
  EXPECT_EQ(absent.len(), 0u);
  EXPECT_FALSE(map_get(absent, "k").has_value());
  EXPECT_EQ(absent.get_value(), KelmValue::map({}));
  EXPECT_EQ(absent.get_deep_value(), KelmValue::map({}));
  EXPECT_FALSE(with_state(doc, [&](DocumentState& s) { return s.has_container(idx); }));
  // A root read by name is the exception: from then on the document's value lists it.
  EXPECT_EQ(doc.get_map("fresh").len(), 0u);
  EXPECT_EQ(doc.get_deep_value()->as_map().at("fresh"), KelmValue::map({}));
}


TEST(ReadOnlyReads, APlainValueReadDecodesTheValuePartOnly) {
  KelmDoc doc = every_kind_from_a_snapshot();
  struct Row {
    const char* name;
    Handler handler;
    bool builds_state;  // a tree's record holds only its state
  };
  const std::vector<Row> rows = {
      {"text", Handler(doc.get_text("notes")), false},
      {"map", Handler(doc.get_map("settings")), false},
      {"list", Handler(doc.get_list("cues")), false},
      {"movable list", Handler(doc.get_movable_list("order")), false},
      {"counter", Handler(doc.get_counter("standbys")), false},
      {"tree", Handler(doc.get_tree("outline")), true},
  };
  std::size_t queued = 0;
  for (const Row& r : rows) {
    const ContainerIdx idx = r.handler.attached()->idx;
    const KelmValue value = handler_kind_dispatch(r.handler);
    with_state(doc, [&](DocumentState& s) {
      EXPECT_EQ(s.is_decoded(idx), r.builds_state) << r.name;
      if (!r.builds_state) ++queued;
      EXPECT_EQ(s.value_cache().queue_size(), queued) << r.name;
      // A cached value answers the next deep read too, without a decode.
      EXPECT_EQ(*s.peek_value(idx), value) << r.name;
    });
  }
  with_state(doc, [&](DocumentState& s) {
    EXPECT_GT(s.value_cache().cached_bytes(), 0u);
    EXPECT_EQ(s.evict_cached_values(0, 0), 0u);
    EXPECT_EQ(s.value_cache().queue_size(), 0u);
    EXPECT_EQ(s.value_cache().cached_bytes(), 0u);
  });
  // Given back, the values read again from their records.
  EXPECT_EQ(doc.get_text("notes").get_value(), KelmValue::string("Act scene two"));
}

TEST(ReadOnlyReads, TheCachedValueQueueKeepsItsCountLimitWithASecondChance) {
  KelmDoc source(1);
  for (const char* name : {"a", "b", "c"}) {
    ASSERT_TRUE(source.edit([&](Transaction& t) { return source.get_map(name).insert(&t, "k", KelmValue(1)); }).ok());
  }
  KelmDoc doc = testing::loaded(2, *source.export_blob(ExportSnapshot{}));
  doc.core()->config().value_cache.count.store(2);
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(doc.get_map(name).get_value().as_map().size(), 1u);
  with_state(doc, [&](DocumentState& s) {
    // All three were referenced: each went once to the back, then the oldest went.
    EXPECT_EQ(s.value_cache().queue_size(), 2u);
  });
  // A byte limit below one value's size keeps none.
  doc.core()->config().value_cache.bytes.store(1);
  EXPECT_EQ(doc.get_map("a").get_value().as_map().size(), 1u);
  with_state(doc, [&](DocumentState& s) { EXPECT_EQ(s.value_cache().queue_size(), 0u); });
}

}  // namespace
}  // namespace kelm
