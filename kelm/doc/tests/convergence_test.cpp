// Documents editing concurrently at random and exchanging updates since each other's version
// vector, in random pairs, with snapshots joining midway, end with equal deep values.
#include <gtest/gtest.h>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/random_edits.hpp"
#include "kelm/json/value_json.hpp"

namespace kelm {
namespace {

using testing::pick;
using testing::random_edit;
using testing::Rng;
using testing::sync_from;

TEST(DocumentConvergence, RandomConcurrentEditsConvergeInEveryPeer) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Rng rng(seed);
    std::vector<std::unique_ptr<KelmDoc>> docs;
    for (PeerID p = 1; p <= 3; ++p) docs.push_back(std::make_unique<KelmDoc>(p));
    for (int round = 0; round < 30; ++round) {
      for (auto& doc : docs) ASSERT_TRUE(random_edit(*doc, rng).ok());
      KelmDoc& a = *docs[pick(rng, docs.size())];
      KelmDoc& b = *docs[pick(rng, docs.size())];
      if (&a != &b) {
        auto synced = sync_from(a, b);
        ASSERT_TRUE(synced.ok()) << synced.error().to_string();
      }
      // A newcomer joins from a snapshot of one of them.
      if (round == 15) {
        auto snapshot = docs[0]->export_blob(ExportSnapshot{});
        ASSERT_TRUE(snapshot.ok());
        docs.push_back(std::make_unique<KelmDoc>(9));
        ASSERT_TRUE(docs.back()->import(*snapshot).ok());
      }
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (auto& to : docs) {
        for (auto& from : docs) {
          if (to != from) ASSERT_TRUE(sync_from(*to, *from).ok());
        }
      }
    }
    const KelmValue first = *docs[0]->get_deep_value();
    for (auto& doc : docs) {
      EXPECT_EQ(doc->oplog_vv(), docs[0]->oplog_vv());
      EXPECT_EQ(*doc->get_deep_value(), first) << to_json_text(*doc->get_deep_value()) << "\n" << to_json_text(first);
    }
    // The converged state also survives a snapshot round trip.
    KelmDoc loaded(20);
    ASSERT_TRUE(loaded.import(*docs[1]->export_blob(ExportSnapshot{})).ok());
    EXPECT_EQ(*loaded.get_deep_value(), first);
  }
}

// Two peers give one root name to containers of two kinds; every replica shows the same one of
// them, whichever peer's changes it received first.
TEST(DocumentConvergence, RootsOfOneNameShowAlikeInEveryReceiveOrder) {
  struct Case {
    const char* name;
    bool emptied;
  };
  for (const Case& c : {Case{"both emptied", true}, Case{"both holding", false}}) {
    SCOPED_TRACE(c.name);
    KelmDoc lists(1), texts(2);
    ListHandler list = lists.get_list("y");
    ASSERT_TRUE(lists.edit([&](Transaction& t) { return list.insert(&t, 0, KelmValue(1.0)); }).ok());
    TextHandler text = texts.get_text("y");
    ASSERT_TRUE(texts.edit([&](Transaction& t) { return text.insert(&t, 0, "a"); }).ok());
    if (c.emptied) {
      ASSERT_TRUE(lists.edit([&](Transaction& t) { return list.delete_range(&t, 0, 1); }).ok());
      ASSERT_TRUE(texts.edit([&](Transaction& t) { return text.delete_range(&t, 0, 1); }).ok());
    }
    const Bytes from_lists = *lists.export_blob(ExportSnapshot{});
    const Bytes from_texts = *texts.export_blob(ExportSnapshot{});
    KelmDoc list_first(3), text_first(4);
    ASSERT_TRUE(list_first.import(from_lists).ok());
    ASSERT_TRUE(list_first.import(from_texts).ok());
    ASSERT_TRUE(text_first.import(from_texts).ok());
    ASSERT_TRUE(text_first.import(from_lists).ok());
    ASSERT_TRUE(lists.import(from_texts).ok());
    ASSERT_TRUE(texts.import(from_lists).ok());
    const std::string shown = to_json_text(*list_first.get_deep_value());
    EXPECT_EQ(shown, c.emptied ? R"({"y":[]})" : R"({"y":[1.0]})");
    for (KelmDoc* other : {&text_first, &lists, &texts}) EXPECT_EQ(to_json_text(*other->get_deep_value()), shown);
  }
}

}  // namespace
}  // namespace kelm
