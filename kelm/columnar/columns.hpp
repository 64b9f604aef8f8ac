// Column codecs of the change block: run-length, delta run-length, boolean run-length and
// delta-of-delta columns, with the exact byte forms other instances read.
//
//   kelm::RleEncoder<std::uint32_t> enc;  enc.append(5); enc.append(5);  kelm::Bytes b = enc.finish();  // 04 05
//   kelm::RleDecoder<std::uint32_t> dec(b);  auto values = dec.take(2);  // Result<vector, std::string>
//   kelm::DeltaRleEncoder d; d.append(10);  ...;  kelm::DeltaRleDecoder<std::uint32_t> dd(bytes);
//   kelm::BoolRleEncoder / BoolRleDecoder;  kelm::DeltaOfDeltaEncoder / DeltaOfDeltaDecoder;
//   kelm::decode_delta_of_delta_u32(bytes, n);   // strict form: DecodeDataCorruptionError on any fault
//
// Decoders read only their column's bytes and report faults as text for the caller to map.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

using i128 = __int128;
using u128 = unsigned __int128;

std::string i128_to_string(i128 v);
void write_uleb128_u128(Bytes& out, u128 v);
// At most 19 bytes, the nineteenth at most 3.
std::optional<u128> read_uleb128_u128(ByteReader& in);

inline constexpr std::int64_t kMaxRleCount = 1000000000;
inline constexpr std::size_t kMaxWholeColumnValues = std::size_t(1) << 24;

// How values of a column element type are written.
template <class T>
struct ColumnValue;
template <>
struct ColumnValue<std::uint8_t> {
  static void write(Bytes& out, std::uint8_t v) { out.push_back(v); }
  static std::optional<std::uint8_t> read(ByteReader& in) { return in.read_u8(); }
};
template <>
struct ColumnValue<std::uint32_t> {
  static void write(Bytes& out, std::uint32_t v) { write_uleb128(out, v); }
  static std::optional<std::uint32_t> read(ByteReader& in) { return in.read_uleb128_u32(); }
};
template <>
struct ColumnValue<std::uint64_t> {
  static void write(Bytes& out, std::uint64_t v) { write_uleb128(out, v); }
  static std::optional<std::uint64_t> read(ByteReader& in) { return in.read_uleb128_u64(); }
};
template <>
struct ColumnValue<i128> {
  static void write(Bytes& out, i128 v) {
    write_uleb128_u128(out, (static_cast<u128>(v) << 1) ^ static_cast<u128>(v >> 127));
  }
  static std::optional<i128> read(ByteReader& in) {
    auto z = read_uleb128_u128(in);
    if (!z) return std::nullopt;
    return static_cast<i128>((*z >> 1) ^ (~(*z & 1) + 1));
  }
};

// What an encoder's buffer first holds: a column of a one-change block fits, where growing from
// empty took up to four allocations.
inline constexpr std::size_t kColumnStartBytes = 16;

template <class T>
class RleEncoder {
 public:
  RleEncoder() { out_.reserve(kColumnStartBytes); }
  void append(T v);
  Bytes finish();

 private:
  void write_run(T v, std::int64_t count);
  void write_literal();
  enum class State { Empty, Lone, Run, Literal } state_ = State::Empty;
  T value_{};   // lone or run value, or the last of a literal group
  std::int64_t count_ = 0;
  std::vector<T> literal_;
  Bytes out_;
};

// How a reader treats the end of its column.
enum class ColumnEnd { Strict, OneAtATime, Whole };

template <class T>
class RleDecoder {
 public:
  explicit RleDecoder(BytesView bytes) : in_(bytes) {}
  // Exactly n values; too few is a fault.
  base::Result<std::vector<T>, std::string> take(std::size_t n);
  // The next value; nothing once the column's bytes end between segments (or, for the
  // whole-column form, once a count cannot be read at all).
  base::Result<std::optional<T>, std::string> next(ColumnEnd end = ColumnEnd::OneAtATime);
  // Every value until a count cannot be read. A few bytes of runs can stand for a billion
  // values, so the whole-column form stops with a fault past max_values.
  base::Result<std::vector<T>, std::string> read_all(std::size_t max_values = kMaxWholeColumnValues);
  BytesView rest() const { return in_.rest(); }

 private:
  // Reads the next segment header; nothing when it cannot be read.
  base::Result<bool, std::string> next_segment(ColumnEnd end);
  ByteReader in_;
  std::int64_t run_left_ = 0;      // values left in a run
  std::int64_t literal_left_ = 0;  // values left in a literal group
  T run_value_{};
};

// Differences of values widened to 128 bits, run-length encoded.
class DeltaRleEncoder {
 public:
  void append(i128 v);
  Bytes finish() { return rle_.finish(); }

 private:
  i128 previous_ = 0;
  RleEncoder<i128> rle_;
};

template <class T>
class DeltaRleDecoder {
 public:
  explicit DeltaRleDecoder(BytesView bytes) : rle_(bytes) {}
  base::Result<std::optional<T>, std::string> next();
  base::Result<std::vector<T>, std::string> read_all(std::size_t max_values = kMaxWholeColumnValues);
  base::Result<std::vector<T>, std::string> take(std::size_t n);

 private:
  base::Result<T, std::string> convert(i128 delta);
  base::Result<std::optional<T>, std::string> next_value(ColumnEnd end);
  RleDecoder<i128> rle_;
  i128 sum_ = 0;
};

class BoolRleEncoder {
 public:
  BoolRleEncoder() { out_.reserve(kColumnStartBytes); }
  void append(bool v);
  Bytes finish();

 private:
  bool current_ = false;
  std::uint64_t count_ = 0;
  Bytes out_;
};

class BoolRleDecoder {
 public:
  explicit BoolRleDecoder(BytesView bytes) : in_(bytes) {}
  base::Result<std::vector<bool>, std::string> take(std::size_t n);
  BytesView rest() const { return in_.rest(); }

 private:
  ByteReader in_;
  bool value_ = true;  // flipped before the first run, which is a run of false
  std::uint64_t left_ = 0;
};

class DeltaOfDeltaEncoder {
 public:
  base::Result<void, std::string> append(std::int64_t v);
  Bytes finish();

 private:
  void push_bits(std::uint64_t bits, int count);
  std::optional<std::int64_t> first_;
  std::int64_t previous_ = 0, delta_ = 0;
  std::vector<std::uint64_t> words_;
  int used_in_last_ = 64;  // bits used of the last word
  bool any_code_ = false;
};

class DeltaOfDeltaDecoder {
 public:
  explicit DeltaOfDeltaDecoder(BytesView bytes) : bytes_(bytes) {}
  base::Result<std::vector<std::int64_t>, std::string> take(std::size_t n);
  BytesView rest() const { return bytes_.subspan(rest_at_); }

 private:
  BytesView bytes_;
  std::size_t rest_at_ = 0;
};

// The strict forms: any fault is DecodeDataCorruptionError; the values and the bytes after them.
struct DeltaOfDeltaU32 {
  std::vector<std::uint32_t> values;
  BytesView rest;
};
struct DeltaOfDeltaI64 {
  std::vector<std::int64_t> values;
  BytesView rest;
};
base::Result<DeltaOfDeltaU32, KelmError> decode_delta_of_delta_u32(BytesView bytes, std::size_t n);
base::Result<DeltaOfDeltaI64, KelmError> decode_delta_of_delta_i64(BytesView bytes, std::size_t n);

// Row-wise writers.
void write_len_prefixed_bytes(Bytes& out, BytesView bytes);
void write_id_list(Bytes& out, const std::vector<ID>& ids);
void write_bytes_sequence(Bytes& out, const std::vector<Bytes>& items);
void write_string_sequence(Bytes& out, const std::vector<std::string>& items);
void write_u64_sequence(Bytes& out, const std::vector<std::uint64_t>& items);
// A columnar section: 0x01, the column count, then each column length-prefixed.
Bytes write_column_set(std::span<const BytesView> columns);
inline Bytes write_column_set(std::initializer_list<BytesView> columns) {
  return write_column_set(std::span<const BytesView>(columns.begin(), columns.size()));
}
// The inverse: the columns' bytes, or a fault text.
base::Result<std::vector<BytesView>, std::string> read_column_set(BytesView bytes);

}  // namespace kelm
