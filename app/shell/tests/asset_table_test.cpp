#include "app/shell/asset_table.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

const wrenfold::shell::AssetTable& shell_test_assets();

namespace wrenfold::shell {
namespace {

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AssetTable, PackedFilesDecodeToTheirSources) {
  const std::string page = std::string(WF_SOURCE_DIR) + "/app/shell/tests/page";
  const auto& table = shell_test_assets();
  ASSERT_EQ(table.entries().size(), 4u);
  for (const char* name : {"/demo.html", "/demo.js", "/docs/index.html", "/notes with space.txt"}) {
    auto bytes = table.get(name);
    ASSERT_TRUE(bytes) << name;
    EXPECT_EQ(text_of(*bytes), read_file(page + name)) << name;
  }
  EXPECT_FALSE(table.get("/DEMO.html")) << "paths compare byte for byte";
}

TEST(AssetTable, RequestPathsResolveLikeThePagesExpect) {
  struct Case {
    const char* request;
    const char* served;  // nullptr: not found
    const char* type;
  };
  const Case cases[] = {
      {"demo.html", "/demo.html", "text/html"},
      {"/demo.html", "/demo.html", "text/html"},
      {"/demo", "/demo.html", "text/html"},  // ".html" appended
      {"/docs", "/docs/index.html", "text/html"},  // "/index.html" appended
      {"/docs/", "/docs/index.html", "text/html"},  // one trailing "/" dropped
      {"/demo.js", "/demo.js", "text/javascript"},
      {"/notes%20with%20space.txt", "/notes with space.txt", "text/plain"},
      {"/missing.js", nullptr, nullptr},  // no "/index.html" record: not found
      {"", nullptr, nullptr},  // "index.html", which the table does not hold
      {"/", nullptr, nullptr},
  };
  const auto& table = shell_test_assets();
  for (const auto& c : cases) {
    auto served = resolve_asset_request(table, c.request);
    if (!c.served) {
      EXPECT_FALSE(served) << c.request;
      continue;
    }
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(text_of(served->bytes), text_of(*table.get(c.served))) << c.request;
    EXPECT_EQ(served->content_type, c.type) << c.request;
  }
}

TEST(AssetTable, ContentTypesFollowTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a.wasm", "application/wasm"}, {"/a.mjs", "text/javascript"}, {"/a.css", "text/css"},
      {"/a.svg", "image/svg+xml"},     {"/a.pdf", "application/pdf"}, {"/a", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(AssetTable, PercentDecodingKeepsMalformedEscapes) {
  EXPECT_EQ(percent_decode("a%20b"), "a b");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("%41%42"), "AB");
}

// Debian's lz4 tool as the peer: a frame it writes (with the content size) decodes here.
TEST(AssetTable, FramesOfTheLz4ToolDecode) {
  std::string dir = std::string(WF_BINARY_DIR) + "/app/shell";
  std::string plain = dir + "/lz4_peer.txt", packed = dir + "/lz4_peer.txt.lz4";
  {
    std::ofstream out(plain, std::ios::binary);
    for (int i = 0; i < 2000; ++i) out << "cue " << i << " standby\n";
  }
  std::string command = "lz4 -q -f --content-size '" + plain + "' '" + packed + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string frame = read_file(packed);
  auto decoded = lz4_frame_decode(
      {reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()}, 1 << 20);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(text_of(*decoded), read_file(plain));
  // The same frame is refused when it states more than the limit allows.
  EXPECT_FALSE(lz4_frame_decode(
      {reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()}, 100));
  std::remove(plain.c_str());
  std::remove(packed.c_str());
}

TEST(AssetTable, DamagedFramesAreRefusedNotTrusted) {
  const auto& record = shell_test_assets().entries()[0];
  std::vector<std::uint8_t> frame(record.data, record.data + record.size);
  auto truncated = frame;
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(lz4_frame_decode(truncated, 1 << 20));
  auto garbage = frame;
  for (std::size_t i = 12; i < garbage.size(); ++i) garbage[i] ^= 0x5a;
  EXPECT_FALSE(lz4_frame_decode(garbage, 1 << 20));
  EXPECT_FALSE(lz4_frame_decode({}, 1 << 20));
  std::vector<std::uint8_t> not_lz4 = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_FALSE(lz4_frame_decode(not_lz4, 1 << 20));
}

}  // namespace
}  // namespace wrenfold::shell
