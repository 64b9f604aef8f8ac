// The document state's questions about its containers: text lengths by unit (from the record's
// value part while it is not decoded), attachment and existence, emptiness of values and states,
// the stored roots, and the caches it gives back.
#include <gtest/gtest.h>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm::state_queries_test {
namespace {

using testing::with_state;

TEST(StateQueries, TextLengthsByUnitAnswerAlikeFromTheRecordAndTheState) {
  KelmDoc source(1);
  source.config_text_style("bold", ExpandRule::After);
  ASSERT_TRUE(source.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                    TextHandler notes = source.get_text("notes");
                    WF_TRY_VOID(notes.insert(&t, 0, "h\xC3\xA9llo"));  // "héllo": é takes two bytes, one UTF-16 unit
                    return notes.mark(&t, 0, 2, "bold", KelmValue(true));
                  }).ok());
  KelmDoc doc = testing::loaded(2, *source.export_blob(ExportSnapshot{}));
  const ContainerIdx notes = *doc.get_text("notes").idx();
  // unit, length: bytes, code points, UTF-16, the event unit and an unknown one as code points.
  const std::pair<std::uint8_t, std::uint64_t> rows[] = {{0, 6}, {1, 5}, {2, 5}, {3, 5}, {9, 5}};
  with_state(doc, [&](DocumentState& s) {
    for (const auto& [unit, len] : rows) EXPECT_EQ(*s.text_len_by_unit(notes, unit), len) << int(unit);
    EXPECT_NE(s.undecoded_record(notes), nullptr);  // the value part answered
    // The entity length counts the mark's two anchors and needs the state.
    EXPECT_EQ(*s.text_len_by_unit(notes, 4), 7u);
    EXPECT_TRUE(s.is_decoded(notes));
    for (const auto& [unit, len] : rows) EXPECT_EQ(*s.text_len_by_unit(notes, unit), len) << int(unit);
  });
}

TEST(StateQueries, AttachmentAndExistenceFollowTheContainersContents) {
  KelmDoc doc(1);
  MapHandler show = doc.get_map("show");
  std::optional<ContainerID> replaced, listed;
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY(Handler child, show.insert_container(&t, "cue", Handler(MapHandler())));
                   replaced = handler_container_id(child);
                   WF_TRY(Handler list, show.insert_container(&t, "order", Handler(ListHandler())));
                   ListHandler order = *list.get_if<ListHandler>();
                   WF_TRY(Handler item, order.insert_container(&t, 0, Handler(TextHandler())));
                   listed = handler_container_id(item);
                   return {};
                 }).ok());
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return show.insert(&t, "cue", KelmValue::string("cut")); }).ok());
  const ContainerID never = ContainerID::normal(99, 5, ContainerType::map());
  with_state(doc, [&](DocumentState& s) {
    EXPECT_TRUE(s.is_container_attached(ContainerID::root("anything", ContainerType::list())));
    EXPECT_TRUE(s.container_exists(ContainerID::root("anything", ContainerType::list())));
    EXPECT_TRUE(s.is_container_attached(*listed));
    // Overwritten by a value: cut off, but it was created and the arena still places it.
    EXPECT_FALSE(s.is_container_attached(*replaced));
    EXPECT_TRUE(s.container_exists(*replaced));
    EXPECT_FALSE(s.container_exists(never));
    EXPECT_FALSE(s.is_container_attached(never));
  });
}

TEST(StateQueries, EmptinessOfValuesAndStatesGoesByKind) {
  KelmDoc doc(1);
  TreeHandler outline = doc.get_tree("outline");
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY(TreeID act, outline.create(&t, TreeParentId::root(), 0));
                   WF_TRY_VOID(outline.delete_node(&t, act));
                   WF_TRY_VOID(doc.get_map("settings").insert(&t, "preWait", KelmValue(0.5)));
                   return doc.get_counter("standbys").increment(&t, 0);
                 }).ok());
  (void)doc.get_map("unused").get_value();
  const ContainerIdx settings = *doc.get_map("settings").idx(), unused = *doc.get_map("unused").idx();
  const ContainerIdx standbys = *doc.get_counter("standbys").idx(), tree = *outline.idx();
  with_state(doc, [&](DocumentState& s) {
    EXPECT_FALSE(s.is_value_empty(settings));
    EXPECT_TRUE(s.is_value_empty(unused));
    EXPECT_TRUE(s.is_state_empty(unused));
    // A counter's value is never empty; a tree whose only node is deleted has an empty value
    // but keeps the node in its state.
    EXPECT_FALSE(s.is_value_empty(standbys));
    EXPECT_TRUE(s.is_value_empty(tree));
    EXPECT_FALSE(s.is_state_empty(tree));
    // The stored roots are what the store holds, in arena order.
    std::vector<ContainerIdx> roots = s.stored_root_containers();
    EXPECT_EQ(roots, (std::vector<ContainerIdx>{tree, settings, standbys, unused}));
  });
}

TEST(StateQueries, ReleasingCachesDropsTheKeptLiveSetOnce) {
  KelmDoc doc(1);
  testing::fill_every_kind(doc);
  with_state(doc, [](DocumentState& s) {
    ASSERT_TRUE(s.live_containers().ok());
    const std::uint64_t first = s.release_caches();
    EXPECT_GE(first, 12u);
    EXPECT_EQ(s.release_caches(), 0u);
    ASSERT_TRUE(s.live_containers().ok());
    EXPECT_EQ(s.release_caches(), first);
  });
}

}  // namespace
}  // namespace kelm::state_queries_test
