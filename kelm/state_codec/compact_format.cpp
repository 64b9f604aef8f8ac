/*
 * Decodes values from a borrowed byte view through one shared cursor and appends the matching
 * encodings to a byte buffer. Variable-length reads go through read_leb, which bounds the byte
 * count and the last byte for each width; fixed-size and length-prefixed reads go through
 * read_fixed, which does the bounds check. Signed values are zigzag numbers on top of the unsigned
 * ones. A failed read does not rewind the cursor, so a caller should stop at the first error.
 */
#include "kelm/state_codec/compact_format.hpp"

#include <cstring>

namespace kelm {

std::string_view compact_error_text(CompactError error) {
  switch (error) {
    case CompactError::UnexpectedEnd: return "Hit the end of buffer, expected more data";
    case CompactError::BadVarint: return "Found a varint that didn't terminate. Is the usize too big for this platform?";
    case CompactError::BadBool: return "Found a bool that wasn't 0 or 1";
    case CompactError::BadChar: return "Found an invalid unicode char";
    case CompactError::BadUtf8: return "Tried to parse invalid utf-8";
    case CompactError::BadOption: return "The marker byte of an optional value was neither 0 nor 1";
    case CompactError::BadEnum: return "An enum discriminant exceeded the 32-bit maximum";
    case CompactError::BadEncoding: return "The original data was not well encoded";
    case CompactError::BadCrc: return "Bad CRC while deserializing";
    case CompactError::Custom: return "Deserialization of a record failed";
  }
  return "Deserialization of a record failed";
}

namespace {

// Reads an unsigned LEB128 of at most max_bytes bytes whose last byte is at most last_max.
template <class U = std::uint64_t>
base::Result<U, CompactError> read_leb(BytesView bytes, std::size_t& pos, std::size_t max_bytes,
                                       std::uint8_t last_max) {
  // Seven payload bits arrive per byte, lowest group first: AC 02 gives 0x2C + (2 << 7) = 44 + 256
  // = 300. Padded forms such as 80 00 for zero are accepted.
  U value = 0;
  for (std::size_t i = 0; i < max_bytes; ++i) {
    if (pos >= bytes.size()) return base::Err(CompactError::UnexpectedEnd);
    std::uint8_t byte = bytes[pos++];
    // The last permitted byte is checked before it is shifted in, so no bits are lost off the top
    // of U. Since each last_max passed here is below 0x80, this also refuses a continuation bit on
    // that byte.
    if (i + 1 == max_bytes && byte > last_max) return base::Err(CompactError::BadVarint);
    value |= U(byte & 0x7f) << (7 * i);
    if (!(byte & 0x80)) return value;
  }
  return base::Err(CompactError::BadVarint);
}

}  // namespace

base::Result<std::uint8_t, CompactError> CompactReader::read_u8() {
  if (empty()) return base::Err(CompactError::UnexpectedEnd);
  return bytes_[pos_++];
}

// Nine bytes carry 63 bits, so the tenth may add only bit 63 and is at most 1.
base::Result<std::uint64_t, CompactError> CompactReader::read_u64() { return read_leb(bytes_, pos_, 10, 1); }

base::Result<std::uint32_t, CompactError> CompactReader::read_u32() {
  // Four bytes carry 28 bits, which leaves 4 bits for the fifth: at most 15. The narrowing cast
  // below therefore loses nothing.
  WF_TRY(std::uint64_t v, read_leb(bytes_, pos_, 5, 15));
  return static_cast<std::uint32_t>(v);
}

base::Result<std::int64_t, CompactError> CompactReader::read_i64() {
  WF_TRY(std::uint64_t v, read_u64());
  return unzigzag64(v);
}

base::Result<std::int32_t, CompactError> CompactReader::read_i32() {
  WF_TRY(std::uint32_t v, read_u32());
  return unzigzag32(v);
}

base::Result<__int128, CompactError> CompactReader::read_i128() {
  using u128 = unsigned __int128;
  WF_TRY(u128 z, read_leb<u128>(bytes_, pos_, 19, 3));
  // Undoes zigzag: an odd z flips all bits of the half. For z = 3 that is 1 xor all ones, which is
  // -2; for z = 4 it is plain 2.
  return static_cast<__int128>((z >> 1) ^ (~(z & 1) + 1));
}

base::Result<bool, CompactError> CompactReader::read_bool() {
  WF_TRY(std::uint8_t b, read_u8());
  if (b > 1) return base::Err(CompactError::BadBool);
  return b == 1;
}

base::Result<double, CompactError> CompactReader::read_f64() {
  WF_TRY(BytesView raw, read_fixed(8));
  std::uint64_t bits = load_u64_le(raw.data());
  double d;
  // Copying the bytes keeps the exact bit pattern, NaN payloads included, without breaking the
  // aliasing rules.
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

base::Result<BytesView, CompactError> CompactReader::read_fixed(std::uint64_t n) {
  // Compared in 64 bits before the cast and the addition, so a huge stored length can neither be
  // truncated nor wrap pos_. The returned view borrows the reader's input.
  if (n > remaining()) return base::Err(CompactError::UnexpectedEnd);
  BytesView out = bytes_.subspan(pos_, static_cast<std::size_t>(n));
  pos_ += static_cast<std::size_t>(n);
  return out;
}

base::Result<BytesView, CompactError> CompactReader::read_bytes() {
  WF_TRY(std::uint64_t n, read_u64());
  return read_fixed(n);
}

base::Result<std::string, CompactError> CompactReader::read_string() {
  WF_TRY(BytesView raw, read_bytes());
  if (!is_valid_utf8(raw)) return base::Err(CompactError::BadUtf8);
  return std::string(as_string_view(raw));
}

base::Result<InternalString, CompactError> CompactReader::read_interned_string() {
  WF_TRY(BytesView raw, read_bytes());
  if (!is_valid_utf8(raw)) return base::Err(CompactError::BadUtf8);
  return InternalString(as_string_view(raw));
}

base::Result<bool, CompactError> CompactReader::read_option_tag() {
  WF_TRY(std::uint8_t b, read_u8());
  if (b > 1) return base::Err(CompactError::BadOption);
  return b == 1;
}

base::Result<std::uint32_t, CompactError> CompactReader::read_enum_index() {
  // Read at full width so that an index of 2^32 is reported as BadEnum; read_u32 would call it
  // BadVarint.
  WF_TRY(std::uint64_t v, read_u64());
  if (v > 0xFFFFFFFFull) return base::Err(CompactError::BadEnum);
  return static_cast<std::uint32_t>(v);
}

void write_leb128_u64(Bytes& out, std::uint64_t v) { write_uleb128(out, v); }
// Zigzag keeps small magnitudes short whatever their sign: -1 is stored as 1, and 1 as 2.
void write_zigzag_i64(Bytes& out, std::int64_t v) { write_uleb128(out, zigzag64(v)); }
void write_zigzag_i32(Bytes& out, std::int32_t v) { write_uleb128(out, zigzag32(v)); }

void write_leb128_prefixed_bytes(Bytes& out, BytesView bytes) {
  write_uleb128(out, bytes.size());
  append(out, bytes);
}

void write_f64(Bytes& out, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  write_u64_le(out, bits);
}

KelmError redact_style_values_error() {
  return KelmError::decode_error("Redact dead style values failed: invalid text value");
}

}  // namespace kelm
