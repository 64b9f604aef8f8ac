/*
 * Tests parsing, limits, folder loading and replay of editing traces. Recorded traces, when the
 * data folder is there, are replayed both through the library and through the kelmtool binary and
 * compared with their end text. The other tests need no such data: they build small traces in
 * memory or in a scratch folder, pack them with a local gzip helper where needed, and compare
 * exact error messages. A change of wording in the parser or file reader therefore has to be
 * matched here.
 */
#include "tools/editing_trace/editing_trace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

namespace wrenfold {
namespace {

// The shared data folder sits beside the clone; WF_EDITING_TRACES points elsewhere when it does not.
std::filesystem::path trace_dir() {
  if (const char* env = std::getenv("WF_EDITING_TRACES")) return env;
  return std::filesystem::path(WF_SOURCE_DIR) / ".." / "shared" / "data" / "editing-traces";
}
// Set during static initialisation, so the folder test's later changes to WF_EDITING_TRACES do not
// move it.
const std::filesystem::path kTraces = trace_dir();

std::vector<std::filesystem::path> trace_files() {
  std::vector<std::filesystem::path> out;
  // A missing folder gives an empty list through `ec`, which lets the replay test skip instead of
  // throwing.
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(kTraces, ec)) {
    std::string name = e.path().filename().string();
    if (name.find(".json") != std::string::npos) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Captures standard output only. The exit status is not looked at and a failed popen gives an
// empty string, so a failing tool shows up as text that differs from the expected end. The quotes
// keep spaces in a path from splitting the argument.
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
    // ASSERT ends the test at the first trace that cannot be read or replayed, while a wrong end
    // text below is only recorded and the loop goes on.
    ASSERT_TRUE(trace.ok()) << f << ": " << trace.error();
    if (trace->concurrent) {
      std::printf("skipping concurrent trace %s\n", f.filename().string().c_str());
      continue;
    }
    auto text = replay_editing_trace(*trace);
    ASSERT_TRUE(text.ok()) << f << ": " << text.error();
    // Comparing the bool keeps a failure message short; comparing the strings directly would print
    // both whole texts.
    EXPECT_EQ(*text == trace->end_content, true) << f;
    EXPECT_EQ(run_tool(f.string()) == trace->end_content, true) << "kelmtool replay-trace " << f;
    ++replayed;
  }
  // Fails a folder holding nothing but concurrent traces, which would otherwise pass with no text
  // compared.
  EXPECT_GT(replayed, 0);
}

TEST(EditingTrace, BadTracesAreRefusedWithAReason) {
  struct Row {
    std::string bytes;
    std::string error;
  };
  // Rows without a length are built from C strings and end at the first zero byte, so the
  // truncated gzip row holds just three bytes. The corrupt row passes its length, 12, to keep its
  // zeros. In the nesting row 127 brackets are accepted, so the fault falls on the 128th, at
  // column 128.
  const Row rows[] = {
      {"[1]", "not a trace: the JSON is not an object"},
      {R"({"startContent":""})", "not a trace: no txns array"},
      {R"({"startContent":"","txns":[{"patches":[[0,0]]}]})", "transaction 0 has a malformed patch"},
      {R"({"startContent":"","txns":[{"patches":[[-1,0,""]]}]})", "transaction 0 has a malformed patch"},
      {R"({"txns":[]})", "not a trace: no startContent"},
      {R"({"startContent":null,"txns":[]})", "not a trace: startContent is not a string"},
      {"{\"startContent\":\"\",\n\"txns\":[}", "not a trace: JSON syntax error: expected value at line 2 column 9"},
      {R"({"startContent":"","txns":[]} {})", "not a trace: trailing data after the JSON value at line 1 column 31"},
      {"{\"startContent\":\"\xff\",\"txns\":[]}", "not a trace: invalid UTF-8 in a string at line 1 column 19"},
      {R"({"startContent":"\ud800","txns":[]})", "not a trace: a lone surrogate in a \\u escape at line 1 column 23"},
      {std::string(200, '[') + std::string(200, ']'), "not a trace: nesting too deep (more than 127 levels) at line 1 column 128"},
      {"", "not a trace: JSON syntax error: EOF while parsing a value at line 1 column 0"},
      {R"({"kind":"concurrent","txns":[{"parents":[0],"patches":[]}]})", "transaction 0 has a bad parent"},
      {R"({"kind":"concurrent","txns":[{"patches":[]},{"parents":[-1],"patches":[]}]})", "transaction 1 has a bad parent"},
      {"\x1f\x8b\x08\x00garbage", "truncated gzip data"},
      {std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff", 12), "corrupt gzip data"},
  };
  for (const Row& r : rows) {
    auto t = parse_editing_trace(r.bytes);
    ASSERT_FALSE(t.ok()) << r.bytes;
    EXPECT_EQ(t.error(), r.error);
  }
  // A concurrent trace starts empty by its format.
  auto concurrent = parse_editing_trace(R"({"kind":"concurrent","txns":[{"parents":[],"patches":[[0,0,"a"]]}]})");
  ASSERT_TRUE(concurrent.ok()) << concurrent.error();
  EXPECT_TRUE(concurrent->concurrent);
  EXPECT_EQ(concurrent->start_content, "");
  // Each transaction keeps its author, its parents (the one before by default) and its patches.
  auto branches = parse_editing_trace(R"({"kind":"concurrent","txns":[{"agent":0,"patches":[[0,0,"a"],[1,0,"b"]]},
      {"agent":1,"parents":[0],"patches":[[0,0,"x"]]},{"agent":0,"parents":[0],"patches":[[2,0,"c"]]},
      {"agent":1,"parents":[1,2],"patches":[]},{"patches":[[0,1,""]]}]})");
  ASSERT_TRUE(branches.ok()) << branches.error();
  ASSERT_EQ(branches->txns.size(), 5u);
  EXPECT_EQ(branches->txns[1].agent, 1u);
  EXPECT_EQ(branches->txns[3].parents, (std::vector<std::size_t>{1, 2}));
  // The last transaction has no "parents" key, so it gets the one before it, 3, even in a trace
  // marked concurrent.
  EXPECT_EQ(branches->txns[4].parents, (std::vector<std::size_t>{3}));
  // Transactions 0 and 1 hold two patches and one, so the patches of transaction 2 start at 2 + 1
  // = 3 in the shared list.
  EXPECT_EQ(branches->txns[2].first_patch, 3u);
  EXPECT_EQ(branches->txns[0].patch_count, 2u);
  EXPECT_EQ(branches->txns[3].patch_count, 0u);
  // Parsing accepts this patch, since its range can be judged only against the text. Replay
  // refuses it: from position 1 of "ab" one code point is left, not five.
  auto t = parse_editing_trace(R"({"startContent":"ab","endContent":"","txns":[{"patches":[[1,5,""]]}]})");
  ASSERT_TRUE(t.ok());
  auto replay = replay_editing_trace(*t);
  ASSERT_FALSE(replay.ok());
  EXPECT_EQ(replay.error(), "patch 0 lies outside the text (position 1, deleting 5, length 2)");
  // Positions count code points, not bytes: the accented letter takes two bytes but one position,
  // so the first patch replaces it whole and position 5 is the end of the text. The surrogate pair
  // in the second patch becomes one four-byte character.
  auto good = parse_editing_trace(
      R"({"startContent":"h\u00e9llo","endContent":"","txns":[{"patches":[[1,1,"e"],[5,0," w\ud83d\ude00"]]}]})");
  EXPECT_EQ(*replay_editing_trace(*good), "hello w\xF0\x9F\x98\x80");
}

// Packs the text in a single deflate call. That works because deflateBound gives a size large
// enough for the whole result with Z_FINISH; the string is then cut to the bytes really written.
std::string gzip(const std::string& text) {
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, static_cast<uLong>(text.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

TEST(EditingTrace, AGzippedTraceIsRefusedAsItInflatesPastTheLimit) {
  const std::string text = R"({"startContent":")" + std::string(200000, 'a') + R"(","txns":[]})";
  const std::string packed = gzip(text);
  // Shows that the packed input is far below the limit used next, so only its inflated size can
  // cause the refusal.
  ASSERT_LT(packed.size(), 4096u);
  // The limit equals one 64 KiB output chunk: the first is kept and the second goes past it.
  auto refused = parse_editing_trace(packed, 65536);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "trace too large: more than 65536 bytes once decompressed");
  // The limit is inclusive: the text is 17 + 200000 + 12 = 200029 bytes, and a limit of exactly
  // that reads.
  auto read = parse_editing_trace(packed, text.size());
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->start_content.size(), 200000u);
}

// A scratch folder removed at the end of the test.
struct ScratchDir {
  // The process id keeps parallel test runs apart, and the counter keeps folders within one
  // process apart.
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("wf_traces_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  ScratchDir() { std::filesystem::create_directories(path); }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::string put(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Binary mode keeps gzip bytes unchanged.
    std::ofstream(path / name, std::ios::binary) << bytes;
    return (path / name).string();
  }
  static inline int counter = 0;
};

// Inserting "c" at position 2, the end of "ab", gives the stated end text "abc".
const std::string kSmallTrace = R"({"startContent":"ab","endContent":"abc","txns":[{"patches":[[2,0,"c"]]}]})";

// Only a regular file within the size limit is read; everything else is refused before reading,
// with the system's reason after the path.
TEST(EditingTrace, ATraceFileIsReadOnlyWhenItIsARegularFileWithinTheLimit) {
  ScratchDir dir;
  const std::string trace = dir.put("small.json", kSmallTrace);
  const std::string fifo = (dir.path / "pipe.json").string();
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Row {
    std::string path;
    std::size_t max_file;
    std::string error;  // empty: reads
  };
  // The first two rows fix the boundary: a file of exactly max_file bytes reads, and one byte less
  // of allowance refuses it. /dev/zero never ends, so reading until end of file would not return.
  const Row rows[] = {
      {trace, kSmallTrace.size(), ""},
      {trace, kSmallTrace.size() - 1,
       ": File too large (os error 27): " + std::to_string(kSmallTrace.size()) + " bytes, at most " +
           std::to_string(kSmallTrace.size() - 1) + " are read"},
      {dir.path.string(), kDefaultMaxTraceFile, ": Is a directory (os error 21)"},
      {fifo, kDefaultMaxTraceFile, ": Not a regular file"},
      {(dir.path / "missing.json").string(), kDefaultMaxTraceFile, ": No such file or directory (os error 2)"},
      {"/dev/zero", kDefaultMaxTraceFile, ": Not a regular file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    auto read = read_editing_trace(row.path, row.max_file);
    if (row.error.empty()) {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(read->end_content, "abc");
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), row.path + row.error);
    }
  }
}

// The benchmarks' folder of traces: the sequential ones in name order, named without ".json".
TEST(EditingTrace, AFolderGivesItsSequentialTracesInNameOrder) {
  ScratchDir dir;
  // "b" is written before "a", so creation order differs from the name order expected. Of the
  // others, notes.txt holds a valid trace but fails the name filter, while e-folder.json passes
  // the filter and is dropped when reading it fails.
  dir.put("b-second.json.gz", gzip(kSmallTrace));
  dir.put("a-first.json", kSmallTrace);
  dir.put("c-concurrent.json", R"({"kind":"concurrent","txns":[]})");
  dir.put("d-broken.json", "{");
  dir.put("notes.txt", kSmallTrace);
  std::filesystem::create_directory(dir.path / "e-folder.json");
  const char* before = std::getenv("WF_EDITING_TRACES");
  // Copied because the pointer from getenv may no longer be valid once the environment is changed.
  const std::string kept = before != nullptr ? before : "";
  ::unsetenv("WF_EDITING_TRACES");
  const TraceFolder folder = load_sequential_traces(dir.path);
  ::setenv("WF_EDITING_TRACES", dir.path.string().c_str(), 1);
  // The default folder named here does not exist, so finding the traces proves that the variable
  // takes precedence.
  const TraceFolder chosen = load_sequential_traces(dir.path / "elsewhere");
  // The environment is restored before the assertions, because a failing ASSERT returns at once
  // and would leave it changed for later tests.
  if (before != nullptr) ::setenv("WF_EDITING_TRACES", kept.c_str(), 1);
  else ::unsetenv("WF_EDITING_TRACES");
  for (const TraceFolder* f : {&folder, &chosen}) {
    EXPECT_EQ(f->dir, dir.path);
    ASSERT_EQ(f->traces.size(), 2u);
    EXPECT_EQ(f->traces[0].name, "a-first");
    EXPECT_EQ(f->traces[1].name, "b-second");
    EXPECT_EQ(f->traces[1].trace.end_content, "abc");
  }
  EXPECT_TRUE(load_sequential_traces(dir.path / "missing").traces.empty());
}

}  // namespace
}  // namespace wrenfold
