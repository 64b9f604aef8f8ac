/*
 * Pins the text form of menu item ids: a table of accepted and refused texts, the exact output for
 * the variants, a property test that formats random ids and parses them back, and a comparison of
 * the base64 fields with Python's. The table also fixes what the parser tolerates beyond the
 * formatter's own output, such as a plus sign or leading zeros. The last test needs
 * /usr/bin/python3 and popen.
 */
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "app/menus/menu_item_id.hpp"
#include "base/testing/uniform_draws.hpp"

using base::testing::uniform_in_range;

namespace wrenfold::menus {
namespace {

TEST(MenuItemId, EdgeCasesOfTheTextForm) {
  struct Case {
    const char* text;
    std::optional<MenuItemId> id;
  };
  const std::string pdf = "Document:2-Pdf";
  // A label is all the text after the last fixed colon, further colons included, and that colon is
  // required even when the label is empty. Numbers must fit 0 to 255: "+007" reads as 7, while
  // 256, -1 and a blank before the digit are refused. The two RecentFile fields take unpadded
  // URL-safe base64, so '=', '+', '/' or a third field make the parse fail.
  const Case cases[] = {
      {"Global:Quit", GlobalItem{GlobalMenuItemId::Quit}},
      {"Global:Quit:Document:2-Pdf", GlobalItem{GlobalMenuItemId::Quit}},
      {"Global:CloseWindows:", GlobalItem{GlobalMenuItemId::CloseWindows}},
      {"Global", std::nullopt},
      {"Global:", std::nullopt},
      {"Global:quit", std::nullopt},
      {"Document:Save", std::nullopt},
      {"Document:Save:", DocumentItem{DocumentMenuItemId::Save, ""}},
      {"Document:Save:Document:2-Pdf", DocumentItem{DocumentMenuItemId::Save, pdf}},
      {"Document:save:Welcome", std::nullopt},
      {"AddCue:7:Document:2-Pdf", AddCueItem{7, pdf}},
      {"AddCue:+7:Document:2-Pdf", AddCueItem{7, pdf}},
      {"AddCue:007:Document:2-Pdf", AddCueItem{7, pdf}},
      {"AddCue:0:Document:2-Pdf", AddCueItem{0, pdf}},
      {"AddCue:255:x", AddCueItem{255, "x"}},
      {"RenumberCuesInCategory:+007:x", RenumberCuesInCategoryItem{7, "x"}},
      {"AddCue:256:x", std::nullopt},
      {"AddCue:-1:x", std::nullopt},
      {"AddCue:+:x", std::nullopt},
      {"AddCue::x", std::nullopt},
      {"AddCue: 7:x", std::nullopt},
      {"AddCue:7", std::nullopt},
      {"RenumberCuesInCategory:1e2:x", std::nullopt},
      {"Documentation:Find:Documentation", DocumentationItem{DocumentationMenuItemId::Find, "Documentation"}},
      {"Documentation:Open:Documentation", std::nullopt},
      {"Documentation:Find", std::nullopt},
      {"RecentFile::", RecentFileItem{"", ""}},
      {"RecentFile:Empty", std::nullopt},
      {"RecentFile:V2VsY29tZQ:L3Mvw6Qud2Z4", RecentFileItem{"Welcome", "/s/\xc3\xa4.wfx"}},
      {"RecentFile:V2VsY29tZQ==:L3Mvw6Qud2Z4", std::nullopt},
      {"RecentFile:V2VsY29tZQ:L3Mv+6Qud2Z4", std::nullopt},
      {"RecentFile:V2VsY29tZQ:L3Mv/6Qud2Z4", std::nullopt},
      {"RecentFile:V2VsY29tZQ:_w", std::nullopt},  // the byte 0xFF is no UTF-8
      {"RecentFile:V2VsY29tZQ:L3Mv:YQ", std::nullopt},
      {"Unknown:Save:x", std::nullopt},
      {"garbage", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_menu_item_id(c.text), c.id) << c.text;
}

// Compares with literal strings because the round trip below would still pass if writer and parser
// changed their format together.
TEST(MenuItemId, WritesEveryVariantAsDocumented) {
  EXPECT_EQ(format_menu_item_id(GlobalItem{GlobalMenuItemId::CloseWindows}), "Global:CloseWindows");
  EXPECT_EQ(format_menu_item_id(DocumentItem{DocumentMenuItemId::ExportPDF, "Document:3-Pdf"}),
            "Document:ExportPDF:Document:3-Pdf");
  EXPECT_EQ(format_menu_item_id(AddCueItem{9, "MobileMain"}), "AddCue:9:MobileMain");
  EXPECT_EQ(format_menu_item_id(RenumberCuesInCategoryItem{0, "L"}), "RenumberCuesInCategory:0:L");
  EXPECT_EQ(format_menu_item_id(DocumentationItem{DocumentationMenuItemId::Find, "Documentation"}),
            "Documentation:Find:Documentation");
  EXPECT_EQ(format_menu_item_id(RecentFileItem{"Welcome", "/s/a.wfx"}), "RecentFile:V2VsY29tZQ:L3MvYS53Zng");
}

// Labels full of colons and paths of any Unicode text come back as they were written.
RC_GTEST_PROP(MenuItemId, RoundTripsLabelsWithColonsAndUtf8Paths, ()) {
  const auto label_chars = rc::gen::elementOf(std::string("ab:Doc-1:"));
  const std::string label = *rc::gen::container<std::string>(label_chars);
  // The gap between 0xD7FF and 0xE000 leaves out the surrogates, which have no valid UTF-8 form.
  // oneOf picks a range first, so ASCII turns up about as often as the far larger ranges.
  const std::u32string scalars = *rc::gen::container<std::u32string>(rc::gen::oneOf(
      uniform_in_range<char32_t>(1, 0x80), uniform_in_range<char32_t>(0x80, 0xD800),
      uniform_in_range<char32_t>(0xE000, 0x110000)));
  std::string path;
  for (char32_t c : scalars) {
    if (c < 0x80) {
      path += char(c);
    } else if (c < 0x800) {
      path += char(0xC0 | (c >> 6));
      path += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      path += char(0xE0 | (c >> 12));
      path += char(0x80 | ((c >> 6) & 0x3F));
      path += char(0x80 | (c & 0x3F));
    } else {
      path += char(0xF0 | (c >> 18));
      path += char(0x80 | ((c >> 12) & 0x3F));
      path += char(0x80 | ((c >> 6) & 0x3F));
      path += char(0x80 | (c & 0x3F));
    }
  }
  const auto number = *rc::gen::arbitrary<std::uint8_t>();
  // The cast needs the enumerators to run from 0 up to the count without gaps.
  const auto item = static_cast<DocumentMenuItemId>(*uniform_in_range<int>(0, int(kDocumentMenuItemCount)));
  for (const MenuItemId& id : {MenuItemId{RecentFileItem{label, path}}, MenuItemId{DocumentItem{item, label}},
                               MenuItemId{AddCueItem{number, label}}, MenuItemId{RenumberCuesInCategoryItem{number, label}},
                               MenuItemId{DocumentationItem{DocumentationMenuItemId::Find, label}}})
    RC_ASSERT(parse_menu_item_id(format_menu_item_id(id)) == std::optional(id));
}

// The recent-file fields are exactly what Python's urlsafe_b64encode writes, less the padding.
TEST(MenuItemId, RecentFileFieldsMatchPythonsUrlSafeBase64) {
  // The lengths 0 to 3 cover each remainder modulo 3, on which base64 padding depends. The last
  // literal is split before "Act" because A and c are hex digits and would be read as part of the
  // \x9c escape.
  std::vector<std::string> samples = {"", "a", "ab", "abc", "\xff\xfe\xfd", "/shows/\xe2\x80\x9c" "Act\xe2\x80\x9d?.wfx"};
  std::uint32_t seed = 12345;
  for (int n = 0; n < 200; ++n) {
    std::string bytes;
    for (int len = int(seed % 40); len > 0; --len) {
      seed = seed * 1103515245u + 12345u;
      // Takes bits 16 to 23, since the lowest bits of such a generator repeat after a short cycle.
      bytes += char(seed >> 16);
    }
    // Without this extra step a sample of length 0 would leave the seed as it was, and all later
    // samples would be empty too.
    seed = seed * 1103515245u + 12345u;
    samples.push_back(bytes);
  }
  const std::string input = testing::TempDir() + "/menu_b64_input.txt";
  {
    std::ofstream out(input);
    for (const auto& s : samples) {
      // Decimal numbers keep newline and zero bytes from breaking the line format. The unsigned
      // type makes 0xFF print as 255; Python's bytes() would refuse -1.
      for (unsigned char c : s) out << int(c) << ' ';
      out << '\n';
    }
  }
  const std::string script =
      "import base64,sys\n"
      "for line in open(sys.argv[1]):\n"
      "  print(base64.urlsafe_b64encode(bytes(int(x) for x in line.split())).rstrip(b'=').decode())\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" " + input;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // The longest sample has 39 bytes, which makes 52 base64 characters, so a line fits with its
  // newline and terminator.
  char line[256];
  for (const auto& s : samples) {
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    std::string expected(line);
    expected.pop_back();
    EXPECT_EQ(base64url_encode(s), expected);
    EXPECT_EQ(base64url_decode(expected), std::optional(s));
  }
  EXPECT_EQ(pclose(pipe), 0);
}

}  // namespace
}  // namespace wrenfold::menus
