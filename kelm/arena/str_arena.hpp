// StrArena: the document's append-only store for inserted text.
//
//   kelm::StrArena arena;
//   kelm::StrSlice s = arena.alloc_str("abc");   // bytes 0..3, Unicode 0..3
//   s.view();                                     // "abc", valid after later appends
//   auto cp = arena.checkpoint();
//   arena.alloc_str("more");
//   arena.rollback(cp);                           // the next append starts at byte 3 again
//
// Text is appended in chunks of about 129 bytes with one index entry per chunk, so a Unicode
// position can be found from the nearest entry without decoding the whole arena. Slices share
// the storage they point into; a buffer that has to grow moves into new storage and the old
// storage lives on as long as a slice holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kelm {

struct StrSlice {
  std::shared_ptr<const std::vector<char>> buffer;
  std::uint32_t start = 0;  // bytes
  std::uint32_t end = 0;
  std::uint32_t unicode_start = 0;
  std::uint32_t unicode_end = 0;

  std::string_view view() const {
    return buffer ? std::string_view(buffer->data() + start, end - start) : std::string_view();
  }
  std::uint32_t byte_len() const { return end - start; }
  std::uint32_t unicode_len() const { return unicode_end - unicode_start; }
};

struct StrArenaCheckpoint {
  std::uint32_t buffer_len = 0;
  std::uint32_t index_len = 0;
  std::uint32_t len_bytes = 0;
  std::uint32_t len_utf16 = 0;
  std::uint32_t len_unicode = 0;
  friend bool operator==(const StrArenaCheckpoint&, const StrArenaCheckpoint&) = default;
};

class StrArena {
 public:
  struct IndexEntry {
    std::uint32_t bytes = 0;
    std::uint32_t utf16 = 0;
    std::uint32_t unicode = 0;
    friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
  };
  static constexpr std::uint32_t kChunkBytes = 129;

  // The text must be valid UTF-8. An arena never passes 4 GiB: an append that would stops with
  // "InternalError: the string arena would pass 4 GiB" rather than wrap its offsets.
  StrSlice alloc_str(std::string_view text);
  // Bytes [start, end) of the buffer; stops with "assertion failed: end <= max_len" beyond it.
  StrSlice slice_bytes(std::uint32_t start, std::uint32_t end) const;
  // Unicode scalar values [start, end) of the arena; stops beyond its end.
  StrSlice slice_by_unicode(std::uint32_t start, std::uint32_t end) const;

  StrArenaCheckpoint checkpoint() const;
  void rollback(const StrArenaCheckpoint& saved);
  void shrink_to_fit();

  std::uint32_t len_bytes() const { return len_bytes_; }
  std::uint32_t len_utf16() const { return len_utf16_; }
  std::uint32_t len_unicode() const { return len_unicode_; }
  std::uint32_t buffer_len() const { return buffer_len_; }
  std::size_t buffer_capacity() const { return buffer_ ? buffer_->size() : 0; }
  const std::vector<IndexEntry>& index() const { return index_; }

 private:
  void append_chunk(std::string_view chunk, std::uint32_t utf16, std::uint32_t unicode);
  // Byte offset of Unicode position `pos`, found from the nearest index entry.
  std::uint32_t byte_of_unicode(std::uint32_t pos) const;

  // Storage of fixed size (its capacity); bytes past buffer_len_ are not yet written, so
  // appending never touches bytes a slice can see.
  std::shared_ptr<std::vector<char>> buffer_;
  std::uint32_t buffer_len_ = 0;
  std::vector<IndexEntry> index_;
  std::uint32_t len_bytes_ = 0;
  std::uint32_t len_utf16_ = 0;
  std::uint32_t len_unicode_ = 0;
};

}  // namespace kelm
