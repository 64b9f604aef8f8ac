// Mergeable children as a peer that makes them sends them: the parent map holds the child's
// marker under its key, and the child's ops name the child by the id its parent and key derive.
#include <gtest/gtest.h>

#include <algorithm>

#include "kelm/core/mergeable_child.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm::mergeable_children_test {
namespace {

const ContainerID kShow = ContainerID::root("show", ContainerType::map());

// Puts the marker of a text child under "notes" of the root "show", then writes into the child.
base::Result<void, KelmError> write_mergeable_notes(KelmDoc& doc, std::string_view text) {
  return doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    ContainerIdx show = doc.core()->register_container(kShow);
    KelmValue marker = mergeable_marker_value(kShow, "notes", ContainerType::text());
    auto set = std::make_shared<const MapSet>(MapSet{InternalString("notes"), marker});
    WF_TRY_VOID(t.apply_local_op(show, MapOp{std::move(set)}, MapHint{"notes", marker}));
    TextHandler notes = *handler_for(doc.core(), mergeable_child_id(kShow, "notes", ContainerType::text())).get_if<TextHandler>();
    return notes.insert(&t, 0, text);
  });
}

TEST(MergeableChildren, AreEditableAndReadAsTheirContentInTheDeepValue) {
  KelmDoc doc(1);
  ASSERT_TRUE(write_mergeable_notes(doc, "Act one").ok());
  const KelmValue expected = KelmValue::map({{"show", KelmValue::map({{"notes", KelmValue::string("Act one")}})}});
  EXPECT_EQ(*doc.get_deep_value(), expected);
  // A peer that imports them reads the same, and its events name the child below its parent.
  KelmDoc peer(2);
  std::vector<std::size_t> path_lengths;
  peer.subscribe([&](const DocEvent& e) {
    for (const ContainerDiffEvent& d : e.diffs) path_lengths.push_back(d.path.size());
  });
  ASSERT_TRUE(peer.import(*doc.export_blob(ExportUpdates{VersionVector()})).ok());
  EXPECT_EQ(*peer.get_deep_value(), expected);
  std::sort(path_lengths.begin(), path_lengths.end());
  EXPECT_EQ(path_lengths, (std::vector<std::size_t>{1, 2}));
  // Once the parent holds something else under the key, the child is out of the document.
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_map("show").insert(&t, "notes", KelmValue(1)); }).ok());
  auto refused = doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    TextHandler notes = *handler_for(doc.core(), mergeable_child_id(kShow, "notes", ContainerType::text())).get_if<TextHandler>();
    return notes.insert(&t, 0, "late");
  });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::ContainerDeleted);
}

// A root map taken by a name in the mergeable-child form is that child: it must have been made,
// here or by a peer whose marker arrived, or there is no container to hand out.
TEST(MergeableChildren, AMapTakenByItsMergeableNameMustExist) {
  const ContainerID cast = mergeable_child_id(kShow, "cast", ContainerType::map());
  KelmDoc doc(1);
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   ContainerIdx show = doc.core()->register_container(kShow);
                   KelmValue marker = mergeable_marker_value(kShow, "cast", ContainerType::map());
                   auto set = std::make_shared<const MapSet>(MapSet{InternalString("cast"), marker});
                   return t.apply_local_op(show, MapOp{std::move(set)}, MapHint{"cast", marker});
                 }).ok());
  KelmDoc peer(2);
  ASSERT_TRUE(peer.import(*doc.export_blob(ExportUpdates{VersionVector()})).ok());
  for (KelmDoc* d : {&doc, &peer}) EXPECT_EQ(d->get_map(cast.name().str()).attached().id, cast);
  EXPECT_DEATH_IF_SUPPORTED(KelmDoc(3).get_map(cast.name().str()),
                            "The container does not exist in the document. Use `try_get_map` or `get_container` "
                            "to check for existence.");
  // A plain name always names a root map, written or not.
  EXPECT_TRUE(KelmDoc(3).get_map("never written").get_value().as_map().empty());
}

// A peer's events name the child under its key as the child container, not as the marker the
// map stores: from an import of the updates and from a snapshot's load alike.
TEST(MergeableChildren, EventsNameTheChildNotItsMarker) {
  KelmDoc doc(1);
  ASSERT_TRUE(write_mergeable_notes(doc, "Act one").ok());
  const KelmValue child = KelmValue::container(mergeable_child_id(kShow, "notes", ContainerType::text()));
  for (const ExportMode& mode : {ExportMode(ExportUpdates{VersionVector()}), ExportMode(ExportSnapshot{})}) {
    KelmDoc peer(2);
    std::vector<KelmValue> under_notes;
    peer.subscribe([&](const DocEvent& e) {
      for (const ContainerDiffEvent& d : e.diffs) {
        const auto* map = std::get_if<ResolvedMapDelta>(&d.diff);
        if (!map || d.id != kShow) continue;
        if (auto found = map->find("notes"); found != map->end() && found->second.value) {
          under_notes.push_back(*found->second.value);
        }
      }
    });
    ASSERT_TRUE(peer.import(*doc.export_blob(mode)).ok());
    EXPECT_EQ(under_notes, std::vector<KelmValue>{child}) << mode.index();
  }
}

}  // namespace
}  // namespace kelm::mergeable_children_test
