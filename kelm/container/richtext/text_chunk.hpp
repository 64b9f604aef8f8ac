// A run of text in the rich-text rope: a shared slice of the append-only text buffer with its
// lengths in Unicode scalar values and UTF-16 code units, and the id of its first character
// (the i-th character has lamport + i and counter + i).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kelm/core/ids.hpp"
#include "kelm/delta/string_slice.hpp"

namespace kelm {

struct TextChunk {
  std::shared_ptr<std::string> buffer;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t unicode_len = 0;
  std::uint32_t utf16_len = 0;
  IdFull id{};

  // Counts the lengths of a slice of valid UTF-8.
  static TextChunk make(const AppendOnlyBytes& buffer, std::uint32_t start, std::uint32_t end, IdFull id);
  static TextChunk make(std::shared_ptr<std::string> buffer, std::uint32_t start, std::uint32_t end, IdFull id);

  std::string_view bytes() const { return std::string_view(*buffer).substr(start, end - start); }
  std::uint32_t byte_len() const { return end - start; }
  bool is_ascii() const { return byte_len() == unicode_len; }

  // The chunk of scalar values [from, to), sharing the buffer.
  TextChunk slice(std::uint32_t from, std::uint32_t to) const;
  // Keeps [0, p) and returns [p, unicode_len).
  TextChunk split(std::uint32_t p);
  // Same buffer, touching bytes, one peer, contiguous lamport and counter.
  bool can_merge(const TextChunk& next) const;
  void merge_right(const TextChunk& next);
  void merge_left(const TextChunk& prev);
};

// Position units of text.
enum class IndexKind : std::uint8_t { Bytes, Unicode, Utf16, Event, Entity };

}  // namespace kelm
