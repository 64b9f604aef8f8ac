/*
 * Pins the exact debug text of one block as it passes through its content forms: parsed changes
 * first, bytes alone after a flush, then both once a lookup has parsed it. The steps build on each
 * other, so their order matters.
 */
#include "kelm/oplog/change_store/debug_forms.hpp"

#include <gtest/gtest.h>

#include "kelm/change/debug_forms.hpp"
#include "kelm/oplog/change_store/tests/store_fixture.hpp"

namespace kelm {
namespace {

TEST(ChangeStoreDebugForms, BlockInEachOfItsForms) {
  Fixture f;
  const Change c = f.add(1, 2, 5);
  auto block = f.store.blocks().front();
  const std::string change = debug_form(c).plain();
  // Built once and compared again after the flush and the parse, so neither step may change
  // estimated_size.
  const std::string head = "ChangesBlock { peer: 1, counter_range: 0..2, lamport_range: 0..2, estimated_size: " +
                           std::to_string(block->estimated_size) + ", flushed: ";
  const std::string extent = "parsed_extent: ArenaExtent { containers: 0, str_bytes: 0 }, ";
  const std::string absent = "parsed_bytes: ParsedBytesCache(18446744073709551615) }";
  EXPECT_EQ(debug_form(*block).plain(), head + "false, content: ChangesBlockContent::Changes([" + change + "]), " + extent + absent);
  // Taken before the flush, which leaves the block with bytes only; the Both text is derived from
  // it below.
  const std::string changes_text = content_debug_form(*block).plain();

  f.table_bytes();
  block = f.store.blocks().front();
  const std::string bytes =
      "ChangesBlockBytes { len: " + std::to_string(block->bytes->bytes().size()) + ", checked: true }";
  EXPECT_EQ(debug_form(*block).plain(), head + "true, content: ChangesBlockContent::Bytes, " + extent + absent);
  EXPECT_EQ(content_debug_form(*block).plain(), "ChangesBlockContent::Bytes");
  EXPECT_EQ(debug_form(*block->bytes).plain(), bytes);

  // This lookup parses the bytes, which also moves parsed_extent off its zeros.
  ASSERT_TRUE(f.store.get_change(ID{1, 0}));
  block = f.store.blocks().front();
  EXPECT_EQ(debug_form(*block).plain(), head + "true, content: ChangesBlockContent::Both([" + change +
                                            "]), parsed_extent: ArenaExtent { containers: 2, str_bytes: 0 }, " + absent);
  // Both prints as Changes would, with only the variant's name changed.
  std::string both_text = changes_text;
  // Nine is the length of "::Changes"; the colons keep the search from matching the leading
  // ChangesBlockContent.
  both_text.replace(both_text.find("::Changes"), 9, "::Both");
  EXPECT_EQ(content_debug_form(*block).plain(), both_text);
  const std::string pretty = debug_form(*block).pretty();
  EXPECT_EQ(pretty.rfind("ChangesBlock {\n    peer: 1,\n    counter_range: 0..2,\n", 0), 0u) << pretty;
}

}  // namespace
}  // namespace kelm
