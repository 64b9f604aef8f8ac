/*
 * Appends text to one growing byte buffer and finds bytes again by Unicode position. An append
 * cuts the text into chunks, and each chunk advances the byte, UTF-16 and Unicode totals together;
 * once enough bytes have gathered, those totals become an index entry. A Unicode lookup searches
 * that index and walks the few characters left. Bytes below the written length are never changed
 * in place, so growth, rollback and shrinking switch to new storage while older slices keep
 * theirs.
 */
#include "kelm/arena/str_arena.hpp"

#include <algorithm>
#include <cstring>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
bool is_lead_byte(unsigned char b) { return (b & 0xC0) != 0x80; }
// Expects the first byte of a character in valid UTF-8; a continuation byte would be counted as a
// width of 2.
std::size_t utf8_width(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

StrSlice StrArena::alloc_str(std::string_view text) {
  // The offsets are 32-bit: past 4 GiB they would wrap and new text would overwrite old text.
  if (std::uint64_t(buffer_len_) + text.size() > 0xFFFFFFFFull) panic("InternalError: the string arena would pass 4 GiB");
  const std::uint32_t start = len_bytes_;
  const std::uint32_t unicode_start = len_unicode_;
  // In ASCII text bytes, UTF-16 units and characters are equal in number, so it can be cut
  // anywhere: 300 bytes become chunks of 129, 129 and 42.
  if (is_ascii(text)) {
    while (!text.empty()) {
      std::size_t n = text.size() < kChunkBytes + 1 ? text.size() : kChunkBytes;
      auto chunk = static_cast<std::uint32_t>(n);
      append_chunk(text.substr(0, n), chunk, chunk);
      text.remove_prefix(n);
    }
  } else {
    std::size_t chunk_start = 0, i = 0;
    std::uint32_t utf16 = 0, unicode = 0;
    while (i < text.size()) {
      std::size_t w = std::min(utf8_width(static_cast<unsigned char>(text[i])), text.size() - i);
      // Four-byte characters lie above U+FFFF and take a surrogate pair in UTF-16.
      utf16 += w == 4 ? 2 : 1;
      unicode += 1;
      i += w;
      // Tested only after a whole character, so no chunk splits one; a chunk may reach 132 bytes,
      // as when a 4-byte character follows 128 bytes.
      if (i - chunk_start >= kChunkBytes) {
        append_chunk(text.substr(chunk_start, i - chunk_start), utf16, unicode);
        chunk_start = i;
        utf16 = unicode = 0;
      }
    }
    if (i > chunk_start) append_chunk(text.substr(chunk_start), utf16, unicode);
  }
  if (start > buffer_len_) panic("assertion failed: start <= end");
  StrSlice slice;
  // Taken after the last append, since any chunk may have moved the buffer to new storage.
  slice.buffer = buffer_;
  slice.start = start;
  slice.end = buffer_len_;
  slice.unicode_start = unicode_start;
  slice.unicode_end = len_unicode_;
  return slice;
}

void StrArena::append_chunk(std::string_view chunk, std::uint32_t utf16, std::uint32_t unicode) {
  const auto b = static_cast<std::uint32_t>(chunk.size());
  len_bytes_ += b;
  len_utf16_ += utf16;
  len_unicode_ += unicode;
  std::size_t needed = std::size_t(buffer_len_) + chunk.size();
  if (!buffer_ || needed > buffer_->size()) {
    // Grow into new storage; slices of the old storage keep it alive.
    auto grown = std::make_shared<std::vector<char>>(std::max<std::size_t>(needed, buffer_capacity() * 2 + 64));
    if (buffer_len_ > 0) std::memcpy(grown->data(), buffer_->data(), buffer_len_);
    buffer_ = std::move(grown);
  }
  std::memcpy(buffer_->data() + buffer_len_, chunk.data(), chunk.size());
  buffer_len_ += b;
  if (index_.empty()) index_.push_back(IndexEntry{});
  // Short appends share an entry: three of 50 bytes add one at byte 150, not at 50 or 100.
  if (len_bytes_ - index_.back().bytes >= kChunkBytes) index_.push_back(IndexEntry{len_bytes_, len_utf16_, len_unicode_});
}

StrSlice StrArena::slice_bytes(std::uint32_t start, std::uint32_t end) const {
  if (end > buffer_len_) panic("assertion failed: end <= max_len");
  if (start > end) panic("assertion failed: start <= end");
  StrSlice slice;
  slice.buffer = buffer_;
  slice.start = start;
  slice.end = end;
  return slice;
}

std::uint32_t StrArena::byte_of_unicode(std::uint32_t pos) const {
  if (pos > len_unicode_) panic("assertion failed: end <= max_len");
  // Finds the last entry at or before pos. After 300 ASCII bytes the entries stand at 0, 129 and
  // 258, so position 200 starts from 129 and walks 71 characters.
  auto it = std::upper_bound(index_.begin(), index_.end(), pos,
                             [](std::uint32_t p, const IndexEntry& e) { return p < e.unicode; });
  std::uint32_t byte = 0, unicode = 0;
  if (it != index_.begin()) {
    --it;
    byte = it->bytes;
    unicode = it->unicode;
  }
  const char* data = buffer_ ? buffer_->data() : nullptr;
  while (unicode < pos) {
    ++byte;
    while (byte < buffer_len_ && !is_lead_byte(static_cast<unsigned char>(data[byte]))) ++byte;
    ++unicode;
  }
  return byte;
}

// slice_bytes leaves the Unicode range at zero, so it is filled in here.
StrSlice StrArena::slice_by_unicode(std::uint32_t start, std::uint32_t end) const {
  if (start > end) panic("assertion failed: start <= end");
  StrSlice slice = slice_bytes(byte_of_unicode(start), byte_of_unicode(end));
  slice.unicode_start = start;
  slice.unicode_end = end;
  return slice;
}

StrArenaCheckpoint StrArena::checkpoint() const {
  return StrArenaCheckpoint{buffer_len_, static_cast<std::uint32_t>(index_.size()), len_bytes_, len_utf16_,
                            len_unicode_};
}

void StrArena::rollback(const StrArenaCheckpoint& saved) {
  if (saved.buffer_len == 0) {
    buffer_.reset();
    buffer_len_ = 0;
    std::vector<IndexEntry>().swap(index_);
    len_bytes_ = len_utf16_ = len_unicode_ = 0;
    return;
  }
  // Cutting the length alone would let the next append overwrite bytes that a dropped slice still
  // shows.
  if (buffer_len_ > saved.buffer_len) {
    // New storage for the kept prefix: slices handed out earlier still read the old bytes.
    auto kept = std::make_shared<std::vector<char>>(buffer_->begin(), buffer_->begin() + saved.buffer_len);
    buffer_ = std::move(kept);
    buffer_len_ = saved.buffer_len;
  }
  if (index_.size() > saved.index_len) index_.resize(saved.index_len);
  // The totals must return with the buffer length, because alloc_str takes a slice's start from
  // len_bytes_ and its end from buffer_len_.
  len_bytes_ = saved.len_bytes;
  len_utf16_ = saved.len_utf16;
  len_unicode_ = saved.len_unicode;
}

void StrArena::shrink_to_fit() {
  if (buffer_len_ == 0) {
    buffer_.reset();
  } else if (buffer_->size() > buffer_len_) {
    // Leaves no spare room, so the next non-empty append moves to new storage.
    buffer_ = std::make_shared<std::vector<char>>(buffer_->begin(), buffer_->begin() + buffer_len_);
  }
  index_.shrink_to_fit();
}

}  // namespace kelm
