#include <gtest/gtest.h>

#include "kelm/kvstore/block.hpp"
#include "kelm/kvstore/compress.hpp"

namespace kelm::block_test {
namespace {

Bytes b(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(BlockBuilderLayout, OneEntry) {
  BlockBuilder builder(4096);
  ASSERT_TRUE(builder.add(b("k"), b("val")));
  Bytes out;
  EXPECT_EQ(block_encode(*builder.finish(), out, CompressionType::None), CompressionType::None);
  // value, offset 0, count 1, checksum
  ASSERT_EQ(out.size(), 3u + 2 + 2 + 4);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), (Bytes{'v', 'a', 'l', 0, 0, 1, 0}));
}

TEST(BlockBuilderLayout, PrefixRule) {
  struct Case {
    std::string first, second;
    std::uint8_t prefix;
  };
  const Case cases[] = {
      {"abc", "abd", 2},
      {"abc", "abcd", 0},
      {std::string(300, 'x') + "a", std::string(300, 'x') + "b", 255},
  };
  for (const auto& c : cases) {
    BlockBuilder builder(1 << 20);
    ASSERT_TRUE(builder.add(b(c.first), b("1")));
    ASSERT_TRUE(builder.add(b(c.second), b("2")));
    auto block = builder.finish();
    Bytes out;
    block_encode(*block, out, CompressionType::None);
    // Entry 1 starts right after the first value.
    EXPECT_EQ(out[1], c.prefix) << c.second;
    std::size_t suffix = out[2] | out[3] << 8;
    EXPECT_EQ(suffix, c.second.size() - c.prefix);
    auto back = block_decode(out, false, b(c.first), CompressionType::None);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ((*back)->key_at(1), b(c.second));
    EXPECT_EQ((*back)->last_key(), b(c.second));
  }
}

TEST(BlockBuilderLimits, LargeAndFull) {
  struct Case {
    std::uint64_t block_size;
    std::size_t value_len;
    bool large;
  };
  const Case cases[] = {{4096, 4097, true}, {4096, 4096, false}, {1 << 20, 65535, false}, {1 << 20, 65536, true}};
  for (const auto& c : cases) {
    BlockBuilder builder(c.block_size);
    ASSERT_TRUE(builder.add(b("k"), Bytes(c.value_len, 7)));
    EXPECT_EQ(builder.finish()->is_large(), c.large) << c.value_len;
  }
  BlockBuilder large(16);
  ASSERT_TRUE(large.add(b("a"), Bytes(17, 1)));
  EXPECT_FALSE(large.add(b("b"), b("x")));
  BlockBuilder many(1 << 30);
  ASSERT_TRUE(many.add(b("k"), {}));
  // Entries of three header bytes each: 65535 entries would pass offset 65536, so the builder
  // stops on the offset rule; both limits refuse without changing the builder.
  std::size_t added = 1;
  for (std::uint32_t i = 1; i < 70000; ++i) {
    Bytes key = b("k");
    key.push_back(static_cast<std::uint8_t>(i >> 16));
    key.push_back(static_cast<std::uint8_t>(i >> 8));
    key.push_back(static_cast<std::uint8_t>(i));
    if (!many.add(key, {})) break;
    ++added;
  }
  EXPECT_LT(added, 65536u);
  EXPECT_FALSE(many.add(b(""), b("x")));
}

TEST(BlockEncode, Lz4ChoiceAndReuse) {
  BlockBuilder builder(4096);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(builder.add(b("key" + std::to_string(1000 + i)), Bytes(40, 'a')));
  auto block = builder.finish();
  Bytes out;
  ASSERT_EQ(block_encode(*block, out, CompressionType::LZ4), CompressionType::LZ4);
  EXPECT_EQ(out[4], 0x60);  // frame flags: version 1, independent blocks, nothing optional
  auto back = block_decode(out, false, b("key1000"), CompressionType::LZ4);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  ASSERT_EQ((*back)->len(), 50u);
  EXPECT_EQ((*back)->key_at(49), b("key1049"));
  Bytes again;
  EXPECT_EQ(block_encode(**back, again, CompressionType::LZ4), CompressionType::LZ4);
  EXPECT_EQ(again, out);
  // Incompressible payloads stay raw.
  BlockBuilder noisy(4096);
  Bytes noise;
  for (int i = 0; i < 64; ++i) noise.push_back(static_cast<std::uint8_t>(i * 151 + 17));
  ASSERT_TRUE(noisy.add(b("n"), noise));
  Bytes raw;
  EXPECT_EQ(block_encode(*noisy.finish(), raw, CompressionType::LZ4), CompressionType::None);
}

TEST(BlockDecode, Refusals) {
  auto payload_with_checksum = [](Bytes payload) {
    Bytes out = payload;
    out.insert(out.end(), 4, 0);  // the checksum is not verified by the block decoder
    return out;
  };
  const std::pair<Bytes, std::string> cases[] = {
      {payload_with_checksum({0, 0}), "count 0"},
      {payload_with_checksum({'v', 1, 0, 1, 0}), "first offset not 0"},
      {payload_with_checksum({'v', 0, 0, 3, 0, 1, 0, 2, 0}), "offsets decrease"},
      {payload_with_checksum({'v', 3, 1, 0, 'k', 0, 0, 1, 0, 2, 0}), "second key equals first"},
      {payload_with_checksum({'v', 9, 1, 0, 'x', 0, 0, 1, 0, 2, 0}), "prefix longer than first key"},
      {Bytes{1, 2, 3}, "shorter than a checksum"},
  };
  for (const auto& [bytes, what] : cases) {
    auto got = block_decode(bytes, false, b("k"), CompressionType::None);
    ASSERT_FALSE(got.ok()) << what;
    EXPECT_EQ(got.error().to_string(), "Decode error: (Invalid bytes)") << what;
  }
  Bytes fine = payload_with_checksum({'v', 0, 0, 1, 0});
  EXPECT_TRUE(block_decode(fine, false, b("k"), CompressionType::None).ok());
  EXPECT_FALSE(block_decode(fine, false, {}, CompressionType::None).ok());
  EXPECT_FALSE(block_decode(fine, true, {}, CompressionType::None).ok());
  auto lz4 = block_decode(fine, false, b("k"), CompressionType::LZ4);
  ASSERT_FALSE(lz4.ok());
  EXPECT_EQ(lz4.error().kind(), KelmErrorKind::DecodeError);
}

// One megabyte of zeros compresses to a few kilobytes: as a normal block's payload it claims far
// more than a normal block can hold and is refused as soon as the stream passes that bound; as a
// large block's value it decodes, and streaming it holds one piece at a time.
TEST(BlockDecode, HighlyCompressiblePayloads) {
  const Bytes zeros(1 << 20, 0);
  Bytes stored;
  compress_block(zeros, stored, CompressionType::LZ4);
  ASSERT_LT(stored.size(), zeros.size() / 100);
  stored.insert(stored.end(), 4, 0);  // checksum place

  auto normal = block_decode(stored, false, b("k"), CompressionType::LZ4);
  ASSERT_FALSE(normal.ok());
  EXPECT_EQ(normal.error().to_string(), "Decode error: (Invalid bytes)");
  auto large = block_decode(stored, true, b("k"), CompressionType::LZ4);
  ASSERT_TRUE(large.ok());
  EXPECT_EQ(large.value()->data_len(), zeros.size());

  std::size_t largest_piece = 0;
  Bytes joined;
  auto streamed = large_block_stream(stored, b("k"), CompressionType::LZ4, [&](BytesView piece) {
    largest_piece = std::max(largest_piece, piece.size());
    joined.insert(joined.end(), piece.begin(), piece.end());
  });
  ASSERT_TRUE(streamed.ok());
  EXPECT_EQ(*streamed, zeros.size());
  EXPECT_EQ(joined, zeros);
  EXPECT_LE(largest_piece, std::size_t(1) << 16);

  // A cut frame fails the stream and the whole decode with the same error.
  Bytes cut(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(stored.size() / 2));
  auto cut_stream = large_block_stream(cut, b("k"), CompressionType::LZ4, [](BytesView) {});
  auto cut_block = block_decode(cut, true, b("k"), CompressionType::LZ4);
  ASSERT_FALSE(cut_stream.ok());
  ASSERT_FALSE(cut_block.ok());
  EXPECT_EQ(cut_stream.error(), cut_block.error());
}

}  // namespace
}  // namespace kelm::block_test
