/*
 * Pins key generation to worked hex tables, then checks byte order, jitter and long series of
 * random insertions. The small helpers turn hex text into optional keys and results back into
 * text, so a refused request can be compared like any other outcome. Both the jitter and the
 * insertion test use fixed seeds, which makes a failure repeatable.
 */
#include "kelm/fractional_index/fractional_index.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kelm/fractional_index/jitter_rng.hpp"

namespace kelm::fractional_index_test {
namespace {

// Reads two digits at a time and drops an odd last one: "808" gives the single byte 0x80.
KeyBytes hex(const std::string& text) {
  KeyBytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  }
  return out;
}
// Empty text means an open bound, so a key with no bytes cannot be written in these tables.
OptKey key(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return FractionalIndex::from_bytes(hex(text));
}
std::string text(const OptKey& k) { return k ? k->to_string() : "nothing"; }

TEST(FractionalIndex, WorkedGenerationTable) {
  struct Row {
    const char* lower;  // "" = open
    const char* upper;
    const char* result;
  };
  // Where a byte fits between the bounds, the midpoint is taken: 01 and 09 give 05. Neighbouring
  // bytes leave no room, so the key grows instead: 0580 and 0680 give 058180, which keeps 05 and
  // sorts above 0580. Nothing sorts between 80 and 8000, as 00 is the smallest possible extension,
  // while 8001 still leaves room for 800080.
  const Row rows[] = {
      {"", "", "80"},           {"80", "", "8180"},          {"", "80", "7F80"},
      {"FF80", "", "FF8180"},   {"", "0080", "007F80"},      {"", "8180", "80"},
      {"7F80", "", "80"},       {"0180", "0980", "0580"},    {"0580", "0680", "058180"},
      {"030580", "0380", "03058180"},                        {"0380", "03C880", "03C87F80"},
      {"80", "8180", "817F80"}, {"80", "80", "nothing"},     {"8180", "80", "nothing"},
      {"1080", "2080", "1880"}, {"1080", "1180", "108180"},  {"8005", "8009", "800780"},
      {"80", "80FF", "8080"},   {"80", "8000", "nothing"},   {"1080FF", "2080", "1880"},
      {"1081FF", "1082", "1081FF80"},                        {"FFFF", "", "FFFF80"},
      {"", "81", "80"},         {"80", "8001", "800080"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(text(fractional_index_new_between(key(r.lower), key(r.upper))), r.result)
        << r.lower << " .. " << r.upper;
  }
}

TEST(FractionalIndex, WorkedRunTable) {
  struct Row {
    const char* lower;
    const char* upper;
    std::size_t n;
    std::vector<std::string> keys;
  };
  // The lists fit a run that places its middle key first and then fills both sides. For five open
  // keys that is 80, then 8180 above it, then 817F80 between those two.
  const Row rows[] = {
      {"", "", 3, {"7F80", "80", "8180"}},
      {"", "", 5, {"7E80", "7F80", "80", "817F80", "8180"}},
      {"80", "8180", 2, {"817E80", "817F80"}},
      {"80", "8180", 3, {"817E80", "817F80", "817F8180"}},
  };
  for (const Row& r : rows) {
    auto run = fractional_index_generate_n(key(r.lower), key(r.upper), r.n);
    ASSERT_TRUE(run.has_value());
    std::vector<std::string> got;
    for (auto& k : *run) got.push_back(k.to_string());
    EXPECT_EQ(got, r.keys);
  }
  // Zero keys from reversed bounds is an empty success; asking for even one key is refused.
  EXPECT_TRUE(fractional_index_generate_n(key("8180"), key("80"), 0)->empty());
  EXPECT_FALSE(fractional_index_generate_n(key("8180"), key("80"), 1).has_value());
  EXPECT_FALSE(fractional_index_generate_n(key("80"), key("80"), 2).has_value());
  // Bounds in order that admit no key give nothing rather than a short list.
  EXPECT_FALSE(fractional_index_generate_n(key("80"), key("8000"), 2).has_value());
}

TEST(FractionalIndex, DefaultKeyIsSharedAndOrderIsBytewise) {
  FractionalIndex a = FractionalIndex::default_key();
  FractionalIndex b = *fractional_index_new_between(std::nullopt, std::nullopt);
  EXPECT_TRUE(a.shares_bytes_with(b));
  EXPECT_EQ(a.to_string(), "80");
  EXPECT_LT(*key("80"), *key("8000"));  // a proper prefix sorts first
  EXPECT_LT(*key("7FFF"), *key("80"));
  // The unterminated form gains the closing 80, so the lone byte 81 equals the key 8180.
  EXPECT_EQ(*key("8180"), FractionalIndex::from_unterminated({0x81}));
  EXPECT_FALSE(fractional_index_before(hex("0000")).has_value());
  EXPECT_FALSE(fractional_index_between({}, hex("80"), 1).has_value());
}

TEST(FractionalIndex, JitterAppendsDrawnBytesAfterTheTerminator) {
  // Equal seeds keep rng1 and rng2 in step, so the two jittered keys must match byte for byte.
  JitterRng rng1(42), rng2(42), other(43);
  auto k1 = fractional_index_new_between_with_jitter(key("80"), std::nullopt, rng1, 3);
  auto k2 = fractional_index_new_between_with_jitter(key("80"), std::nullopt, rng2, 3);
  ASSERT_TRUE(k1 && k2);
  EXPECT_EQ(*k1, *k2);
  // Two bytes of 8180 plus three drawn ones. Only the first four hex digits are known in advance.
  ASSERT_EQ(k1->bytes().size(), 5u);
  EXPECT_EQ(k1->to_string().substr(0, 4), "8180");
  // With no jitter bytes the key equals the default one, yet it holds its own storage rather than
  // the shared bytes.
  auto plain = fractional_index_new_between_with_jitter(std::nullopt, std::nullopt, other, 0);
  EXPECT_EQ(plain->to_string(), "80");
  EXPECT_FALSE(plain->shares_bytes_with(FractionalIndex::default_key()));
  // The generator keeps drawing past its buffered blocks, and two seeds differ.
  JitterRng a(7), b(7), c(8);
  bool differs = false;
  // 200 draws need four fills of the 64-word buffer, so the block counter is carried across
  // refills here.
  for (int i = 0; i < 200; ++i) {
    std::uint32_t x = a.next_u32();
    EXPECT_EQ(x, b.next_u32());
    // One differing word is enough, since single words of two streams may coincide.
    differs |= x != c.next_u32();
  }
  EXPECT_TRUE(differs);
  // The jitter bytes are not predicted here; only strict ascent is required, which the random
  // tails must not disturb.
  auto run = fractional_index_generate_n_with_jitter(key("80"), key("8180"), 7, a, 2);
  ASSERT_TRUE(run.has_value());
  for (std::size_t i = 0; i + 1 < run->size(); ++i) EXPECT_LT((*run)[i], (*run)[i + 1]);
}

// Random insertions between neighbours keep every list strictly ascending.
TEST(FractionalIndex, RandomInsertionsStayStrictlyOrdered) {
  std::mt19937 rng(99);
  std::vector<FractionalIndex> keys;
  for (int i = 0; i < 2000; ++i) {
    // The remainder runs from 0 to the current size, so insertions before the first key and after
    // the last one occur too, each with one open bound.
    std::size_t at = keys.empty() ? 0 : rng() % (keys.size() + 1);
    OptKey lo = at > 0 ? OptKey(keys[at - 1]) : std::nullopt;
    OptKey hi = at < keys.size() ? OptKey(keys[at]) : std::nullopt;
    OptKey k = fractional_index_new_between(lo, hi);
    // Must stop the test on failure, because the key is dereferenced below.
    ASSERT_TRUE(k.has_value());
    if (lo) ASSERT_LT(*lo, *k);
    if (hi) ASSERT_LT(*k, *hi);
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), *k);
  }
  // Uses two neighbours left by the insertions above, so runs are tried between bounds that were
  // not chosen by hand.
  for (std::size_t n : {1u, 2u, 9u, 64u}) {
    auto run = fractional_index_generate_n(keys[3], keys[4], n);
    ASSERT_TRUE(run.has_value());
    ASSERT_EQ(run->size(), n);
    EXPECT_LT(keys[3], run->front());
    EXPECT_LT(run->back(), keys[4]);
    for (std::size_t i = 0; i + 1 < n; ++i) EXPECT_LT((*run)[i], (*run)[i + 1]);
  }
}

}  // namespace
}  // namespace kelm::fractional_index_test
