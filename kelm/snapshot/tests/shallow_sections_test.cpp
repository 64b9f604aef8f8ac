/*
 * Checks how a received root table is reconciled with the frontiers its history names. Each row
 * builds a table with or without the entry, passes it through keep_root_table and looks at the
 * outcome three ways: whether the bytes are unchanged, which frontiers were found, and what the
 * entry now holds.
 */
#include "kelm/snapshot/shallow_sections.hpp"

#include <gtest/gtest.h>

#include "kelm/kvstore/mem_store.hpp"

namespace kelm {
namespace {

// A root table of one record, with the given "fr" value when there is one.
Bytes table_with(std::optional<Bytes> fr) {
  MemKvStore kv;
  kv.set(Bytes{0x80, 0, 4, 's', 'h', 'o', 'w'}, Bytes{0, 1, 0, 0});
  if (fr) kv.set(as_bytes_view(kShallowRootFrontiersKey), *fr);
  return *kv.export_bytes();
}

// Returns the entry still encoded, so it can be compared byte for byte.
std::optional<Bytes> fr_of(const Bytes& table) {
  MemKvStore kv;
  EXPECT_FALSE(kv.import_bytes_verified(table).has_value());
  return kv.get(as_bytes_view(kShallowRootFrontiersKey));
}

TEST(ShallowSections, ARootTableIsKeptWithTheFrontiersItsHistoryNames) {
  const Frontiers root = Frontiers::from_id({7, 3});
  const Frontiers other = Frontiers::from_id({1, 0});
  struct Row {
    const char* name;
    std::optional<Bytes> fr;
    Frontiers given;
    bool kept_as_received;
    std::optional<Frontiers> found;
  };
  // The last row shows that a missing entry is not the same as empty frontiers: nothing is found,
  // and the table is rewritten with an explicit empty value.
  const std::vector<Row> rows = {
      {"the same root", root.encode(), root, true, root},
      {"no root frontiers", std::nullopt, root, false, std::nullopt},
      {"another root", other.encode(), root, false, other},
      {"an empty root", std::nullopt, Frontiers(), false, std::nullopt},
  };
  for (const Row& r : rows) {
    const Bytes received = table_with(r.fr);
    auto kept = keep_root_table(received, r.given);
    ASSERT_TRUE(kept.ok()) << r.name << ": " << kept.error().to_string();
    EXPECT_EQ(kept->table == received, r.kept_as_received) << r.name;
    EXPECT_EQ(kept->found, r.found) << r.name;
    EXPECT_EQ(fr_of(kept->table), r.given.encode()) << r.name;
    // The strict reader refuses a table without the entry, so this also shows that a kept table
    // can be read by it.
    EXPECT_EQ(read_root_table(kept->table)->frontiers, r.given) << r.name;
  }
  EXPECT_EQ(Frontiers().encode(), Bytes{0});  // an empty root is written as a count of 0

  // An entry that does not decode is an error, not a reason to overwrite it with the given root.
  auto bad = keep_root_table(table_with(Bytes{5, 1}), root);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().to_string(), "Decode error: (Decode Frontiers error)");
}

}  // namespace
}  // namespace kelm
