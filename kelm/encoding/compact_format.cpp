/*
 * Writes and reads the primitive encodings that records are composed from, plus the change-block
 * envelope built on them. LEB128 integers are read through read_leb, which bounds both the length
 * and the last byte, while byte strings and texts chain down to read_fixed, which checks the
 * length against what remains. The reader only moves forward, and a failed read may already have
 * consumed bytes. Views it returns point into the input, which must outlive them.
 */
#include "kelm/encoding/compact_format.hpp"

#include <cstring>
#include <string>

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

// An unsigned LEB128 of at most max_bytes bytes whose last byte is at most last_max.
template <class U>
CompactResult<U> read_leb(BytesView bytes, std::size_t& pos, std::size_t max_bytes, std::uint8_t last_max) {
  U value = 0;
  for (std::size_t i = 0; i < max_bytes; ++i) {
    if (pos >= bytes.size()) return base::Err(CompactError::UnexpectedEnd);
    std::uint8_t b = bytes[pos++];
    // The last permitted byte can carry only the bits still free in the type: for 64 bits, nine
    // bytes give 63, so the tenth may be 0 or 1. The limits passed in this file are all below
    // 0x80, so a continuation bit there is refused too.
    if (i + 1 == max_bytes && b > last_max) return base::Err(CompactError::BadVarint);
    // Widened before the shift, or high bits would be lost. AC 02 gives 0x2C + (2 << 7) = 300.
    // Padded forms such as 80 00 are accepted, here as 0.
    value |= U(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) return value;
  }
  return base::Err(CompactError::BadVarint);
}

}  // namespace

void write_leb128_u64(Bytes& out, std::uint64_t value) { write_uleb128(out, value); }
void write_zigzag_i64(Bytes& out, std::int64_t value) { write_uleb128(out, zigzag64(value)); }
void write_zigzag_i32(Bytes& out, std::int32_t value) { write_uleb128(out, zigzag32(value)); }
void write_bool(Bytes& out, bool value) { out.push_back(value ? 1 : 0); }
void write_f64(Bytes& out, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  write_u64_le(out, bits);
}
void write_leb128_prefixed_bytes(Bytes& out, BytesView bytes) {
  write_uleb128(out, bytes.size());
  append(out, bytes);
}
std::size_t leb128_len(std::uint64_t value) {
  // Starts at one because zero still takes a byte; 300 shifts once to 2, giving two bytes.
  std::size_t n = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++n;
  }
  return n;
}

CompactResult<std::uint8_t> CompactReader::read_u8() {
  if (empty()) return base::Err(CompactError::UnexpectedEnd);
  return bytes_[pos_++];
}

CompactResult<std::uint64_t> CompactReader::read_u64() { return read_leb<std::uint64_t>(bytes_, pos_, 10, 1); }

CompactResult<std::uint32_t> CompactReader::read_u32() {
  // Five bytes with the fifth at most 15 hold 28 + 4 bits, so the cast below drops nothing.
  WF_TRY(std::uint64_t v, read_leb<std::uint64_t>(bytes_, pos_, 5, 15));
  return static_cast<std::uint32_t>(v);
}

CompactResult<std::int64_t> CompactReader::read_i64() {
  WF_TRY(std::uint64_t v, read_u64());
  return unzigzag64(v);
}

CompactResult<std::int32_t> CompactReader::read_i32() {
  WF_TRY(std::uint32_t v, read_u32());
  return unzigzag32(v);
}

CompactResult<__int128> CompactReader::read_i128() {
  using u128 = unsigned __int128;
  WF_TRY(u128 z, read_leb<u128>(bytes_, pos_, 19, 3));
  // Undoes zigzag in unsigned arithmetic, where wrapping is defined: the low bit becomes a mask of
  // all zeros or all ones. z = 1 gives 0 ^ all ones = -1, and z = 2 gives 1.
  return static_cast<__int128>((z >> 1) ^ (~(z & 1) + 1));
}

CompactResult<bool> CompactReader::read_bool() {
  WF_TRY(std::uint8_t b, read_u8());
  if (b > 1) return base::Err(CompactError::BadBool);
  return b == 1;
}

CompactResult<double> CompactReader::read_f64() {
  WF_TRY(BytesView raw, read_fixed(8));
  std::uint64_t bits = load_u64_le(raw.data());
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

CompactResult<BytesView> CompactReader::read_fixed(std::uint64_t n) {
  // Compares with the remainder instead of adding n to the position, a sum that a huge length
  // could overflow. It also makes the narrowing casts below lossless.
  if (n > remaining()) return base::Err(CompactError::UnexpectedEnd);
  BytesView out = bytes_.subspan(pos_, static_cast<std::size_t>(n));
  pos_ += static_cast<std::size_t>(n);
  return out;
}

CompactResult<BytesView> CompactReader::read_bytes() {
  WF_TRY(std::uint64_t n, read_u64());
  return read_fixed(n);
}

CompactResult<std::string_view> CompactReader::read_str() {
  WF_TRY(BytesView bytes, read_bytes());
  if (!is_valid_utf8(bytes)) return base::Err(CompactError::BadUtf8);
  return as_string_view(bytes);
}

CompactResult<std::string> CompactReader::read_string() {
  WF_TRY(std::string_view text, read_str());
  return std::string(text);
}

CompactResult<InternalString> CompactReader::read_interned_string() {
  WF_TRY(std::string_view text, read_str());
  return InternalString(text);
}

CompactResult<bool> CompactReader::read_option_tag() {
  WF_TRY(std::uint8_t b, read_u8());
  if (b > 1) return base::Err(CompactError::BadOption);
  return b == 1;
}

CompactResult<std::uint32_t> CompactReader::read_enum_index() {
  // Read at full width so that an index of 2^32 reports BadEnum; read_u32 would report BadVarint.
  WF_TRY(std::uint64_t v, read_u64());
  if (v > 0xFFFFFFFFull) return base::Err(CompactError::BadEnum);
  return static_cast<std::uint32_t>(v);
}

void write_block_envelope(const BlockEnvelope& block, Bytes& out) {
  // This may move the storage of out, so no section may be a view into out.
  out.reserve(out.size() + block_envelope_size(block));
  for (std::uint32_t n : block.numbers) write_uleb128(out, n);
  for (BytesView section : block.sections) write_leb128_prefixed_bytes(out, section);
}

std::size_t block_envelope_size(const BlockEnvelope& block) {
  std::size_t size = 0;
  for (std::uint32_t n : block.numbers) size += leb128_len(n);
  for (BytesView section : block.sections) size += leb128_len(section.size()) + section.size();
  return size;
}

CompactResult<BlockEnvelope> read_block_envelope(CompactReader& in) {
  BlockEnvelope block;
  // The loop variable is a reference so that each value lands in the block. The order must mirror
  // write_block_envelope, as nothing in the bytes marks a field.
  for (std::uint32_t& n : block.numbers) {
    WF_TRY(n, in.read_u32());
  }
  for (BytesView& section : block.sections) {
    WF_TRY(section, in.read_bytes());
  }
  return block;
}

KelmError lamport_length_error(CompactError error) {
  return KelmError::decode_error("Failed to read lamport length: " + std::string(compact_error_text(error)));
}

KelmError redact_style_values_error() {
  return KelmError::decode_error("Redact dead style values failed: invalid text value");
}

}  // namespace kelm
