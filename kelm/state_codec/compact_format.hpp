// The schema-less compact serialization that container states, columnar tables and block
// envelopes are written in: LEB128 numbers, zigzag signed numbers, length-prefixed strings.
// The reader reports each fault as a CompactError whose text users see inside decode errors.
//
//   kelm::CompactReader in(bytes);
//   WF_TRY(std::uint64_t n, in.read_u64());        // Err(CompactError::UnexpectedEnd) on a short input
//   WF_TRY(std::string s, in.read_string());       // Err(CompactError::BadUtf8) on bad text
//   kelm::compact_error_text(CompactError::BadBool);   // "Found a bool that wasn't 0 or 1"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/internal_string.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

enum class CompactError : std::uint8_t {
  UnexpectedEnd,
  BadVarint,
  BadBool,
  BadChar,
  BadUtf8,
  BadOption,
  BadEnum,
  BadEncoding,
  BadCrc,
  Custom,  // a record's own reader refused the data (a record or sequence too short for it)
};

std::string_view compact_error_text(CompactError error);

class CompactReader {
 public:
  explicit CompactReader(BytesView bytes) : bytes_(bytes) {}

  std::size_t remaining() const { return bytes_.size() - pos_; }
  bool empty() const { return remaining() == 0; }
  std::size_t position() const { return pos_; }
  BytesView rest() const { return bytes_.subspan(pos_); }

  base::Result<std::uint8_t, CompactError> read_u8();
  base::Result<std::uint64_t, CompactError> read_u64();
  base::Result<std::uint32_t, CompactError> read_u32();
  base::Result<std::int64_t, CompactError> read_i64();  // zigzag
  base::Result<std::int32_t, CompactError> read_i32();  // zigzag
  // Zigzag LEB128 of a signed 128-bit number: at most 19 bytes, the nineteenth at most 3.
  base::Result<__int128, CompactError> read_i128();
  base::Result<bool, CompactError> read_bool();
  base::Result<double, CompactError> read_f64();         // little-endian
  base::Result<BytesView, CompactError> read_fixed(std::uint64_t n);
  base::Result<BytesView, CompactError> read_bytes();    // LEB128 length, then the bytes
  base::Result<std::string, CompactError> read_string(); // as read_bytes, checked UTF-8
  // Texts of at most 7 bytes stay inline, longer ones are interned.
  base::Result<InternalString, CompactError> read_interned_string();
  // The presence byte of an optional value (0 absent, 1 present).
  base::Result<bool, CompactError> read_option_tag();
  // An enum's variant index (LEB128, at most the 32-bit maximum).
  base::Result<std::uint32_t, CompactError> read_enum_index();

 private:
  BytesView bytes_;
  std::size_t pos_ = 0;
};

void write_leb128_u64(Bytes& out, std::uint64_t v);
void write_zigzag_i64(Bytes& out, std::int64_t v);
void write_zigzag_i32(Bytes& out, std::int32_t v);
void write_leb128_prefixed_bytes(Bytes& out, BytesView bytes);
inline void write_leb128_prefixed_bytes(Bytes& out, std::string_view text) {
  write_leb128_prefixed_bytes(out, as_bytes_view(text));
}
inline void encode_string_field(Bytes& out, const InternalString& text) { write_leb128_prefixed_bytes(out, text.view()); }
inline void write_bool(Bytes& out, bool b) { out.push_back(b ? 1 : 0); }
void write_f64(Bytes& out, double d);  // little-endian
inline std::size_t leb128_len(std::uint64_t v) { return uleb128_len(v); }

// "Redact dead style values failed: invalid text value", the rich-text state's error when a
// stored style value it must redact is not a text.
KelmError redact_style_values_error();

}  // namespace kelm
