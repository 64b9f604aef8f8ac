// The application's asset table against the Vite dist it was packed from: every file byte for
// byte, every record a Brotli stream Debian's brotli tool decodes to it, the script hashes as
// openssl computes them, and the requests the pages make.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/asset_table.hpp"
#include "app/shell/tests/asset_test_support.hpp"

// Each test walks either the dist folder or the table's records and compares the two sides, so a
// file missing from the table and a stray record both show up. The helpers turn dist files into
// paths, bytes and hashed asset names, while ui_assets() supplies the packed table under test. The
// tests share no changing state and can run in any order, but they need the built dist on disk,
// and the Brotli test also needs a writable build folder and the brotli tool.
const wrenfold::shell::AssetTable& ui_assets();

namespace wrenfold::shell {
namespace {

namespace fs = std::filesystem;

const fs::path kDist = fs::path(WF_BINARY_DIR) / "ui" / "dist";

std::string read_file(const fs::path& path) { return testing::read_file(path.string()); }
using testing::run;
using testing::text_of;

std::string quote(const fs::path& path) { return "'" + path.string() + "'"; }

// "/assets/welcome-AbCd1234.js" for the one dist file whose name starts so.
std::string asset_named(const std::string& prefix, const std::string& extension) {
  // Iteration order is unspecified and the first match wins, so the prefix and extension together
  // must name a single file. The added "-" keeps "welcome" from matching a name that starts with
  // "welcomeDebug-".
  for (const auto& entry : fs::directory_iterator(kDist / "assets")) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(prefix + "-") && name.ends_with(extension)) return "/assets/" + name;
  }
  // Callers must check for this empty result before using it as a path.
  return "";
}

std::vector<fs::path> dist_files() {
  std::vector<fs::path> files;
  // Descends into subfolders and leaves directories out. The order is unspecified, so a caller
  // that compares sequences has to sort first.
  for (const auto& entry : fs::recursive_directory_iterator(kDist))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

TEST(UiAssets, EveryDistFileComesBackByteForByte) {
  const auto& table = ui_assets();
  auto files = dist_files();
  // A floor on the count: with an empty dist the loop below would check nothing and still pass.
  ASSERT_GE(files.size(), 8u);
  // Equal counts, together with the lookup of each file below, leave no room for a record without
  // a dist file.
  EXPECT_EQ(table.entries().size(), files.size());
  for (const auto& file : files) {
    // Table paths start with "/" and use forward slashes: assets/a.js under kDist becomes
    // "/assets/a.js".
    std::string path = "/" + fs::relative(file, kDist).generic_string();
    auto bytes = table.get(path);
    ASSERT_TRUE(bytes) << path;
    EXPECT_EQ(text_of(*bytes), read_file(file)) << path;
  }
}

TEST(UiAssets, EveryRecordDecodesWithTheBrotliTool) {
  const fs::path scratch = fs::path(WF_BINARY_DIR) / "ui" / "brotli_records";
  fs::create_directories(scratch);
  for (const auto& record : ui_assets().entries()) {
    fs::path packed = scratch / "record.br";
    {
      // The inner block closes the stream, which flushes it, before the tool opens the file.
      // Opening also truncates, so nothing of a longer previous record remains.
      std::ofstream out(packed, std::ios::binary);
      // Writes the record's stored bytes directly, not what table.get returns, so the table's own
      // decoder has no part in this check.
      out.write(reinterpret_cast<const char*>(record.data), std::streamsize(record.size));
    }
    std::string decoded = run("brotli -d -c " + quote(packed));
    // The leading "/" is dropped because joining an absolute path to kDist would discard kDist. A
    // mismatch doesn't end the loop, so the remaining records are still checked and the scratch
    // folder is removed.
    EXPECT_EQ(decoded, read_file(kDist / std::string(record.path).substr(1))) << record.path;
  }
  fs::remove_all(scratch);
}

TEST(UiAssets, ScriptHashesAreOpensslsOfEachScriptWithLfLineEnds) {
  std::vector<std::string> expected;
  for (const auto& file : dist_files()) {
    std::string name = file.string();
    // Both endings are needed: "a.mjs" does not end with ".js".
    if (!name.ends_with(".js") && !name.ends_with(".mjs")) continue;
    expected.push_back(testing::openssl_script_hash(name));
  }
  ASSERT_GE(expected.size(), 3u);
  // The comparison below is element by element, so script_hashes must return its hashes in
  // ascending order too.
  std::sort(expected.begin(), expected.end());
  // Asked for one page, yet the expected list covers the scripts of the whole dist, not just those
  // this page names.
  auto hashes = ui_assets().script_hashes("/welcome.html");
  EXPECT_EQ(hashes, expected);
  for (const auto& hash : hashes) EXPECT_EQ(hash.size(), 53u) << hash;
}

TEST(UiAssets, RequestsOfThePagesResolve) {
  const auto& table = ui_assets();
  const std::string entry_script = asset_named("welcome", ".js");
  const std::string logo = asset_named("icon-cutout", ".png");
  // These checks must precede the case table: an empty name there would read as a "not found" case
  // and pass without testing the asset.
  ASSERT_FALSE(entry_script.empty());
  ASSERT_FALSE(logo.empty());
  const std::string show_model = asset_named("src_wasm_bg", ".wasm");
  ASSERT_FALSE(show_model.empty()) << "the pages' show-model module is in the table";
  struct Case {
    std::string request;
    std::string served;  // empty: not found
    std::string type;
  };
  const std::vector<Case> cases = {
      {"welcome.html", "/welcome.html", "text/html"},
      {"/welcome.html", "/welcome.html", "text/html"},
      {"/acknowledgements", "/acknowledgements.html", "text/html"},  // ".html" appended
      {"/update.html/", "/update.html", "text/html"},                 // one trailing "/" dropped
      {entry_script, entry_script, "text/javascript"},
      {logo, logo, "image/png"},
      {show_model, show_model, "application/wasm"},  // so the pages compile it while it streams
      {"/documentation", "/documentation.html", "text/html"},
      {"/js%2Dlicenses.txt", "/js-licenses.txt", "text/plain"},
      {"/native-licenses.html", "/native-licenses.html", "text/html"},
      {"/WELCOME.html", "", ""},  // letter case matters
      {"/", "", ""},              // there is no index page
      {"", "", ""},
      {"/no/such/file.js", "", ""},
      {"/wrenfoldDebug.html", "/wrenfoldDebug.html", "text/html"},  // no window opens them
      {"/welcomeDebug.html", "/welcomeDebug.html", "text/html"},
      {"/mobile.html", "/mobile.html", "text/html"},
  };
  for (const auto& c : cases) {
    auto served = resolve_asset_request(table, c.request);
    if (c.served.empty()) {
      EXPECT_FALSE(served) << c.request;
      continue;
    }
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(text_of(served->bytes), read_file(kDist / c.served.substr(1))) << c.request;
    EXPECT_EQ(served->content_type, c.type) << c.request;
    // Checks both directions: an HTML page must carry a policy, and another type must not.
    EXPECT_EQ(served->content_security_policy.has_value(), c.type == "text/html") << c.request;
  }
}

TEST(UiAssets, EveryWindowHasItsPageAndOnlyTheDebugPagesLoadFromADevelopmentServer) {
  const auto& table = ui_assets();
  struct Page {
    const char* path;
    const char* title;
    const char* viewport;
  };
  // The pages below keep pointers into this string, so it must outlive them and stay unmodified.
  const std::string plain = "width=device-width, initial-scale=1.0";
  const std::vector<Page> pages{
      {"/wrenfold.html", "Wrenfold", "width=device-width, initial-scale=1.0, viewport-fit=cover, user-scalable=no"},
      {"/welcome.html", "Wrenfold", "width=device-width, initial-scale=1.0, user-scalable=no"},
      {"/widgets.html", "Wrenfold Widgets", plain.c_str()},
      {"/oscLog.html", "OSC Log", plain.c_str()},
      {"/oscLogOut.html", "Outgoing OSC Log", plain.c_str()},
      {"/documentation.html", "Wrenfold Documentation", plain.c_str()},
      {"/acknowledgements.html", "Wrenfold Acknowledgements", plain.c_str()},
      {"/update.html", "Wrenfold", plain.c_str()},
      {"/mobile.html", "Wrenfold", plain.c_str()},  // the mobile build's, which no window opens
  };
  for (const auto& [page, title, viewport] : pages) {
    ASSERT_TRUE(table.find(page)) << page;
    std::string html = text_of(*table.get(page));
    EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos) << page;
    EXPECT_NE(html.find("lang=\"en\""), std::string::npos) << page;
    EXPECT_NE(html.find("<title>" + std::string(title) + "</title>"), std::string::npos) << page;
    EXPECT_NE(html.find("name=\"viewport\" content=\"" + std::string(viewport) + "\""), std::string::npos) << page;
    // Every script the page names is a module from the table; none is inline.
    for (std::size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) {
      std::string tag = html.substr(at, html.find('>', at) - at);
      auto src = tag.find("src=\"");
      ASSERT_NE(src, std::string::npos) << page << ": inline script " << tag;
      // src + 5 skips the five characters of src=" and the length runs to the closing quote. In
      // <script src="/a.js" src is 8 and the closing quote is at 18, so five characters from 13
      // give "/a.js".
      std::string target = tag.substr(src + 5, tag.find('"', src + 5) - src - 5);
      EXPECT_TRUE(table.find(target)) << page << " names " << target;
    }
  }
  for (const auto& record : table.entries()) {
    // The debug pages name a localhost script on purpose, which the search below would report.
    if (record.path == "/wrenfoldDebug.html" || record.path == "/welcomeDebug.html") continue;
    std::string text = text_of(*table.get(record.path));
    // The colons limit the match to addresses followed by a port; the bare word "localhost" in a
    // text passes.
    for (const char* local : {"localhost:", "127.0.0.1:", "/@vite/client"})
      EXPECT_EQ(text.find(local), std::string::npos) << record.path << " mentions " << local;
  }
}

// The developer's pages are the document and welcome pages with one classic script first, from
// the developer tools' server on this machine.
TEST(UiAssets, TheDebugPagesAreTheirPagesWithTheDeveloperToolsFirst) {
  const auto& table = ui_assets();
  for (const std::string page : {"wrenfold", "welcome"}) {
    auto debug = table.get("/" + page + "Debug.html");
    ASSERT_TRUE(debug) << page;
    std::string html = text_of(*debug);
    // Includes the line break and indentation, so that erasing it can leave exactly the ordinary
    // page.
    const std::string tools = "\n    <script src=\"http://localhost:8097\"></script>";
    auto at = html.find(tools);
    ASSERT_NE(at, std::string::npos) << page;
    // The match starts at the line break, and the tag follows it and four spaces, hence 5.
    EXPECT_EQ(html.find("<script"), at + 5) << page << ": the tools' script comes first";
    // erase changes html in place, so this comparison has to come after the position check. It
    // removes one occurrence; any other difference from the ordinary page fails.
    EXPECT_EQ(html.erase(at, tools.size()), text_of(*table.get("/" + page + ".html"))) << page;
  }
}

}  // namespace
}  // namespace wrenfold::shell
