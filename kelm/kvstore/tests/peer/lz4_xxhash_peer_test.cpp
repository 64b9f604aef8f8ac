// Our LZ4 framing and xxHash32 against Debian's lz4 and xxhsum command-line tools.
#include <gtest/gtest.h>

#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "kelm/kvstore/compress.hpp"

namespace kelm {
namespace {

// Gives a test its own temporary directory, where inputs and outputs pass as files between this
// process and the command-line tools.
class PeerTools : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v lz4 >/dev/null 2>&1 && command -v xxhsum >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "lz4 and xxhsum are not installed (scripts/setup installs them)";
    }
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable array
    // rather than a string literal.
    char pattern[] = "/tmp/kelm_peer_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after SetUp skipped or failed; the empty check covers that
    // case, when there is no directory to remove.
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static void write(const std::string& p, const Bytes& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so a tool started
    // next sees the whole file.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static Bytes read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Collects standard output only and drops the exit status. A failed popen gives an empty string,
  // which then fails the caller's comparison.
  static std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    return out;
  }
  std::string dir_;
};

// Inputs of several shapes: empty, tiny, repetitive, random, larger than one 64 KiB frame block.
std::vector<Bytes> generated_inputs() {
  std::mt19937 rng(7);
  std::vector<Bytes> inputs{{}, {'a'}, Bytes(1000, 'z')};
  for (std::size_t size : {17u, 4096u, 70000u, 300000u}) {
    Bytes random(size);
    // Sizes above 10000 draw from 16 values, which leaves something to compress; 17 and 4096 draw
    // from the full byte range.
    for (auto& byte : random) byte = static_cast<std::uint8_t>(rng() % (size > 10000 ? 16 : 256));
    inputs.push_back(std::move(random));
  }
  return inputs;
}

TEST_F(PeerTools, Xxhash32AgreesWithXxhsum) {
  int n = 0;
  for (const Bytes& input : generated_inputs()) {
    std::string file = path("in" + std::to_string(n++));
    write(file, input);
    std::string out = run("xxhsum -H32 '" + file + "'");
    char ours[16];
    // %08x keeps leading zeros, so the text lines up with the first eight characters xxhsum
    // prints; seed 0 matches the tool's.
    std::snprintf(ours, sizeof ours, "%08x", XXH32(input.data(), input.size(), 0));
    EXPECT_EQ(out.substr(0, 8), ours) << out;
  }
}

TEST_F(PeerTools, OurFramesDecodeWithLz4) {
  int n = 0;
  for (const Bytes& input : generated_inputs()) {
    Bytes frame;
    compress_block(input, frame, CompressionType::LZ4);
    std::string in = path("ours" + std::to_string(n) + ".lz4"), out = path("ours" + std::to_string(n) + ".raw");
    ++n;
    write(in, frame);
    ASSERT_EQ(std::system(("lz4 -q -d -f '" + in + "' '" + out + "'").c_str()), 0);
    EXPECT_EQ(read(out), input);
  }
}

TEST_F(PeerTools, Lz4FramesDecodeWithOurs) {
  // Default frames (content checksum), linked blocks, block checksums, content size.
  const char* flag_sets[] = {"", "-BD", "-BX", "--content-size", "-9 -B4"};
  int n = 0;
  for (const Bytes& input : generated_inputs()) {
    for (const char* flags : flag_sets) {
      std::string raw = path("theirs" + std::to_string(n) + ".raw"), lz = raw + ".lz4";
      // One counter runs across both loops, so seven inputs times five flag sets give theirs0 to
      // theirs34 with no name used twice.
      ++n;
      write(raw, input);
      ASSERT_EQ(std::system(("lz4 -q -f " + std::string(flags) + " '" + raw + "' '" + lz + "'").c_str()), 0);
      Bytes decoded;
      auto result = decompress_block(read(lz), decoded, CompressionType::LZ4);
      ASSERT_TRUE(result.ok()) << flags << ": " << result.error().to_string();
      EXPECT_EQ(decoded, input) << flags;
    }
  }
}

}  // namespace
}  // namespace kelm
