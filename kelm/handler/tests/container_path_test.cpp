// The paths of containers from their roots, and the paths events carry.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kelm/core/diagnostics.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {
namespace {

// e.g. "cid:root-show:Map@show / cid:1@4:List@cues / cid:2@4:Text@0"
std::string describe(const std::optional<ContainerPath>& path) {
  // Spelling out a missing path lets the tests compare it as text beside real paths.
  if (!path) return "none";
  std::string out;
  for (const auto& [id, at] : path->steps()) {
    if (!out.empty()) out += " / ";
    // Each step prints the container's id and then its place in the parent, which is one of three
    // kinds: a key (or a root's name), a list position or a tree node.
    out += to_string(id) + "@";
    if (const auto* key = std::get_if<InternalString>(&at)) out += key->str();
    if (const auto* pos = std::get_if<std::uint64_t>(&at)) out += std::to_string(*pos);
    // Only the node's counter is printed; its peer is left out.
    if (const auto* node = std::get_if<TreeID>(&at)) out += "node " + std::to_string(node->counter);
  }
  return out;
}

TEST(ContainerPath, RunsFromTheRootToTheContainerWhileItIsAttached) {
  DocCoreRef doc = DocCore::create(4);
  std::vector<DocEvent> events;
  doc->subscribe_events([&](const DocEvent& e) { events.push_back(e); });
  MapHandler show = *handler_for(doc, ContainerID::root("show", ContainerType::map())).get_if<MapHandler>();
  TreeHandler outline = *handler_for(doc, ContainerID::root("outline", ContainerType::tree())).get_if<TreeHandler>();
  // These are filled inside the transaction below and used after it, hence the optionals declared
  // out here.
  std::optional<ListHandler> cues;
  std::optional<TextHandler> notes;
  std::optional<MapHandler> scene;
  TreeID node;
  ASSERT_TRUE(with_transaction(doc, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY(Handler list, show.insert_container(&t, "cues", Handler(ListHandler())));
                cues = *list.get_if<ListHandler>();
                // The plain value at index 0 pushes the text to index 1, so the path has to report
                // a real position and not just a zero.
                WF_TRY_VOID(cues->insert(&t, 0, KelmValue(1)));
                WF_TRY(Handler text, cues->insert_container(&t, 1, Handler(TextHandler())));
                notes = *text.get_if<TextHandler>();
                WF_TRY(node, outline.create(&t, TreeParentId::root(), 0));
                // The node's metadata map is the container whose parent step is a tree node.
                WF_TRY(MapHandler meta, outline.get_meta(node));
                scene = meta;
                return {};
              }).ok());
  const std::string cues_id = to_string(cues->attached().id), notes_id = to_string(notes->attached().id);
  // The walk says why it broke off: "level: message field=value".
  std::vector<std::string> said;
  // The sink stays in place for all the path checks, and the one it replaces is kept so that it
  // can be put back afterwards.
  DiagnosticSink previous = set_diagnostic_sink([&](const DiagnosticEvent& e) {
    std::string line = e.level == DiagnosticLevel::Info ? "info: " : e.level == DiagnosticLevel::Warning ? "warn: " : "error: ";
    line += e.message;
    for (const auto& [name, value] : e.fields) line += " " + std::string(name) + "=" + value;
    said.push_back(std::string(e.target) + " " + line);
  });
  // The walk reads the document state, so the state lock is held for it and released before the
  // result is compared.
  auto path_of = [&](ContainerIdx idx) {
    std::lock_guard lock(doc->state_lock());
    return describe(container_path(doc->doc_state_locked(), idx));
  };
  // Empties the log as it returns it, so a check sees only what was said since the previous one.
  auto take_said = [&] { return std::exchange(said, {}); };
  auto once = [](const std::string& line) { return std::vector<std::string>{"kelm_internal::state " + line}; };
  struct Case {
    ContainerIdx idx;
    std::string path;
    std::string said;  // empty: nothing
  };
  // The document's own peer is 4, so no op made here has this id.
  const ContainerID never_attached = ContainerID::normal(ID{9, 9}, ContainerType::text());
  // A mergeable child names its map, so the arena always knows its parent: one the map does not
  // hold is missing there.
  const ContainerID unheld = mergeable_child_id(show.attached().id, "unset", ContainerType::list());
  // The first three climb by a root name, a list position and a tree node. The next two are
  // registered but not held by a parent, and each logs its own reason; the raw index 5000 expects
  // no path and no message.
  const Case cases[] = {
      {show.attached().idx, "cid:root-show:Map@show", ""},
      {notes->attached().idx, "cid:root-show:Map@show / " + cues_id + "@cues / " + notes_id + "@1", ""},
      {scene->attached().idx,
       "cid:root-outline:Tree@outline / " + to_string(scene->attached().id) + "@node " + std::to_string(node.counter), ""},
      // Known to the arena, never attached.
      {doc->arena().register_container(never_attached), "none",
       "info: Missing parent - container is deleted id=" + to_string(never_attached)},
      {doc->arena().register_container(unheld), "none", "warn: Missing in parent's children"},
      {ContainerIdx::from_u32(5000), "none", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_of(c.idx), c.path);
    // Must follow the path check, since that walk is what fills the log.
    EXPECT_EQ(take_said(), c.said.empty() ? std::vector<std::string>{} : once(c.said)) << c.path;
  }
  // Typing into the text: the event names where it is.
  events.clear();
  ASSERT_TRUE(with_transaction(doc, [&](Transaction& t) { return notes->insert(&t, 0, "go"); }).ok());
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].diffs.size(), 1u);
  // The path sent with the event must match one worked out afresh from the current state.
  EXPECT_EQ(describe(events[0].diffs[0].path), path_of(notes->attached().idx));
  // Taken out of its map, the list and what it holds have no path, and their edits are refused.
  ASSERT_TRUE(with_transaction(doc, [&](Transaction& t) { return show.remove(&t, "cues"); }).ok());
  // Drops whatever the removal itself logged, so the next check covers only its own walk.
  take_said();
  EXPECT_EQ(path_of(cues->attached().idx), "none");
  EXPECT_EQ(take_said(), once("warn: Missing in parent's children"));
  EXPECT_EQ(path_of(notes->attached().idx), "none");
  // The text is still in its list; its walk climbs one level and breaks off where the list is
  // missing from the map, hence the same message.
  EXPECT_EQ(take_said(), once("warn: Missing in parent's children"));
  set_diagnostic_sink(std::move(previous));
  events.clear();
  auto refused = with_transaction(doc, [&](Transaction& t) { return notes->insert(&t, 0, "x"); });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::ContainerDeleted);
  // The refused insert must leave no trace for subscribers either.
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace kelm
