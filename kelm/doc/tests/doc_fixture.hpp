// A small show-like document for the document tests: cues in a list of maps, notes text, a
// settings map and a counter; with every kind, also a tree and a movable list.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/encoding/checksum.hpp"

namespace kelm::testing {

inline base::Result<void, KelmError> add_cue(KelmDoc& doc, const std::string& label) {
  ListHandler cues = doc.get_list("cues");
  return doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    WF_TRY(Handler cue_h, cues.insert_container(&t, cues.len(), Handler(MapHandler())));
    MapHandler cue = *cue_h.get_if<MapHandler>();
    WF_TRY_VOID(cue.insert(&t, "label", KelmValue::string(label)));
    return cue.insert(&t, "done", KelmValue(false));
  });
}

inline base::Result<void, KelmError> write_notes(KelmDoc& doc, const std::string& text) {
  return doc.edit([&](Transaction& t) { return doc.get_text("notes").insert(&t, 0, text); });
}

// Makes the checksum of an altered fast snapshot or updates blob right again (xxHash32 of what
// follows byte 20, in bytes 16 to 19), so that the body decoders see the alteration.
inline void fix_blob_checksum(Bytes& blob) {
  const std::uint32_t h = xxhash32(BytesView(blob).subspan(20), kBlobChecksumSeed);
  for (int i = 0; i < 4; ++i) blob[16 + i] = static_cast<std::uint8_t>(h >> (8 * i));
}

// Runs f on the document's state under its lock.
template <class F>
auto with_state(const KelmDoc& doc, F f) {
  std::lock_guard lock(doc.core()->state_lock());
  return f(doc.core()->doc_state_locked());
}

// A document loaded from a blob, which must import.
inline KelmDoc loaded(PeerID peer, const Bytes& blob) {
  KelmDoc doc(peer);
  auto status = doc.import(blob);
  EXPECT_TRUE(status.ok()) << status.error().to_string();
  return doc;
}

// A few commits of every kind the document diffs cover.
inline void fill_show(KelmDoc& doc) {
  (void)add_cue(doc, "LX 1");
  (void)doc.edit([&](Transaction& t) { return doc.get_text("notes").insert(&t, 0, "Act one, scene two"); });
  (void)doc.edit([&](Transaction& t) { return doc.get_map("settings").insert(&t, "preWait", KelmValue(0.5)); });
  (void)doc.edit([&](Transaction& t) { return doc.get_counter("standbys").increment(&t, 3); });
  (void)add_cue(doc, "SQ 2");
  (void)doc.edit([&](Transaction& t) { return doc.get_text("notes").delete_range(&t, 3, 5); });
}

// The show fixture plus a tree and a movable list, so that the store holds every kind.
inline void fill_every_kind(KelmDoc& doc) {
  fill_show(doc);
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   TreeHandler outline = doc.get_tree("outline");
                   WF_TRY(TreeID act, outline.create(&t, TreeParentId::root(), 0));
                   WF_TRY(MapHandler meta, outline.get_meta(act));
                   WF_TRY_VOID(meta.insert(&t, "title", KelmValue::string("Act 1")));
                   MovableListHandler order = doc.get_movable_list("order");
                   WF_TRY_VOID(order.push(&t, KelmValue::string("LX 1")));
                   return order.push(&t, KelmValue::string("SQ 2"));
                 }).ok());
}

}  // namespace kelm::testing
