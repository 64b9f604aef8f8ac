// Blobs of small documents that use what an import must take apart: text marks of every expand
// rule, marks over deleted text, unmarks, a style only one peer configured, and every container
// kind with moves, sets and deletions. The mutation test alters them; the import fuzzer starts
// from the same blobs (written with WF_WRITE_IMPORT_SEEDS, see import_mutation_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm::testing {

struct SeedBlob {
  std::string name;
  Bytes blob;
};

inline Bytes exported(const KelmDoc& doc, const ExportMode& mode) {
  auto blob = doc.export_blob(mode);
  EXPECT_TRUE(blob.ok());
  return blob.ok() ? std::move(*blob) : Bytes{};
}

inline void configure_marks(const KelmDoc& doc) {
  doc.config_text_style("bold", ExpandRule::After);
  doc.config_text_style("link", ExpandRule::None);
  doc.config_text_style("quote", ExpandRule::Before);
  doc.config_text_style("hl", ExpandRule::Both);
}

inline void expect_ok(const base::Result<void, KelmError>& r) { EXPECT_TRUE(r.ok()) << r.error().to_string(); }

// Two peers mark one line concurrently; the second also uses a style the first never configured.
inline std::vector<SeedBlob> marked_text_seeds() {
  KelmDoc a(1), b(2);
  configure_marks(a);
  configure_marks(b);
  b.config_text_style("only_b", ExpandRule::Both);
  TextHandler ta = a.get_text("script"), tb = b.get_text("script");
  expect_ok(a.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    WF_TRY_VOID(ta.insert(&t, 0, "Enter the king, stage left, with lanterns"));
    WF_TRY_VOID(ta.mark(&t, 0, 5, "bold", KelmValue(true)));
    WF_TRY_VOID(ta.mark(&t, 6, 9, "link", KelmValue::string("cue:LX 4")));
    WF_TRY_VOID(ta.mark(&t, 10, 14, "quote", KelmValue(1.0)));
    return ta.mark(&t, 2, 20, "hl", KelmValue::string("yellow"));
  }));
  const VersionVector first = a.oplog_vv();
  const Bytes first_updates = exported(a, ExportUpdates{});
  EXPECT_TRUE(b.import(exported(a, ExportUpdates{})).ok());
  // a deletes across marks and takes one off; b marks with its own style and types inside a mark.
  expect_ok(a.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    WF_TRY_VOID(ta.delete_range(&t, 3, 8));
    return ta.mark(&t, 0, 3, "bold", KelmValue::null());
  }));
  expect_ok(b.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    WF_TRY_VOID(tb.mark(&t, 1, 6, "only_b", KelmValue(true)));
    WF_TRY_VOID(tb.insert(&t, 4, "old "));
    return tb.mark(&t, 5, 12, "bold", KelmValue(false));
  }));
  const VersionVector b_before_merge = b.oplog_vv();
  EXPECT_TRUE(a.import(exported(b, ExportUpdates{first})).ok());
  EXPECT_TRUE(b.import(exported(a, ExportUpdates{b_before_merge})).ok());
  expect_ok(a.edit([&](Transaction& t) { return ta.mark(&t, 0, ta.len_unicode(), "hl", KelmValue::null()); }));
  // The first one is the marked line alone, which the others continue.
  return {
      {"marks_first_updates", first_updates},
      {"marks_updates", exported(a, ExportUpdates{})},
      {"marks_snapshot", exported(a, ExportSnapshot{})},
      {"marks_concurrent_updates", exported(b, ExportUpdates{first})},
  };
}

// Every container kind, each edited past its first state.
inline std::vector<SeedBlob> every_kind_seeds() {
  KelmDoc doc(3);
  fill_every_kind(doc);
  expect_ok(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    MovableListHandler order = doc.get_movable_list("order");
    WF_TRY_VOID(order.push(&t, KelmValue::string("FX 3")));
    WF_TRY_VOID(order.mov(&t, 0, 2));
    WF_TRY_VOID(order.set(&t, 1, KelmValue(7.0)));
    WF_TRY(Handler inner, order.push_container(&t, Handler(MapHandler())));
    MapHandler inner_map = *inner.get_if<MapHandler>();
    WF_TRY_VOID(inner_map.insert(&t, "k", KelmValue(true)));
    WF_TRY_VOID(order.delete_range(&t, 0, 1));
    TreeHandler outline = doc.get_tree("outline");
    WF_TRY(TreeID act2, outline.create(&t, TreeParentId::root(), 1));
    WF_TRY(TreeID scene, outline.create(&t, TreeParentId::node(act2), 0));
    WF_TRY_VOID(outline.move_to(&t, scene, TreeParentId::root(), 0));
    WF_TRY_VOID(outline.delete_node(&t, act2));
    WF_TRY_VOID(doc.get_counter("standbys").increment(&t, -1.5));
    WF_TRY_VOID(doc.get_map("settings").remove(&t, "preWait"));
    ListHandler cues = doc.get_list("cues");
    WF_TRY(Handler text, cues.insert_container(&t, 0, Handler(TextHandler())));
    TextHandler nested = *text.get_if<TextHandler>();
    return nested.insert(&t, 0, "nested");
  }));
  return {
      {"every_kind_updates", exported(doc, ExportUpdates{})},
      {"every_kind_snapshot", exported(doc, ExportSnapshot{})},
  };
}

inline std::vector<SeedBlob> import_seed_blobs() {
  std::vector<SeedBlob> out = marked_text_seeds();
  for (SeedBlob& s : every_kind_seeds()) out.push_back(std::move(s));
  return out;
}

}  // namespace kelm::testing
