#include "kelm/kvstore/debug_forms.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(KvDebugForms, Records) {
  EXPECT_EQ(debug_form(CompressionType::None).plain(), "None");
  EXPECT_EQ(debug_form(CompressionType::LZ4).plain(), "LZ4");
  BlockMeta meta;
  meta.offset = 12;
  meta.compression = CompressionType::LZ4;
  meta.first_key = {1, 2};
  meta.last_key = Bytes{3};
  EXPECT_EQ(debug_form(meta).plain(),
            "BlockMeta { offset: 12, is_large: false, compression_type: LZ4, first_key: [1, 2], last_key: Some([3]) }");
  meta.is_large = true;
  meta.last_key.reset();
  EXPECT_EQ(debug_form(meta).plain(),
            "BlockMeta { offset: 12, is_large: true, compression_type: LZ4, first_key: [1, 2], last_key: None }");
  BloomFilter filter = BloomFilter::from_hashes({BloomFilter::key_hash(meta.first_key)});
  std::string text = debug_form(filter).plain();
  EXPECT_EQ(text.rfind("BloomFilter { bits: [", 0), 0u);
  EXPECT_NE(text.find("], bit_len: " + std::to_string(filter.bit_len()) + " }"), std::string::npos);
}

}  // namespace
}  // namespace kelm
