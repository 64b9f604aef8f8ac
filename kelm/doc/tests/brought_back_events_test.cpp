// A container that first appears in an import is reported with its whole content. The change
// that filled it is reported beside that content only where the container may hold more than
// that change says: a tree node's metadata map (an imported node can bring a map filled before
// the node moved in) and a mergeable child (peers that made it wrote into the same container).
// A child set into a plain map needs no second report, nor does one that such a container's own
// change inserted (that change reported it already).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kelm/core/mergeable_child.hpp"
#include "kelm/doc/kelm_doc.hpp"

namespace kelm::brought_back_events_test {
namespace {

const ContainerID kShow = ContainerID::root("show", ContainerType::map());

using Fill = std::function<base::Result<void, KelmError>(KelmDoc&, Transaction&)>;

// The event of the child at `depth` a peer reports when it imports what `fill` wrote, after both
// already shared a first change.
void expect_child_event(const Fill& fill, std::size_t depth, const std::string& content, bool with_own_change) {
  KelmDoc author(1), peer(2);
  ASSERT_TRUE(author.edit([&](Transaction& t) { return author.get_map("show").insert(&t, "title", KelmValue(1)); }).ok());
  ASSERT_TRUE(peer.import(*author.export_blob(ExportUpdates{VersionVector()})).ok());
  ASSERT_TRUE(author.edit([&](Transaction& t) { return fill(author, t); }).ok());
  std::vector<ContainerDiffEvent> children;
  peer.subscribe([&](const DocEvent& e) {
    EXPECT_EQ(e.by, TriggerKind::Import);
    for (const ContainerDiffEvent& d : e.diffs)
      if (d.path.size() == depth) children.push_back(d);
  });
  ASSERT_TRUE(peer.import(*author.export_blob(ExportUpdates{peer.oplog_vv()})).ok());
  ASSERT_EQ(children.size(), 1u) << "the child is reported once";
  const ContainerDiffEvent& child = children[0];
  auto text_of = [](const ExternalDiff& diff) {
    std::string out;
    if (const auto* map = std::get_if<ResolvedMapDelta>(&diff))
      for (const auto& [key, _] : *map) out += key;
    if (const auto* text = std::get_if<TextDelta>(&diff))
      for (const auto& item : text->items()) out += std::string(item.value.bytes());
    return out;
  };
  EXPECT_EQ(text_of(child.diff), content);
  // Whole content is marked as such; the own change comes only with a second report.
  EXPECT_TRUE(child.whole);
  ASSERT_EQ(child.own_change.has_value(), with_own_change);
  if (with_own_change) ASSERT_TRUE(child.own_change->diff.has_value());
  if (with_own_change) EXPECT_EQ(text_of(*child.own_change->diff), content);
}

// The metadata map of a node created at the top of the tree "outline".
base::Result<MapHandler, KelmError> new_node_metadata(KelmDoc& doc, Transaction& t) {
  TreeHandler outline = doc.get_tree("outline");
  WF_TRY(TreeID node, outline.create(&t, TreeParentId::root(), 0));
  return outline.get_meta(node);
}

TEST(BroughtBackEvents, OnlyTreeMetadataAndMergeableChildrenKeepTheirChangeBesideTheirContent) {
  struct Case {
    const char* what;
    Fill fill;
    std::size_t depth;
    const char* content;
    bool with_own_change;
  };
  const Case cases[] = {
      {"a map set into a map",
       [](KelmDoc& doc, Transaction& t) -> base::Result<void, KelmError> {
         WF_TRY(Handler cue, doc.get_map("show").insert_container(&t, "cue", Handler(MapHandler())));
         MapHandler map = *cue.get_if<MapHandler>();
         return map.insert(&t, "label", KelmValue(1));
       },
       2, "label", false},
      {"a tree node's metadata",
       [](KelmDoc& doc, Transaction& t) -> base::Result<void, KelmError> {
         WF_TRY(MapHandler meta, new_node_metadata(doc, t));
         return meta.insert(&t, "label", KelmValue(1));
       },
       2, "label", true},
      // The metadata's own change inserted the map: it was reported there.
      {"a map set into a tree node's metadata",
       [](KelmDoc& doc, Transaction& t) -> base::Result<void, KelmError> {
         WF_TRY(MapHandler meta, new_node_metadata(doc, t));
         WF_TRY(Handler cue, meta.insert_container(&t, "cue", Handler(MapHandler())));
         MapHandler map = *cue.get_if<MapHandler>();
         return map.insert(&t, "label", KelmValue(1));
       },
       3, "label", false},
      {"a mergeable child",
       [](KelmDoc& doc, Transaction& t) -> base::Result<void, KelmError> {
         ContainerIdx show = doc.core()->register_container(kShow);
         KelmValue marker = mergeable_marker_value(kShow, "notes", ContainerType::text());
         auto set = std::make_shared<const MapSet>(MapSet{InternalString("notes"), marker});
         WF_TRY_VOID(t.apply_local_op(show, MapOp{std::move(set)}, MapHint{"notes", marker}));
         TextHandler notes =
             *handler_for(doc.core(), mergeable_child_id(kShow, "notes", ContainerType::text())).get_if<TextHandler>();
         return notes.insert(&t, 0, "Act one");
       },
       2, "Act one", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_child_event(c.fill, c.depth, c.content, c.with_own_change);
  }
}

}  // namespace
}  // namespace kelm::brought_back_events_test
