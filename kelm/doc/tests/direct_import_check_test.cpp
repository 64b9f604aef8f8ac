// The check that lets imported ops be written straight into the containers: which ops qualify,
// and the refusals of positions that do not fit what the container will hold at that point.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kelm/doc/direct_import_state.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm::direct_import_check_test {
namespace {

// A document with text "abc", a marked text "bold", a list [1, 2], a list holding a child map,
// a map {n: 1, b: <binary>, c: <child map>}, a tree and a movable list.
KelmDoc checked_document() {
  // Each root covers one reason for an answer: plain content that can be written directly, or
  // marks, children, binaries and container kinds that can't. The runs below depend on the exact
  // lengths, 3 characters in "t" and 2 items in "l".
  KelmDoc doc(1);
  EXPECT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY_VOID(doc.get_text("t").insert(&t, 0, "abc"));
                   WF_TRY_VOID(doc.get_text("bold").insert(&t, 0, "xyz"));
                   WF_TRY_VOID(doc.get_text("bold").mark(&t, 0, 2, "bold", KelmValue(true)));
                   WF_TRY_VOID(doc.get_list("l").insert(&t, 0, KelmValue(1)));
                   WF_TRY_VOID(doc.get_list("l").insert(&t, 1, KelmValue(2)));
                   WF_TRY(Handler child_in_list, doc.get_list("lc").insert_container(&t, 0, Handler(MapHandler())));
                   (void)child_in_list;
                   MapHandler m = doc.get_map("m");
                   WF_TRY_VOID(m.insert(&t, "n", KelmValue(1)));
                   WF_TRY_VOID(m.insert(&t, "b", KelmValue::binary(Bytes{1, 2})));
                   WF_TRY(Handler child, m.insert_container(&t, "c", Handler(MapHandler())));
                   (void)child;
                   WF_TRY(TreeID node, doc.get_tree("tr").create(&t, TreeParentId::root(), 0));
                   (void)node;
                   return doc.get_movable_list("ml").push(&t, KelmValue(1));
                 }).ok());
  return doc;
}

// Registers the id and returns its index even when the document has no such container yet, as with
// "fresh" and "k" below.
ContainerIdx root_idx(const KelmDoc& doc, const char* name, ContainerType type) {
  return doc.core()->register_container(ContainerID::root(name, type));
}

Op text_insert(ContainerIdx c, std::uint32_t pos, std::string text) {
  // Counts the bytes that don't have the form 10xxxxxx, so utf8_len is a number of characters. Two
  // é are the four bytes C3 A9 C3 A9, of which only the two C3 count, giving 2.
  auto utf8_len = static_cast<std::uint32_t>(std::count_if(text.begin(), text.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
  return Op{0, c, ListInsertText{TextSlice::from_text(text), utf8_len, pos}};
}
Op list_insert(ContainerIdx c, std::uint32_t pos, std::vector<KelmValue> values) {
  return Op{0, c, ListInsert{make_list_insert_slice(std::move(values)), pos}};
}
// A negative length deletes leftwards, with pos as the first item taken. So (0, -1) removes the
// item at 0, while (0, -2) would also need an item before the start.
Op remove(ContainerIdx c, std::int32_t pos, std::int32_t signed_len) {
  return Op{0, c, ListDelete{CompactDeleteSpan{ID{9, 0}, pos, signed_len}}};
}
// An empty optional stands for removing the key.
Op map_set(ContainerIdx c, const char* key, std::optional<KelmValue> value) {
  return Op{0, c, MapOp{std::make_shared<const MapSet>(MapSet{InternalString(key), std::move(value)})}};
}

// One expected answer: direct, not direct, or an error whose text starts with `error`.
struct Answer {
  // Empty when an error is expected, in which case only the error text is compared.
  std::optional<bool> direct;
  std::string error;
};
Answer yes() { return {true, ""}; }
Answer no() { return {false, ""}; }
Answer fails(std::string text) { return {std::nullopt, std::move(text)}; }

// The ops of a run build on each other: each is checked against the length the container would
// have after the ones before it.
struct OpRun {
  const char* name;
  std::vector<std::pair<Op, Answer>> ops;  // checked in order, one run
};

TEST(DirectImportCheck, AnswersAndRefusalsOfOneRunOfOps) {
  KelmDoc doc = checked_document();
  const ContainerIdx t = root_idx(doc, "t", ContainerType::text());
  const ContainerIdx fresh = root_idx(doc, "fresh", ContainerType::text());
  const ContainerIdx bold = root_idx(doc, "bold", ContainerType::text());
  const ContainerIdx l = root_idx(doc, "l", ContainerType::list());
  const ContainerIdx lc = root_idx(doc, "lc", ContainerType::list());
  const ContainerIdx m = root_idx(doc, "m", ContainerType::map());
  const ContainerIdx counter = root_idx(doc, "k", ContainerType::counter());
  const ContainerIdx tree = root_idx(doc, "tr", ContainerType::tree());
  const ContainerIdx ml = root_idx(doc, "ml", ContainerType::movable_list());
  // Errors from lists carry the source file and a position in it. The expected text ends at the
  // colon, so edits that shift that file's lines don't break the test.
  const std::string list_at = " at kelm/doc/direct_import_state.cpp:";
  // The expected numbers follow a running length. In the character case "t" goes from 3 to 5 to 6,
  // so an insert at 7 is refused with "only has 6". In the mixed list case "l" goes from 2 to 4 to
  // 3, so deleting 3 items at 1, which needs 4, is refused. An answer of no isn't an error: it
  // says that the op is valid input for the other path.
  const std::vector<OpRun> runs = {
      {"inserts at the end, then at the new end", {{text_insert(t, 3, "de"), yes()}, {text_insert(t, 5, "f"), yes()}}},
      {"the tracked length grows by characters, not bytes",
       {{text_insert(t, 3, "\xC3\xA9\xC3\xA9"), yes()}, {text_insert(t, 5, "!"), yes()}, {text_insert(t, 7, "?"), fails("Decode error: (text diff retains 7 items but state only has 6)")}}},
      {"an insert past the end of a text", {{text_insert(t, 5, "x"), fails("Decode error: (text diff retains 5 items but state only has 3)")}}},
      {"a text created by the import takes appends only",
       {{text_insert(fresh, 0, "abc"), yes()}, {text_insert(fresh, 3, "d"), yes()}, {text_insert(fresh, 0, "x"), no()}}},
      {"a delete in a text created by the import", {{text_insert(fresh, 0, "abc"), yes()}, {remove(fresh, 0, 1), no()}}},
      {"bytes that are not UTF-8", {{text_insert(t, 0, std::string("\xFF\xFE", 2)), fails("Decode error: (text insert is not utf-8)")}}},
      {"a text with marks", {{text_insert(bold, 3, "x"), no()}}},
      {"deletes forwards and backwards shrink the length",
       {{remove(t, 0, 2), yes()}, {remove(t, 0, -1), yes()}, {remove(t, 0, 1), fails("Decode error: (text diff deletes 1 at 0 but state only has 0)")}}},
      {"a delete running past the end of a text", {{remove(t, 2, 2), fails("Decode error: (text diff deletes 2 at 2 but state only has 3)")}}},
      {"a backward delete starting before 0", {{remove(t, 0, -2), fails("Decode error: (text diff deletes at 0 but state only has 0)")}}},
      {"a delete of nothing in a list", {{remove(l, 0, 0), fails("Unknown Error (list diff deletes at 0 but state only has 0" + list_at)}}},
      {"a list insert past the end", {{list_insert(l, 3, {KelmValue(3)}), fails("Unknown Error (list diff retains 3 items but state only has 2" + list_at)}}},
      {"list inserts and deletes", {{list_insert(l, 2, {KelmValue(3), KelmValue(4)}), yes()}, {remove(l, 3, 1), yes()}, {remove(l, 1, 3), fails("Unknown Error (list diff deletes 3 at 1 but state only has 3" + list_at)}}},
      {"a container inserted into a list", {{list_insert(l, 0, {KelmValue::container(ContainerID::normal(ID{1, 99}, ContainerType::map()))}), no()}}},
      {"a delete in a list holding a child", {{remove(lc, 0, 1), no()}}},
      {"map sets", {{map_set(m, "n", KelmValue(2)), yes()}, {map_set(m, "new", KelmValue::string("x")), yes()}, {map_set(m, "n", std::nullopt), yes()}}},
      {"a binary value, or a set over a binary or a child", {{map_set(m, "n", KelmValue::binary(Bytes{1})), no()}}},
      {"over a binary value", {{map_set(m, "b", KelmValue(1)), no()}}},
      {"over a child map", {{map_set(m, "c", KelmValue(1)), no()}}},
      {"a counter", {{Op{0, counter, CounterOp{2.5}}, yes()}}},
      {"a tree and a movable list", {{Op{0, tree, CounterOp{1}}, no()}, {list_insert(ml, 0, {KelmValue(1)}), no()}}},
      {"a map op on a text", {{map_set(t, "x", KelmValue(1)), no()}}},
  };
  // Held through all the runs, because they work on the state itself. The containers were
  // registered and their indexes fetched before this point.
  std::lock_guard lock(doc.core()->state_lock());
  DocumentState& state = doc.core()->doc_state_locked();
  for (const OpRun& run : runs) {
    // A fresh target and scratch for each run drop the tracked lengths. The checks don't change
    // the document, so "t" starts at 3 characters again every time.
    DocDirectImport target(state);
    DirectCheckScratch scratch;
    for (std::size_t i = 0; i < run.ops.size(); ++i) {
      const auto& [op, expected] = run.ops[i];
      auto got = target.check_direct_op(scratch, op);
      SCOPED_TRACE(std::string(run.name) + ", op " + std::to_string(i));
      // Two kinds of expectation: a yes or no answer has to arrive as a successful result, and a
      // refusal has to arrive as an error.
      if (expected.direct) {
        ASSERT_TRUE(got.ok()) << got.error().to_string();
        EXPECT_EQ(*got, *expected.direct);
      } else {
        ASSERT_FALSE(got.ok());
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(got.error().to_string().rfind(expected.error, 0), 0u) << got.error().to_string();
      }
    }
  }
}

// Random linear edits of every kind the short path takes, and some it does not: a document that
// imports them with nobody listening (the short path) and one with a subscriber (the diff path)
// end with the source's value and the same snapshot state.
TEST(DirectImportCheck, ImportsWithAndWithoutTheShortPathAgree) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    KelmDoc source(1), direct(2), diffed(3);
    diffed.subscribe([](const DocEvent&) {});
    // The version up to which the source has been exported. Each blob starts where the last one
    // ended, which keeps the imports linear and without overlap.
    VersionVector sent;
    for (int round = 0; round < 30; ++round) {
      // One to three commits go into a blob, so a single import often holds several ops on the
      // same container and must track lengths from one to the next.
      const int commits = 1 + int(rng() % 3);
      for (int c = 0; c < commits; ++c) {
        ASSERT_TRUE(source.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                            TextHandler text = source.get_text("notes");
                            ListHandler list = source.get_list("cues");
                            switch (rng() % 7) {
                              // Adds three characters in four bytes, so positions counted in bytes
                              // would soon drift away from those counted in characters. The + 1
                              // allows an insert at the end.
                              case 0: return text.insert(&t, rng() % (text.len_unicode() + 1), "ab\xC3\xA9");
                              case 1:
                                // Avoids a remainder by zero on an empty text. The transaction
                                // then commits without an op, which is a valid outcome for a
                                // round.
                                if (text.len_unicode() == 0) return {};
                                return text.delete_range(&t, rng() % text.len_unicode(), 1);
                              case 2: return list.insert(&t, rng() % (list.len() + 1), KelmValue(std::int64_t(rng() % 100)));
                              case 3:
                                if (list.len() == 0) return {};
                                return list.delete_range(&t, rng() % list.len(), 1);
                              // Only four keys are used, so many of these writes replace an
                              // earlier value or repeat it.
                              case 4: return source.get_map("settings").insert(&t, "k" + std::to_string(rng() % 4), KelmValue(double(rng() % 5)));
                              case 5: return source.get_counter("standbys").increment(&t, 1);
                              default: {
                                // A child container now and then: those ops take the diff path.
                                WF_TRY(Handler child, source.get_map("settings").insert_container(&t, "child", Handler(MapHandler())));
                                MapHandler child_map = *child.get_if<MapHandler>();
                                return child_map.insert(&t, "x", KelmValue(1));
                              }
                            }
                          }).ok());
      }
      auto blob = source.export_blob(ExportUpdates{sent});
      ASSERT_TRUE(blob.ok());
      // Moved forward only after the export; done before it, the blob would leave out this round's
      // ops.
      sent = source.oplog_vv();
      // Both documents get the same bytes, so a difference between them can only come from how the
      // import was applied.
      ASSERT_TRUE(direct.import(*blob).ok());
      ASSERT_TRUE(diffed.import(*blob).ok());
    }
    EXPECT_EQ(*direct.get_deep_value(), *source.get_deep_value());
    EXPECT_EQ(*diffed.get_deep_value(), *source.get_deep_value());
    auto state_only = [](KelmDoc& doc) { return *doc.export_blob(ExportSnapshot{}); };
    // Loading the exported snapshot into a fresh document checks the state as it was encoded,
    // beyond the values the importing document shows in memory. A wrong length or position left
    // behind by either path would surface here.
    EXPECT_EQ(*testing::loaded(4, state_only(direct)).get_deep_value(), *source.get_deep_value());
    EXPECT_EQ(*testing::loaded(5, state_only(diffed)).get_deep_value(), *source.get_deep_value());
  }
}

}  // namespace
}  // namespace kelm::direct_import_check_test
