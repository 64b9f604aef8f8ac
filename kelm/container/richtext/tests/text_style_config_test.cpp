#include "kelm/container/richtext/text_style_config.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelm/container/richtext/richtext_rope.hpp"

namespace kelm {
namespace {

TEST(TextStyleConfig, InfoBytesOfTheDefaults) {
  struct Case {
    const char* key;
    bool unmark;
    std::optional<TextStyleInfo> info;
  };
  const std::vector<Case> cases = {
      {"bold", false, 0x84},       {"bold", true, 0x84},       {"italic", false, 0x84},
      {"underline", false, 0x84},  {"link", false, 0x80},      {"link", true, 0x86},
      {"highlight", false, 0x80},  {"code", true, 0x86},       {"comment", false, 0x80},
      {"comment:42", false, 0x80}, {"comment:a:b", true, 0x86}, {"bold:", false, 0x84},
      {":bold", false, std::nullopt}, {"shout", false, std::nullopt}, {"", false, std::nullopt},
  };
  TextStyleConfig config = text_style_config_defaults();
  EXPECT_EQ(config.map.size(), 7u);
  EXPECT_FALSE(config.default_rule.has_value());
  for (const auto& c : cases) {
    EXPECT_EQ(style_info_for_key(config, c.key, c.unmark), c.info) << c.key << (c.unmark ? " unmark" : "");
  }
  config.default_rule = ExpandRule::Both;
  EXPECT_EQ(style_info_for_key(config, "shout", false), TextStyleInfo{0x86});
  EXPECT_EQ(style_info_for_key(config, "shout", true), TextStyleInfo{0x80});
  config.map.emplace(InternalString(""), ExpandRule::Before);
  EXPECT_EQ(style_info_for_key(config, ":x", true), TextStyleInfo{0x82});
}

TEST(TextStyleConfig, RulesAndDebugForm) {
  EXPECT_EQ(text_style_info_from_rule(ExpandRule::Before, false), 0x82);
  EXPECT_EQ(text_style_info_from_rule(ExpandRule::After, true), 0x84);
  EXPECT_EQ(text_style_info_from_rule(ExpandRule::Both, false), 0x86);
  EXPECT_EQ(text_style_info_from_rule(ExpandRule::None, false), 0x80);
  EXPECT_EQ(text_style_info_debug(0x84), "TextStyleInfo { data: 132, expand_before: false, expand_after: true }");
}

// Where typed text lands at the edges of a mark follows the info byte its key's rule gave.
TEST(TextStyleConfig, TypingAtTheEdgesOfAMark) {
  TextStyleConfig config = text_style_config_defaults();
  struct Case {
    const char* key;
    std::uint64_t typed_at;        // Unicode position in "abc" marked over "b"
    std::uint64_t entity;          // where the text lands: 0 a 1 <start 2 b 3 end> 4 c
  };
  const std::vector<Case> cases = {
      {"bold", 1, 1},  // before a mark that expands only after: outside
      {"bold", 2, 3},  // after it: inside, before the end anchor
      {"link", 1, 1},  // a link takes nothing at either edge
      {"link", 2, 4},
  };
  for (const auto& c : cases) {
    AppendOnlyBytes buffer;
    auto [s, e] = buffer.append("abc");
    RichtextRope rope;
    rope.insert(0, TextChunk::make(buffer, s, e, IdFull{1, 0, 0}));
    auto op = std::make_shared<RichtextStyleOp>();
    op->key = c.key;
    op->value = KelmValue(true);
    op->info = *style_info_for_key(config, c.key, false);
    op->peer = 2;
    rope.mark_range(1, 2, op);
    EXPECT_EQ(rope.entity_index_for_text_insert(c.typed_at, IndexKind::Unicode), c.entity)
        << c.key << " at " << c.typed_at;
  }
}

}  // namespace
}  // namespace kelm
