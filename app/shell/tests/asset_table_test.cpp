/*
 * Exercises the asset table from path lookup through Brotli decoding to the resolved response with
 * its content type and policy. Expected values come from outside the code under test: the page's
 * source files, and the brotli, perl and openssl tools run through the shell, which must therefore
 * be installed. One test builds a two-record table by hand, since it needs a record that does not
 * decode; the others that need a table use the shared one.
 */
#include "app/shell/asset_table.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/tests/asset_test_support.hpp"

const wrenfold::shell::AssetTable& shell_test_assets();

namespace wrenfold::shell {
namespace {

using testing::read_file;
using testing::run;
using testing::text_of;

TEST(AssetTable, PackedFilesDecodeToTheirSources) {
  const std::string page = std::string(WF_SOURCE_DIR) + "/app/shell/tests/page";
  const auto& table = shell_test_assets();
  // The four names below and "/Demo.js", which a later test compares with "/demo.js".
  ASSERT_EQ(table.entries().size(), 5u);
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
  // "zz" is not hexadecimal and "%4" ends before its second digit, so both escapes stay as
  // written.
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("%41%42"), "AB");
}

// The span only views the string, so the string must outlive its use. A temporary passed within a
// call, as with substr below, lasts until that whole expression ends.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Debian's brotli tool as the peer: a stream it writes decodes here.
TEST(AssetTable, StreamsOfTheBrotliToolDecode) {
  std::string dir = std::string(WF_BINARY_DIR) + "/app/shell";
  std::string plain = dir + "/brotli_peer.txt", packed = dir + "/brotli_peer.txt.br";
  {
    // The enclosing block closes the stream, so the text is fully written before the tool reads
    // the file.
    std::ofstream out(plain, std::ios::binary);
    for (int i = 0; i < 20000; ++i) out << "cue " << i << " standby\n";
  }
  // The -f option lets the tool overwrite an output file left by an earlier run.
  std::string command = "brotli -q 5 -f -o '" + packed + "' '" + plain + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string stream = read_file(packed);
  // The text is 348,890 bytes (13 fixed characters on each of 20,000 lines, plus 88,890 digits),
  // which fits the 1 MiB limit here and exceeds the limit of 1000 below.
  auto decoded = brotli_decode(bytes_of(stream), 1 << 20);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(text_of(*decoded), read_file(plain));
  // The same stream is refused when it decodes to more than the limit allows.
  EXPECT_FALSE(brotli_decode(bytes_of(stream), 1000));
  std::remove(plain.c_str());
  std::remove(packed.c_str());
}

TEST(AssetTable, DamagedStreamsAreRefusedNotTrusted) {
  const auto* record = shell_test_assets().find("/demo.html");
  ASSERT_TRUE(record);
  std::string stream(reinterpret_cast<const char*>(record->data), record->size);
  // The intact stream has to decode first; otherwise the refusals below would not show that the
  // damage caused them.
  ASSERT_TRUE(brotli_decode(bytes_of(stream), 1 << 20));
  EXPECT_FALSE(brotli_decode(bytes_of(stream.substr(0, stream.size() / 2)), 1 << 20));
  // The stream itself is whole here, so this shows that bytes left over after its end are refused
  // too.
  EXPECT_FALSE(brotli_decode(bytes_of(stream + "tail"), 1 << 20));
  std::string garbage = stream;
  for (std::size_t i = 2; i < garbage.size(); ++i) garbage[i] = char(garbage[i] ^ 0x5a);
  EXPECT_FALSE(brotli_decode(bytes_of(garbage), 1 << 20));
  EXPECT_FALSE(brotli_decode({}, 1 << 20));
}

TEST(AssetTable, EveryRecordIsFoundByItsOwnPathOnly) {
  const auto& table = shell_test_assets();
  for (const auto& record : table.entries()) {
    // Compares addresses: find returns the table's own record, not a copy. The longer path below
    // must give null even though hashing would yield a slot for it as well.
    EXPECT_EQ(table.find(record.path), &record) << record.path;
    EXPECT_FALSE(table.find(std::string(record.path) + "x")) << record.path;
  }
  // Paths that differ in letter case are different records.
  EXPECT_NE(text_of(*table.get("/demo.js")), text_of(*table.get("/Demo.js")));
}

// A record that does not decode counts as missing, so the request goes on to the next form
// of its path.
TEST(AssetTable, UndecodableRecordFallsThroughToTheNextPathForm) {
  const auto* page = shell_test_assets().find("/demo.html");
  ASSERT_TRUE(page);
  static const std::uint8_t kDamaged[] = {0xff, 0xff, 0xff, 0xff};
  const std::string_view paths[] = {"/broken", "/broken.html"};
  // One bucket, two slots: look for a displacement that gives each path its own slot.
  AssetDisplacement displacement{0, 0};
  // Uses the same seed 0, displacement and slot count 2 that the table below is built with. If
  // they differed, the records would sit in slots where lookup does not search.
  auto slot = [&](std::string_view path) {
    return asset_slot(asset_path_hash(0, path), displacement, 2);
  };
  while (slot(paths[0]) == slot(paths[1])) ++displacement.d1;
  AssetRecord records[2];
  // The slot decides the position in the array, so either path may come first.
  records[slot(paths[0])] = {paths[0], kDamaged, sizeof kDamaged};
  records[slot(paths[1])] = {paths[1], page->data, page->size};
  const AssetDisplacement displacements[] = {displacement};
  AssetTable table(records, AssetIndex{0, displacements}, {});
  // Shows that the damaged record is reached and fails, so the page served next can only come from
  // "/broken.html".
  ASSERT_FALSE(table.get("/broken"));
  auto served = resolve_asset_request(table, "/broken");
  ASSERT_TRUE(served);
  EXPECT_EQ(text_of(served->bytes), text_of(*shell_test_assets().get("/demo.html")));
}

// The hashes the browser computes: the script with CR LF and lone CR made LF, hashed by the
// openssl tool, sorted.
TEST(AssetTable, ScriptHashesMatchOpenssl) {
  const std::string page = std::string(WF_SOURCE_DIR) + "/app/shell/tests/page";
  std::vector<std::string> expected;
  for (const char* file : {"demo.js", "crlf_lines.js"})
    expected.push_back(testing::openssl_script_hash(page + "/" + file));
  // The table returns its hashes sorted, so the expected ones need the same order for the
  // comparison.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shell_test_assets().script_hashes("/demo.html"), expected);
  // 8 characters for the opening quote and "sha256-", 44 for the base64 of a 32-byte digest, and 1
  // for the closing quote.
  for (const auto& hash : expected) EXPECT_EQ(hash.size(), 53u);
  // CR LF and LF give one hash.
  std::string lf = run("printf 'const a = 1;\\nconst b = 2;\\nconsole.log(a + b);\\n' | "
                       "openssl dgst -sha256 -binary | base64");
  // Drops the newline that base64 prints after the digest.
  lf.pop_back();
  EXPECT_NE(std::find(expected.begin(), expected.end(), "'sha256-" + lf + "'"), expected.end());
}

TEST(AssetTable, PagesCarryAStrictPolicyBuiltFromTheScriptHashes) {
  const auto& table = shell_test_assets();
  auto page = resolve_asset_request(table, "/demo.html");
  ASSERT_TRUE(page && page->content_security_policy);
  const std::string& policy = *page->content_security_policy;
  for (const auto& hash : table.script_hashes("/demo.html"))
    EXPECT_NE(policy.find(hash), std::string::npos) << hash;
  for (const char* directive : {"default-src 'self'", "object-src 'none'", "base-uri 'none'"})
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;
  // The search text has no opening quote, so it also matches inside "wasm-unsafe-eval'", 5
  // characters in, after "wasm-". A plain 'unsafe-eval' earlier in the policy would be found first
  // and fail the check. With neither present, npos + 5 wraps to 4, which differs from npos, so
  // that fails too.
  EXPECT_EQ(policy.find("unsafe-eval'"), policy.find("wasm-unsafe-eval'") + 5)
      << "scripts may compile WebAssembly, never evaluate text";
  EXPECT_EQ(policy.find("http:"), std::string::npos);
  auto script = resolve_asset_request(table, "/demo.js");
  ASSERT_TRUE(script);
  // The policy goes with the page; a script's response carries none.
  EXPECT_FALSE(script->content_security_policy);
}

}  // namespace
}  // namespace wrenfold::shell
