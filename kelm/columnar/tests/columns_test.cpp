/*
 * Pins the column codecs to literal bytes, then decodes those bytes and compares values, leftovers
 * and fault texts. A typical test appends values to an encoder, calls finish() once, and hands the
 * buffer to one or more decoders. Decoders hold a view of the bytes and advance through them, so
 * buffers are kept in named locals and each reader form starts from a fresh decoder. The expected
 * bytes are the format other instances read, so a changed literal means a changed format.
 */
#include <gtest/gtest.h>

#include "kelm/columnar/columns.hpp"

namespace kelm {
namespace {

template <class T>
Bytes rle(std::initializer_list<T> values) {
  RleEncoder<T> enc;
  for (T v : values) enc.append(v);
  return enc.finish();
}

TEST(RleColumn, WorkedExamples) {
  using U = std::uint32_t;
  // Counts are zigzag LEB128. A run of 3 is written as 6 and its value once; a literal group of 3
  // is written as -3, which zigzags to 5, and then each value. A lone value is a literal group of
  // one, so its count -1 becomes 0x01.
  EXPECT_EQ(rle<U>({5, 5, 5}), (Bytes{0x06, 0x05}));
  EXPECT_EQ(rle<U>({1, 2, 3}), (Bytes{0x05, 1, 2, 3}));
  EXPECT_EQ(rle<U>({1, 1, 2}), (Bytes{0x04, 1, 0x01, 2}));
  EXPECT_EQ(rle<U>({1, 2, 2}), (Bytes{0x01, 1, 0x04, 2}));
  EXPECT_EQ(rle<U>({7}), (Bytes{0x01, 7}));
  EXPECT_TRUE(rle<U>({}).empty());
  // The mixed list switches between lone values and runs, and the empty list gives an empty
  // column. All three reader forms must return the same values.
  for (auto values : {std::vector<U>{1, 2, 2, 3, 3, 3, 4, 5, 5}, std::vector<U>{9}, std::vector<U>{}}) {
    RleEncoder<U> enc;
    for (U v : values) enc.append(v);
    Bytes bytes = enc.finish();
    RleDecoder<U> strict(bytes);
    EXPECT_EQ(*strict.take(values.size()), values);
    RleDecoder<U> whole(bytes);
    EXPECT_EQ(*whole.read_all(), values);
    RleDecoder<U> one(bytes);
    std::vector<U> got;
    while (auto v = *one.next()) got.push_back(*v);
    EXPECT_EQ(got, values);
  }
}

TEST(RleColumn, DecoderFaults) {
  using U = std::uint32_t;
  struct Case {
    Bytes bytes;
    std::size_t n;
    std::string error;
  };
  // One billion is the largest count accepted. Each buffer holds a single run of the value 7, one
  // at the limit and one just past it.
  Bytes limit, over;
  write_uleb128(limit, zigzag64(1000000000));
  limit.push_back(7);
  write_uleb128(over, zigzag64(1000000001));
  over.push_back(7);
  // A zero count is neither a run nor a literal group. 0x06 is a run of 3, one short of the 4
  // asked for. The oversized count is refused even though only one value is wanted.
  const Case cases[] = {
      {{0x00, 5}, 1, "Invalid count"},
      {{0x06, 5}, 4, "The elements of decoder is less than n(4)"},
      {{}, 1, "The elements of decoder is less than n(1)"},
      {over, 1, "decode Rle count is too large : 1000000001"},
  };
  for (const auto& c : cases) {
    RleDecoder<U> dec(c.bytes);
    auto got = dec.take(c.n);
    ASSERT_FALSE(got.ok()) << c.error;
    EXPECT_EQ(got.error(), c.error);
  }
  // Taking 3 values out of a run of a billion succeeds: values left over in the column are no
  // fault for take.
  RleDecoder<U> at_limit(limit);
  EXPECT_TRUE(at_limit.take(3).ok());
  // A fifth LEB128 byte of 16 is not a 32-bit value.
  const Bytes wide_bytes{0x01, 0x80, 0x80, 0x80, 0x80, 0x10};
  // The header 0x01 announces one literal, so the fault lies in the value: 16 shifted left by 28
  // bits is 2^32.
  RleDecoder<U> wide(wide_bytes);
  EXPECT_FALSE(wide.take(1).ok());
  // One-at-a-time: the column ends where its bytes end, even inside a count.
  const Bytes cut_bytes{0x01, 7, 0x80};
  RleDecoder<U> cut(cut_bytes);
  // The outer star opens the Result and the inner one the optional. The end of the column is a
  // successful Result holding no value.
  EXPECT_EQ(**cut.next(), 7u);
  EXPECT_FALSE(*cut.next());
}

TEST(DeltaRleColumn, WorkedExampleAndRange) {
  // The first difference is taken from 0, so 10 is stored as a lone 10, zigzagged to 0x14. The
  // three differences of 1 that follow form a run: count 3 as 0x06, value 1 as 0x02.
  DeltaRleEncoder enc;
  for (int v : {10, 11, 12, 13}) enc.append(v);
  Bytes bytes = enc.finish();
  EXPECT_EQ(bytes, (Bytes{0x01, 0x14, 0x06, 0x02}));
  DeltaRleDecoder<std::uint32_t> dec(bytes);
  EXPECT_EQ(*dec.read_all(), (std::vector<std::uint32_t>{10, 11, 12, 13}));
  EXPECT_TRUE(DeltaRleEncoder().finish().empty());
  // The stored difference is only 1; it is the running sum, 2^32, that no longer fits the element
  // type. The first value must still come out before the fault.
  DeltaRleEncoder big;
  big.append(i128(0xffffffffu));
  big.append(i128(1) << 32);
  Bytes b2 = big.finish();
  DeltaRleDecoder<std::uint32_t> narrow(b2);
  ASSERT_TRUE(*narrow.next());
  auto fault = narrow.next();
  ASSERT_FALSE(fault.ok());
  EXPECT_EQ(fault.error(), "4294967296 cannot be safely converted from i128");
  // The step from INT64_MIN to INT64_MAX is 2^64 - 1, which is why differences are kept in 128
  // bits.
  DeltaRleEncoder signs;
  for (std::int64_t v : {INT64_MIN, INT64_MAX, std::int64_t(0)}) signs.append(v);
  const Bytes sign_bytes = signs.finish();
  DeltaRleDecoder<std::int64_t> back(sign_bytes);
  EXPECT_EQ(*back.take(3), (std::vector<std::int64_t>{INT64_MIN, INT64_MAX, 0}));
}


// After one value, a count of ten bytes that all carry the continuation bit: the whole-column
// readers (plain and delta) end the column there, the one-at-a-time reader reports a fault.
TEST(DeltaRleColumn, ReaderFormsAtAnOverlongCount) {
  Bytes bytes{0x01, 0x14};
  bytes.insert(bytes.end(), 10, 0xFF);
  // The same byte 0x14 reads as 20 in a plain unsigned column and as the zigzag difference 10 in a
  // delta column.
  EXPECT_EQ(*RleDecoder<std::uint32_t>(bytes).read_all(), (std::vector<std::uint32_t>{20}));
  EXPECT_EQ(*DeltaRleDecoder<std::uint32_t>(bytes).read_all(), (std::vector<std::uint32_t>{10}));
  DeltaRleDecoder<std::uint32_t> one(bytes);
  EXPECT_EQ(**one.next(), 10u);
  EXPECT_FALSE(one.next().ok());
}
TEST(BoolRleColumn, WorkedExamples) {
  // Runs alternate starting with false, so a column that begins with true opens with a false run
  // of length 0. Counts here are plain LEB128, without zigzag.
  auto enc = [](std::vector<bool> values) {
    BoolRleEncoder e;
    for (bool v : values) e.append(v);
    return e.finish();
  };
  EXPECT_EQ(enc({true}), (Bytes{0x00, 0x01}));
  EXPECT_EQ(enc({false}), (Bytes{0x01}));
  EXPECT_EQ(enc({true, true, false}), (Bytes{0x00, 0x02, 0x01}));
  EXPECT_TRUE(enc({}).empty());
  const Bytes three{0x00, 0x02, 0x01};
  BoolRleDecoder dec(three);
  EXPECT_EQ(*dec.take(3), (std::vector<bool>{true, true, false}));
  const Bytes one{0x01};
  BoolRleDecoder short_col(one);
  EXPECT_EQ(short_col.take(2).error(), "The elements of decoder is less than n(2)");
  Bytes over;
  write_uleb128(over, 1000000001);
  EXPECT_EQ(BoolRleDecoder(over).take(1).error(), "decode Rle count is too large : 1000000001");
}

Bytes dod(std::vector<std::int64_t> values) {
  DeltaOfDeltaEncoder enc;
  for (auto v : values) EXPECT_TRUE(enc.append(v).ok());
  return enc.finish();
}

// A column is a presence byte, the zigzagged first value, the number of bits used in the last
// byte, then the bit codes. For 5, 6, 7 the second differences are 1 and 0. The 1 is coded as the
// bits 10 and then 1 + 63 = 64 in 7 bits; the 0 is a single 0 bit. That makes 10 bits, so 2 are
// used in the last byte.
TEST(DeltaOfDeltaColumn, WorkedExamples) {
  EXPECT_EQ(dod({}), (Bytes{0x00, 0x00}));
  EXPECT_EQ(dod({5}), (Bytes{0x01, 0x0A, 0x00}));
  EXPECT_EQ(dod({5, 6, 7}), (Bytes{0x01, 0x0A, 0x02, 0xA0, 0x00}));
  // Form boundaries: dod 64 and -63 in 7 bits, 65 and -64 in 9.
  struct Case {
    std::int64_t second;
    std::size_t bits;
  };
  // The first value 0 takes one byte, which puts the used-bits byte at index 2. For 12 bits it
  // holds (12 - 1) % 8 + 1 = 4, and a full last byte would give 8, not 0.
  for (auto c : {Case{64, 9}, Case{-63, 9}, Case{65, 12}, Case{-64, 12}, Case{1 << 30, 69}}) {
    Bytes b = dod({0, c.second});
    EXPECT_EQ(b[2], std::uint8_t((c.bits - 1) % 8 + 1)) << c.second;
    EXPECT_EQ(b.size(), 3 + (c.bits + 7) / 8) << c.second;
  }
  EXPECT_EQ(dod({0, 64})[3], 0xBF);  // 10 then 127
  // INT64_MAX / 4 forces a wide code, yet the jumps up to it and back down still have a difference
  // that fits 64 bits.
  std::vector<std::int64_t> values{100, 101, 103, 90, 5000, -70000, INT64_MAX / 4, 7, 7, 7};
  Bytes bytes = dod(values);
  // The extra byte belongs to whatever follows the column, and both decoders must leave it in
  // rest.
  bytes.push_back(0xEE);
  auto strict = decode_delta_of_delta_i64(bytes, values.size());
  ASSERT_TRUE(strict.ok());
  EXPECT_EQ(strict->values, values);
  EXPECT_EQ(strict->rest.size(), 1u);
  DeltaOfDeltaDecoder lenient(bytes);
  EXPECT_EQ(*lenient.take(values.size()), values);
  EXPECT_EQ(lenient.rest().size(), 1u);
}

TEST(DeltaOfDeltaColumn, Refusals) {
  DeltaOfDeltaEncoder enc;
  ASSERT_TRUE(enc.append(INT64_MIN).ok());
  EXPECT_EQ(enc.append(INT64_MAX).error(), "delta overflow 64 bits");
  DeltaOfDeltaEncoder turning;  // deltas -1 then INT64_MAX: their difference does not fit
  ASSERT_TRUE(turning.append(0).ok());
  ASSERT_TRUE(turning.append(-1).ok());
  EXPECT_EQ(turning.append(INT64_MAX - 1).error(), "delta of delta overflow 64 bits");
  Bytes good = dod({5, 6, 7});
  Bytes bad_used = good;
  bad_used[2] = 3;
  // Among the faults are a presence byte of 2, a used-bits count that disagrees with the codes, a
  // count of 9 for an 8-bit byte, and an n that does not match what is stored. Empty input is
  // refused even when n is 0, because the header is required.
  const std::pair<Bytes, std::size_t> cases[] = {
      {{}, 0},   {{2, 0}, 0}, {bad_used, 3}, {good, 2}, {{0x01, 0x0A, 0x09}, 1},
      {{0x00, 0x00}, 1}, {{0x01, 0x0A, 0x00, 0x01}, 100}, {{0x00, 0x05}, 0},
  };
  for (const auto& [bytes, n] : cases) {
    auto got = decode_delta_of_delta_i64(bytes, n);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().kind(), KelmErrorKind::DecodeDataCorruptionError);
  }
  // Both columns are well formed; only the range of the 32-bit result decides, with 0xffffffff as
  // the last value that fits.
  EXPECT_FALSE(decode_delta_of_delta_u32(dod({-1}), 1).ok());
  EXPECT_TRUE(decode_delta_of_delta_u32(dod({0xffffffffLL}), 1).ok());
}

TEST(ColumnSet, Framing) {
  const Bytes first{1, 2}, second, third{3};
  // An empty column still writes its zero length, so the columns after it keep their index.
  Bytes set = write_column_set({first, second, third});
  EXPECT_EQ(set, (Bytes{0x01, 0x03, 0x02, 1, 2, 0x00, 0x01, 3}));
  auto cols = read_column_set(set);
  ASSERT_TRUE(cols.ok());
  ASSERT_EQ(cols->size(), 3u);
  EXPECT_EQ((*cols)[2].size(), 1u);
  // The first column claims 5 bytes where one remains.
  EXPECT_FALSE(read_column_set(Bytes{0x01, 0x03, 0x05, 1}).ok());
  Bytes ids;
  write_id_list(ids, {ID{1, -1}});
  EXPECT_EQ(ids, (Bytes{1, 1, 1}));
}

}  // namespace
}  // namespace kelm
