// The order of the containers in an event: parents first, and at one depth roots before the
// containers below them, which go by the op that created them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm {
namespace {

std::vector<std::string> ids_of(const DocEvent& e) {
  std::vector<std::string> out;
  for (const ContainerDiffEvent& d : e.diffs) out.push_back(to_string(d.id));
  return out;
}

TEST(EventOrder, ParentsFirstThenRootsThenByCreation) {
  KelmDoc doc(1);
  MapHandler show = doc.get_map("show");
  std::optional<MapHandler> first, second;
  std::optional<TextHandler> notes;
  std::string list_id;
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY(Handler list, show.insert_container(&t, "cues", Handler(ListHandler())));
                   ListHandler cues = *list.get_if<ListHandler>();
                   list_id = to_string(cues.attached().id);
                   WF_TRY(Handler a, cues.insert_container(&t, 0, Handler(MapHandler())));
                   WF_TRY(Handler b, cues.insert_container(&t, 1, Handler(MapHandler())));
                   first = *a.get_if<MapHandler>();
                   second = *b.get_if<MapHandler>();
                   WF_TRY(Handler text, second->insert_container(&t, "notes", Handler(TextHandler())));
                   notes = *text.get_if<TextHandler>();
                   return {};
                 }).ok());
  const std::string first_id = to_string(first->attached().id), second_id = to_string(second->attached().id);
  const std::string notes_id = to_string(notes->attached().id);
  std::vector<std::vector<std::string>> heard;
  doc.subscribe([&](const DocEvent& e) { heard.push_back(ids_of(e)); });
  // Touched deepest first, the later-created map before the earlier one, the roots last.
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY_VOID(notes->insert(&t, 0, "stand by"));
                   WF_TRY_VOID(second->insert(&t, "label", KelmValue::string("LX 2")));
                   WF_TRY_VOID(first->insert(&t, "label", KelmValue::string("LX 1")));
                   WF_TRY_VOID(doc.get_counter("standbys").increment(&t, 1));
                   return show.insert(&t, "title", KelmValue::string("Hamlet"));
                 }).ok());
  const std::vector<std::string> expected = {"cid:root-standbys:Counter", "cid:root-show:Map", first_id, second_id,
                                             notes_id};
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], expected);
  // A checkout that brings the whole document back lists the same way: every container after
  // its parent, the two maps of one list by creation.
  KelmDoc third(3);
  ASSERT_TRUE(third.import(*doc.export_updates({})).ok());
  std::vector<std::string> brought;
  third.subscribe([&](const DocEvent& e) { brought = ids_of(e); });
  ASSERT_TRUE(third.checkout(Frontiers{}).ok());
  ASSERT_TRUE(third.checkout_to_latest().ok());
  auto at = [&](const std::string& id) {
    return std::find(brought.begin(), brought.end(), id) - brought.begin();
  };
  EXPECT_LT(at("cid:root-show:Map"), at(list_id));
  EXPECT_LT(at(list_id), at(first_id));
  EXPECT_LT(at(first_id), at(second_id));
  EXPECT_LT(at(second_id), at(notes_id));
  EXPECT_LT(at(notes_id), static_cast<std::ptrdiff_t>(brought.size()));
}

}  // namespace
}  // namespace kelm
