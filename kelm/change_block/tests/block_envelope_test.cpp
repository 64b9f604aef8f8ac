/*
 * Compares the size block_envelope_size predicts with the bytes write_block_envelope really
 * appends, both against totals worked out by hand.
 */
#include <gtest/gtest.h>

#include <array>

#include "kelm/change_block/change_block.hpp"

namespace kelm {
namespace {

TEST(BlockEnvelope, SizeWithoutWriting) {
  struct Case {
    const char* name;
    BlockNumbers numbers;
    std::array<Bytes, 8> sections;
    std::size_t size;
  };
  // Five one-byte numbers plus eight zero lengths make 13. In the wide case 300 takes two bytes,
  // 0xFFFFFFFF five, and the 200-byte section two for its length.
  const Case cases[] = {
      {"small numbers, empty sections", {1, 2, 3, 4, 127}, {}, 13},
      {"wide numbers, a long section", {300, 0, 0xFFFFFFFFu, 5, 1}, {Bytes{0xAA, 0xBB}, {}, {}, {}, {}, {}, {}, Bytes(200, 0x11)},
       2 + 1 + 5 + 1 + 1 + (1 + 2) + 6 + (2 + 200)},
  };
  for (const Case& c : cases) {
    std::array<BytesView, 8> views;
    for (std::size_t i = 0; i < 8; ++i) views[i] = c.sections[i];
    Bytes out;
    write_block_envelope(out, c.numbers, views);
    EXPECT_EQ(out.size(), c.size) << c.name;
    EXPECT_EQ(block_envelope_size(c.numbers, views), c.size) << c.name;
  }
}

}  // namespace
}  // namespace kelm
