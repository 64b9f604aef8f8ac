#include "tools/editing_trace/editing_trace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace wrenfold {
namespace {

// The shared data folder sits beside the clone; WF_EDITING_TRACES points elsewhere when it does not.
std::filesystem::path trace_dir() {
  if (const char* env = std::getenv("WF_EDITING_TRACES")) return env;
  return std::filesystem::path(WF_SOURCE_DIR) / ".." / "shared" / "data" / "editing-traces";
}
const std::filesystem::path kTraces = trace_dir();

std::vector<std::filesystem::path> trace_files() {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(kTraces, ec)) {
    std::string name = e.path().filename().string();
    if (name.find(".json") != std::string::npos) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string run_tool(const std::string& trace) {
  std::string cmd = std::string("'") + WF_BINARY_DIR + "/tools/kelmtool/kelmtool' replay-trace '" + trace + "'";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[1 << 16];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(EditingTrace, SequentialTracesReplayToTheirEndContent) {
  auto files = trace_files();
  if (files.empty()) GTEST_SKIP() << "no editing traces at " << kTraces << "; skipping";
  int replayed = 0;
  for (const auto& f : files) {
    auto trace = read_editing_trace(f.string());
    ASSERT_TRUE(trace.ok()) << f << ": " << trace.error();
    if (trace->concurrent) {
      std::printf("skipping concurrent trace %s\n", f.filename().string().c_str());
      continue;
    }
    auto text = replay_editing_trace(*trace);
    ASSERT_TRUE(text.ok()) << f << ": " << text.error();
    EXPECT_EQ(*text == trace->end_content, true) << f;
    EXPECT_EQ(run_tool(f.string()) == trace->end_content, true) << "kelmtool replay-trace " << f;
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

TEST(EditingTrace, BadTracesAreRefusedWithAReason) {
  struct Row {
    std::string bytes;
    std::string error;
  };
  const Row rows[] = {
      {"[1]", "not a trace: the JSON is not an object"},
      {"{}", "not a trace: no txns array"},
      {R"({"txns":[{"patches":[[0,0]]}]})", "transaction 0 has a malformed patch"},
      {"\x1f\x8b\x08\x00garbage", "truncated gzip data"},
      {std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff", 12), "corrupt gzip data"},
  };
  for (const Row& r : rows) {
    auto t = parse_editing_trace(r.bytes);
    ASSERT_FALSE(t.ok()) << r.bytes;
    EXPECT_EQ(t.error(), r.error);
  }
  auto t = parse_editing_trace(R"({"startContent":"ab","endContent":"","txns":[{"patches":[[1,5,""]]}]})");
  ASSERT_TRUE(t.ok());
  auto replay = replay_editing_trace(*t);
  ASSERT_FALSE(replay.ok());
  EXPECT_EQ(replay.error(), "patch 0 lies outside the text (position 1, deleting 5, length 2)");
  auto good = parse_editing_trace(
      R"({"startContent":"h\u00e9llo","endContent":"","txns":[{"patches":[[1,1,"e"],[5,0," w\ud83d\ude00"]]}]})");
  EXPECT_EQ(*replay_editing_trace(*good), "hello w\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace wrenfold
