/*
 * Writes integers as LEB128 or at fixed width in either byte order, and reads them back through a
 * bounds-checked cursor, with UTF-8 checking and hex output beside them. The writers reserve room
 * and then push bytes. The readers check first and move pos_ only on success, so a failed read
 * leaves the cursor where it was. The load functions check nothing: their callers must guarantee
 * four or eight readable bytes.
 */
#include "kelm/core/bytes.hpp"

#include <cstring>

namespace kelm {

// Each number first makes room for its bytes: pushed one by one into a fresh buffer, they grew
// it (and copied it) once per byte of the first few numbers. Exactly its bytes, so that a buffer
// sized for what it is to hold stays so.
void write_uleb128(Bytes& out, std::uint64_t value) {
  reserve_more(out, uleb128_len(value));
  // The test comes last so that zero still writes one byte, 00.
  do {
    std::uint8_t byte = value & 0x7f;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    out.push_back(byte);
  } while (value != 0);
}

void write_sleb128(Bytes& out, std::int64_t value) {
  // Ten bytes is the most a 64-bit value can take; the exact length is not worked out first.
  reserve_more(out, 10);
  bool more = true;
  while (more) {
    std::uint8_t byte = value & 0x7f;
    value >>= 7;  // arithmetic shift keeps the sign
    // Stop once what is left is only sign and bit 6 of this byte already shows that sign, because
    // the reader extends from that bit. So -64 ends at once as 40, while 64 also has bit 6 set and
    // needs a second byte: C0 00.
    more = !((value == 0 && (byte & 0x40) == 0) || (value == -1 && (byte & 0x40) != 0));
    if (more) byte |= 0x80;
    out.push_back(byte);
  }
}

namespace {

template <int N>
void write_fixed(Bytes& out, std::uint64_t v, bool big_endian) {
  reserve_more(out, N);
  // The shift picks the byte, whatever the byte order of the host. With N = 4, 0x01020304 shifts
  // by 24, 16, 8, 0 for big endian (01 02 03 04) and in reverse for little (04 03 02 01).
  for (int i = 0; i < N; ++i) out.push_back((v >> (8 * (big_endian ? N - 1 - i : i))) & 0xff);
}

}  // namespace

void write_u16_le(Bytes& out, std::uint16_t v) { write_fixed<2>(out, v, false); }
void write_u32_le(Bytes& out, std::uint32_t v) { write_fixed<4>(out, v, false); }
void write_u64_le(Bytes& out, std::uint64_t v) { write_fixed<8>(out, v, false); }
void write_u32_be(Bytes& out, std::uint32_t v) { write_fixed<4>(out, v, true); }
void write_u64_be(Bytes& out, std::uint64_t v) { write_fixed<8>(out, v, true); }

// Each byte is widened to unsigned before its shift, since a byte of 0x80 or more shifted by 24
// does not fit an int. Going byte by byte also puts no alignment demand on p.
std::uint32_t load_u32_le(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint64_t load_u64_le(const std::uint8_t* p) {
  return std::uint64_t(load_u32_le(p)) | std::uint64_t(load_u32_le(p + 4)) << 32;
}
std::uint32_t load_u32_be(const std::uint8_t* p) {
  return std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 |
         std::uint32_t(p[0]) << 24;
}
std::uint64_t load_u64_be(const std::uint8_t* p) {
  return std::uint64_t(load_u32_be(p)) << 32 | std::uint64_t(load_u32_be(p + 4));
}

std::optional<std::uint8_t> ByteReader::read_u8() {
  if (remaining() < 1) return std::nullopt;
  return bytes_[pos_++];
}

// Expands to a whole function body. The size check must stay ahead of the load, which reads n
// bytes unchecked.
#define WF_READ_FIXED(type, n, load)                  \
  if (remaining() < n) return std::nullopt;           \
  type value = load(bytes_.data() + pos_);            \
  pos_ += n;                                          \
  return value

std::optional<std::uint16_t> ByteReader::read_u16_le() {
  if (remaining() < 2) return std::nullopt;
  std::uint16_t value = std::uint16_t(bytes_[pos_] | bytes_[pos_ + 1] << 8);
  pos_ += 2;
  return value;
}
std::optional<std::uint32_t> ByteReader::read_u32_le() { WF_READ_FIXED(std::uint32_t, 4, load_u32_le); }
std::optional<std::uint64_t> ByteReader::read_u64_le() { WF_READ_FIXED(std::uint64_t, 8, load_u64_le); }
std::optional<std::uint32_t> ByteReader::read_u32_be() { WF_READ_FIXED(std::uint32_t, 4, load_u32_be); }
std::optional<std::uint64_t> ByteReader::read_u64_be() { WF_READ_FIXED(std::uint64_t, 8, load_u64_be); }
#undef WF_READ_FIXED

std::optional<double> ByteReader::read_f64_be() {
  auto bits = read_u64_be();
  if (!bits) return std::nullopt;
  double d;
  // Copies the bit pattern; a cast would convert the integer's numeric value instead.
  std::memcpy(&d, &*bits, 8);
  return d;
}
std::optional<double> ByteReader::read_f64_le() {
  auto bits = read_u64_le();
  if (!bits) return std::nullopt;
  double d;
  std::memcpy(&d, &*bits, 8);
  return d;
}

std::optional<std::uint64_t> ByteReader::read_uleb128_u64() {
  std::uint64_t value = 0;
  // Work on a copy of the position, stored back only when the last byte has been accepted.
  std::size_t p = pos_;
  for (int i = 0; i < 10; ++i) {
    if (p >= bytes_.size()) return std::nullopt;
    std::uint8_t byte = bytes_[p++];
    // Nine bytes have supplied 63 bits, so the tenth can add only bit 63. A larger byte would
    // overflow or ask for an eleventh. Padded forms pass: 80 00 reads as 0.
    if (i == 9 && byte > 1) return std::nullopt;
    value |= std::uint64_t(byte & 0x7f) << (7 * i);
    if ((byte & 0x80) == 0) {
      pos_ = p;
      return value;
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ByteReader::read_uleb128_u32() {
  std::uint32_t value = 0;
  std::size_t p = pos_;
  for (int i = 0; i < 5; ++i) {
    if (p >= bytes_.size()) return std::nullopt;
    std::uint8_t byte = bytes_[p++];
    // Four bytes have supplied 28 bits, which leaves four for the fifth; the limit also rules out
    // a continuation bit.
    if (i == 4 && byte > 15) return std::nullopt;
    value |= std::uint32_t(byte & 0x7f) << (7 * i);
    if ((byte & 0x80) == 0) {
      pos_ = p;
      return value;
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> ByteReader::read_sleb128_i64() {
  std::uint64_t value = 0;
  std::size_t p = pos_;
  for (int i = 0; i < 10; ++i) {
    if (p >= bytes_.size()) return std::nullopt;
    std::uint8_t byte = bytes_[p++];
    if (i == 9) {
      // The tenth byte carries bit 63 only: 0x00 for a non-negative value, 0x7f for a negative.
      if (byte != 0x00 && byte != 0x7f) return std::nullopt;
      value |= std::uint64_t(byte & 1) << 63;
      pos_ = p;
      return static_cast<std::int64_t>(value);
    }
    value |= std::uint64_t(byte & 0x7f) << (7 * i);
    if ((byte & 0x80) == 0) {
      int shift = 7 * (i + 1);
      // Bit 6 of the last byte is the sign, copied into all the bits above it. The single byte 7F
      // gives 0x7f, then ones from bit 7 up, which is -1.
      if (shift < 64 && (byte & 0x40)) value |= ~std::uint64_t(0) << shift;
      pos_ = p;
      return static_cast<std::int64_t>(value);
    }
  }
  return std::nullopt;
}

std::optional<BytesView> ByteReader::read_bytes(std::uint64_t n) {
  // Compared as 64 bits before n is narrowed, so a huge length cannot wrap into a small one. The
  // view borrows the reader's bytes and is valid only as long as they are.
  if (n > remaining()) return std::nullopt;
  BytesView view = bytes_.subspan(pos_, static_cast<std::size_t>(n));
  pos_ += static_cast<std::size_t>(n);
  return view;
}

std::optional<BytesView> ByteReader::read_length_prefixed() {
  std::size_t start = pos_;
  auto n = read_uleb128_u64();
  if (!n) return std::nullopt;
  auto view = read_bytes(*n);
  // The length was read but its bytes are missing, so step back over it too. For 05 61 the cursor
  // goes from 1 back to 0.
  if (!view) pos_ = start;
  return view;
}

bool ByteReader::skip(std::uint64_t n) { return read_bytes(n).has_value(); }

bool is_valid_utf8(BytesView s) {
  std::size_t i = 0, n = s.size();
  while (i < n) {
    std::uint8_t c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    std::uint32_t cp;
    if ((c & 0xe0) == 0xc0) { len = 2; cp = c & 0x1f; }
    else if ((c & 0xf0) == 0xe0) { len = 3; cp = c & 0x0f; }
    else if ((c & 0xf8) == 0xf0) { len = 4; cp = c & 0x07; }
    else return false;
    // Checked before the loop below, which would otherwise index past the end on a cut-off
    // sequence.
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      std::uint8_t cc = s[i + k];
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Smallest code point that needs each length, indexed by that length. C0 80 decodes to 0,
    // below 0x80 for two bytes, and is refused as overlong.
    static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += len;
  }
  return true;
}

std::string to_hex(BytesView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

}  // namespace kelm
