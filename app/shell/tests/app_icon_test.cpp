/*
 * Checks PNG decoding on the compiled-in icon, first intact and matched against a built context,
 * then with single header fields damaged so that each refusal is reached.
 */
#include <gtest/gtest.h>

#include "app/shell/app_icon.hpp"
#include "app/shell/shell_context.hpp"

const wrenfold::shell::AssetTable& shell_test_assets();

namespace wrenfold::shell {
namespace {

TEST(AppIcon, TheCompiledInIconIsEveryWindowsDefault) {
  auto icon = decode_window_icon(application_icon_png());
  ASSERT_TRUE(icon) << icon.error();
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  EXPECT_EQ(build_generated_context(shell_test_assets()).default_window_icon, *icon);
}

TEST(AppIcon, WhatIsNotAPngIsRefusedWithItsReason) {
  const std::vector<std::uint8_t> text{'G', 'I', 'F', '8', '9', 'a'};
  EXPECT_EQ(decode_window_icon(text).error(), "not a PNG image");
  std::vector<std::uint8_t> png(application_icon_png().begin(), application_icon_png().end());
  // Byte 12 comes after the 8-byte signature and the 4-byte chunk length, so it is the first
  // letter of "IHDR". It is restored below, so that the zero width is what gets refused.
  png[12] = 'X';  // the first chunk is no header
  EXPECT_EQ(decode_window_icon(png).error(), "the PNG image has no header chunk");
  png[12] = 'I';
  for (int i = 16; i < 20; ++i) png[i] = 0;  // width 0
  EXPECT_EQ(decode_window_icon(png).error(), "the PNG image is empty");
}

}  // namespace
}  // namespace wrenfold::shell
