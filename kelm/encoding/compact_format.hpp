// The engine's compact, schema-less serialization that container states, columnar tables and
// change-block envelopes are written in: no names and no type tags, integers as LEB128 (signed
// ones zigzagged first), byte strings and texts length-prefixed, records as their fields in
// order, optional values behind a 0/1 byte, enums as a LEB128 variant index.
//
//   kelm::Bytes out;
//   kelm::write_leb128_u64(out, 300);                    // AC 02
//   kelm::write_zigzag_i64(out, -1);                     // 01
//   kelm::write_leb128_prefixed_bytes(out, bytes);
//   kelm::CompactReader in(out);
//   WF_TRY(std::uint64_t n, in.read_u64());              // Err(CompactError::UnexpectedEnd) on a short input
//   kelm::compact_error_text(kelm::CompactError::BadBool);   // "Found a bool that wasn't 0 or 1"
//
// The change-block envelope (five 32-bit numbers, then eight byte sections) is written here too.
#pragma once

#include <array>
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

// The texts users see inside the decode errors of the readers built on this format.
std::string_view compact_error_text(CompactError error);

template <class T>
using CompactResult = base::Result<T, CompactError>;

void write_leb128_u64(Bytes& out, std::uint64_t value);
void write_zigzag_i64(Bytes& out, std::int64_t value);
void write_zigzag_i32(Bytes& out, std::int32_t value);
void write_bool(Bytes& out, bool value);
void write_f64(Bytes& out, double value);  // little-endian
void write_leb128_prefixed_bytes(Bytes& out, BytesView bytes);
inline void write_leb128_prefixed_bytes(Bytes& out, std::string_view text) {
  write_leb128_prefixed_bytes(out, as_bytes_view(text));
}
inline void encode_string_field(Bytes& out, const InternalString& text) { write_leb128_prefixed_bytes(out, text.view()); }
std::size_t leb128_len(std::uint64_t value);

class CompactReader {
 public:
  explicit CompactReader(BytesView bytes) : bytes_(bytes) {}

  std::size_t remaining() const { return bytes_.size() - pos_; }
  bool empty() const { return remaining() == 0; }
  std::size_t position() const { return pos_; }
  BytesView rest() const { return bytes_.subspan(pos_); }

  CompactResult<std::uint8_t> read_u8();
  CompactResult<std::uint64_t> read_u64();  // at most 10 bytes, the tenth at most 1
  CompactResult<std::uint32_t> read_u32();  // at most 5 bytes, the fifth at most 15
  CompactResult<std::int64_t> read_i64();   // zigzag
  CompactResult<std::int32_t> read_i32();   // zigzag
  // Zigzag LEB128 of a signed 128-bit number: at most 19 bytes, the nineteenth at most 3.
  CompactResult<__int128> read_i128();
  CompactResult<bool> read_bool();
  CompactResult<double> read_f64();  // little-endian
  CompactResult<BytesView> read_fixed(std::uint64_t n);
  // A LEB128 length, then that many bytes, borrowed from the input.
  CompactResult<BytesView> read_bytes();
  CompactResult<BytesView> read_borrowed_bytes() { return read_bytes(); }
  // As read_bytes, checked to be UTF-8.
  CompactResult<std::string_view> read_str();
  CompactResult<std::string> read_string();
  // Texts of at most 7 bytes stay inline, longer ones are interned.
  CompactResult<InternalString> read_interned_string();
  // The presence byte of an optional value.
  CompactResult<bool> read_option_tag();
  CompactResult<std::uint32_t> read_enum_index();

 private:
  BytesView bytes_;
  std::size_t pos_ = 0;
};

// The change-block envelope: counter_start, counter_len, lamport_start, lamport_len, n_changes,
// then the header, change-meta, container, keys, positions, ops, delete-ids and values sections.
struct BlockEnvelope {
  std::array<std::uint32_t, 5> numbers{};
  std::array<BytesView, 8> sections{};
};

void write_block_envelope(const BlockEnvelope& block, Bytes& out);
std::size_t block_envelope_size(const BlockEnvelope& block);
// Sections borrow from the input; bytes after the values section are left unread.
CompactResult<BlockEnvelope> read_block_envelope(CompactReader& in);

// "Failed to read lamport length: " + the read error's text.
KelmError lamport_length_error(CompactError error);
// "Redact dead style values failed: invalid text value".
KelmError redact_style_values_error();

}  // namespace kelm
