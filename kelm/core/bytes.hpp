// Byte buffers and the little helpers every byte codec of the engine shares.
//
//   kelm::Bytes out;
//   kelm::write_uleb128(out, 300);          // AC 02
//   kelm::ByteReader in(out);
//   auto n = in.read_uleb128_u64();         // std::optional, empty on a bad or short varint
//
// A reader never reads past its input and reports every failure as an empty optional, so a
// decoder can turn it into its own error text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

using Bytes = std::vector<std::uint8_t>;
using BytesView = std::span<const std::uint8_t>;

inline BytesView as_bytes_view(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string_view as_string_view(BytesView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Room for n more bytes, growing geometrically, so that the pushes after it never reallocate.
inline void reserve_more(Bytes& out, std::size_t n) {
  if (out.capacity() - out.size() < n) out.reserve(std::max(out.size() + n, 2 * out.capacity()));
}
void write_uleb128(Bytes& out, std::uint64_t value);
// Bytes the unsigned LEB128 form of value takes (1 to 10).
inline std::size_t uleb128_len(std::uint64_t value) {
  std::size_t n = 1;
  for (; value >= 0x80; value >>= 7) ++n;
  return n;
}
void write_sleb128(Bytes& out, std::int64_t value);
inline std::uint32_t zigzag32(std::int32_t v) {
  return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
}
inline std::int32_t unzigzag32(std::uint32_t v) {
  return static_cast<std::int32_t>((v >> 1) ^ (~(v & 1) + 1));
}
inline std::uint64_t zigzag64(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
inline std::int64_t unzigzag64(std::uint64_t v) {
  return static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1));
}
void write_u16_le(Bytes& out, std::uint16_t v);
void write_u32_le(Bytes& out, std::uint32_t v);
void write_u64_le(Bytes& out, std::uint64_t v);
void write_u32_be(Bytes& out, std::uint32_t v);
void write_u64_be(Bytes& out, std::uint64_t v);
inline void append(Bytes& out, BytesView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

std::uint32_t load_u32_le(const std::uint8_t* p);
std::uint64_t load_u64_le(const std::uint8_t* p);
std::uint32_t load_u32_be(const std::uint8_t* p);
std::uint64_t load_u64_be(const std::uint8_t* p);

// A cursor over borrowed bytes.
class ByteReader {
 public:
  explicit ByteReader(BytesView bytes) : bytes_(bytes) {}

  std::size_t remaining() const { return bytes_.size() - pos_; }
  bool empty() const { return remaining() == 0; }
  std::size_t position() const { return pos_; }
  BytesView rest() const { return bytes_.subspan(pos_); }

  std::optional<std::uint8_t> read_u8();
  std::optional<std::uint16_t> read_u16_le();
  std::optional<std::uint32_t> read_u32_le();
  std::optional<std::uint64_t> read_u64_le();
  std::optional<std::uint32_t> read_u32_be();
  std::optional<std::uint64_t> read_u64_be();
  std::optional<double> read_f64_be();
  std::optional<double> read_f64_le();
  // Unsigned LEB128 of at most ten bytes, the tenth holding only 0 or 1.
  std::optional<std::uint64_t> read_uleb128_u64();
  // Unsigned LEB128 of at most five bytes, the fifth at most 15.
  std::optional<std::uint32_t> read_uleb128_u32();
  // Signed LEB128 of at most ten bytes that fits 64 bits.
  std::optional<std::int64_t> read_sleb128_i64();
  // The next n bytes, or nothing when fewer remain.
  std::optional<BytesView> read_bytes(std::uint64_t n);
  // A LEB128 length followed by that many bytes.
  std::optional<BytesView> read_length_prefixed();
  bool skip(std::uint64_t n);

 private:
  BytesView bytes_;
  std::size_t pos_ = 0;
};

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(BytesView bytes);

// Lower-case hexadecimal, two digits a byte, for messages and tools.
std::string to_hex(BytesView bytes);

}  // namespace kelm
