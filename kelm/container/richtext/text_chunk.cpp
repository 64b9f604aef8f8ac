/*
 * Makes, cuts and joins slices of a shared text buffer without copying text. Three measures have
 * to move together: byte bounds, lengths in scalar values and UTF-16 units, and the id of the
 * first character. Counting happens once in make; later cuts and joins derive the lengths from it,
 * walking the bytes only when the text is not ASCII.
 */
#include "kelm/container/richtext/text_chunk.hpp"

#include <utility>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

struct Walk {
  std::size_t byte = 0;
  std::uint32_t utf16 = 0;
};

// Byte offset and UTF-16 length of the first n scalar values.
Walk walk_scalars(std::string_view bytes, std::uint32_t n) {
  Walk w;
  std::uint32_t seen = 0;
  while (w.byte < bytes.size() && seen < n) {
    auto c = static_cast<unsigned char>(bytes[w.byte]);
    // The lead byte alone gives the width, so the walk must start on a character border: 0xC3
    // means 2 bytes, 0xE2 means 3, 0xF0 means 4.
    std::size_t width = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    w.utf16 += width == 4 ? 2 : 1;
    w.byte += width;
    ++seen;
  }
  // Asking for more characters than there are panics; asking for exactly all of them is fine and
  // ends at bytes.size().
  if (seen < n) panic("assertion failed: started");
  return w;
}

}  // namespace

TextChunk TextChunk::make(const AppendOnlyBytes& buffer, std::uint32_t start, std::uint32_t end, IdFull id) {
  return make(buffer.shared(), start, end, id);
}

TextChunk TextChunk::make(std::shared_ptr<std::string> buffer, std::uint32_t start, std::uint32_t end, IdFull id) {
  TextChunk c;
  c.buffer = std::move(buffer);
  c.start = start;
  c.end = end;
  c.id = id;
  for (unsigned char b : c.bytes()) {
    // Continuation bytes are skipped, so each character counts once, at its lead byte.
    if ((b & 0xC0) == 0x80) continue;
    ++c.unicode_len;
    c.utf16_len += b >= 0xF0 ? 2 : 1;
  }
  return c;
}

TextChunk TextChunk::slice(std::uint32_t from, std::uint32_t to) const {
  if (from >= to) panic("assertion failed: range.start < range.end");
  TextChunk c = *this;
  // In ASCII text one character is one byte and one UTF-16 unit, so offsets are taken over
  // directly with no walk.
  if (is_ascii()) {
    c.start = start + from;
    c.end = start + to;
    c.utf16_len = to - from;
  } else {
    Walk a = walk_scalars(bytes(), from);
    // Both walks start at the chunk's first byte. For characters of 2, 3 and 4 bytes, slice(1, 3)
    // gets offsets 2 and 9 and UTF-16 counts 1 and 4, so the length is 3.
    Walk b = walk_scalars(bytes(), to);
    c.start = start + static_cast<std::uint32_t>(a.byte);
    c.end = start + static_cast<std::uint32_t>(b.byte);
    c.utf16_len = b.utf16 - a.utf16;
  }
  c.unicode_len = to - from;
  c.id = IdFull{id.peer, id.lamport + from, static_cast<Counter>(id.counter + static_cast<std::int32_t>(from))};
  return c;
}

TextChunk TextChunk::split(std::uint32_t p) {
  // Slice refuses an empty range, so the empty tail is built here, with the id that would follow
  // the last character.
  if (p == unicode_len) {
    TextChunk empty = *this;
    empty.start = empty.end = end;
    empty.unicode_len = empty.utf16_len = 0;
    empty.id = IdFull{id.peer, id.lamport + p, static_cast<Counter>(id.counter + static_cast<std::int32_t>(p))};
    return empty;
  }
  TextChunk tail = slice(p, unicode_len);
  end = tail.start;
  utf16_len -= tail.utf16_len;
  unicode_len = p;
  return tail;
}

bool TextChunk::can_merge(const TextChunk& next) const {
  // Buffers are compared by identity, not by content. The sums are done in 64 bits, so an id that
  // would wrap around does not pass for a continuation.
  return buffer == next.buffer && end == next.start && id.peer == next.id.peer &&
         std::uint64_t{id.lamport} + unicode_len == next.id.lamport &&
         std::int64_t{id.counter} + unicode_len == next.id.counter;
}

void TextChunk::merge_right(const TextChunk& next) {
  // Checks bytes only; that the ids follow on is for the caller to have asked of can_merge.
  if (buffer != next.buffer || end != next.start) panic(kUnwrapErr);
  end = next.end;
  unicode_len += next.unicode_len;
  utf16_len += next.utf16_len;
}

void TextChunk::merge_left(const TextChunk& prev) {
  if (buffer != prev.buffer || prev.end != start) panic(kUnwrapErr);
  start = prev.start;
  // The joined chunk now begins with prev's first character, so it takes prev's id. Merging to the
  // right keeps the id for the same reason.
  id = prev.id;
  unicode_len += prev.unicode_len;
  utf16_len += prev.utf16_len;
}

}  // namespace kelm
