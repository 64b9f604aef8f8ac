/*
 * Stores inserted texts as slices that share the ops' buffers, and maps positions counted in
 * Unicode scalars back to bytes. An insert checks the claimed count by walking the text, cuts long
 * non-ASCII text into short entries, and advances the running total last. A read finds its first
 * entry by binary search, trims the entries at both ends, and merges neighbours whose bytes touch.
 * Short entries bound the walk needed to find a byte offset inside non-ASCII text.
 */
#include "kelm/diff_calc/tracker_texts.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

// The width comes from the lead byte alone, so callers must stand on the first byte of a scalar.
std::uint32_t scalar_width(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Byte offset of the n-th scalar value of a slice (its byte length when n is the count).
std::uint32_t byte_offset(std::string_view bytes, std::uint32_t n) {
  std::uint32_t at = 0;
  for (; n > 0; --n) at += scalar_width(static_cast<unsigned char>(bytes[at]));
  return at;
}

KelmError mismatch() { return KelmError::decode_error("op unicode_len does not match its text"); }

}  // namespace

base::Result<std::pair<std::uint32_t, std::uint32_t>, KelmError> TrackerTexts::insert(const TextSlice& slice,
                                                                                      std::uint32_t count) {
  // The sum is taken in 64 bits because a hostile count could wrap: 10 + 0xFFFFFFFC would become 6
  // in 32 bits and pass the limit.
  std::uint64_t new_total = std::uint64_t(total_) + count;
  if (new_total > kMaxTotal) return base::Err(KelmError::decode_error("rich-text tracker text exceeds the u32 index space"));
  std::string_view bytes = slice.bytes();
  if (count == 0) {
    if (!bytes.empty()) return base::Err(mismatch());
    return std::make_pair(total_, total_);
  }
  // Every text is counted: a count that merely equals the byte length proves nothing.
  bool single = bytes.size() == count || bytes.size() <= kEntryBytes;
  // Pieces wait here until the count is confirmed, so a mismatch leaves the entries untouched.
  std::vector<Entry> cut;
  std::uint32_t seen = 0, open_start = 0, open_pos = total_;
  for (std::uint32_t at = 0; at < bytes.size(); ++seen) {
    // Tested only between scalars, so a cut never splits a character; a closed piece is 256 to 259
    // bytes long.
    if (!single && at - open_start >= kEntryBytes) {
      cut.push_back({open_pos, TextSlice{slice.buffer, slice.start + open_start, slice.start + at}});
      open_start = at;
      open_pos = total_ + seen;
    }
    at += scalar_width(static_cast<unsigned char>(bytes[at]));
  }
  if (seen != count) return base::Err(mismatch());
  if (single) {
    entries_.push_back({total_, slice});
  } else {
    for (auto& e : cut) entries_.push_back(std::move(e));
    entries_.push_back({open_pos, TextSlice{slice.buffer, slice.start + open_start, slice.end}});
  }
  std::uint32_t first = total_;
  total_ = static_cast<std::uint32_t>(new_total);
  return std::make_pair(first, total_);
}

base::Result<std::pair<std::uint32_t, std::uint32_t>, KelmError> TrackerTexts::insert_after_skip(
    const TextSlice& slice, std::uint32_t count, std::uint32_t skip) {
  if (skip == 0) return insert(slice, count);
  std::string_view bytes = slice.bytes();
  if (skip > count) return base::Err(KelmError::decode_error("skip is within the op text"));
  std::uint32_t byte_skip = 0;
  for (std::uint32_t n = 0; n < skip; ++n) {
    if (byte_skip >= bytes.size()) return base::Err(KelmError::decode_error("skip is within the op text"));
    byte_skip += scalar_width(static_cast<unsigned char>(bytes[byte_skip]));
  }
  // A last scalar cut short can carry the skip beyond the text, which would make the rest start
  // after its end.
  if (byte_skip > bytes.size()) return base::Err(mismatch());
  TextSlice rest{slice.buffer, slice.start + byte_skip, slice.end};
  return insert(rest, count - skip);
}

void TrackerTexts::slices(std::uint32_t start, std::uint32_t end,
                          const std::function<void(std::uint32_t, const TextSlice&)>& f) const {
  if (end > total_) {
    panic(std::to_string(start) + ".." + std::to_string(end) + " is out of " + std::to_string(total_));
  }
  if (start >= end) return;
  // Finds the first entry starting after the position; the one before it holds the position. The
  // range is not empty here, so there is an entry at 0 and the step back cannot underflow.
  auto it = std::upper_bound(entries_.begin(), entries_.end(), start,
                             [](std::uint32_t pos, const Entry& e) { return pos < e.start; });
  std::size_t i = static_cast<std::size_t>(it - entries_.begin()) - 1;
  std::optional<std::pair<std::uint32_t, TextSlice>> pending;
  for (std::uint32_t cur = start; cur < end; ++i) {
    const Entry& e = entries_[i];
    std::uint32_t h = e.start, g = entry_end(i), stop = std::min(end, g);
    TextSlice piece = e.slice;
    if (cur != h || stop != g) {
      std::string_view bytes = e.slice.bytes();
      // Equal byte and scalar counts mean one byte per scalar, so positions serve as byte offsets
      // without a walk.
      bool ascii = bytes.size() == g - h;
      std::uint32_t from = ascii ? cur - h : byte_offset(bytes, cur - h);
      std::uint32_t to = ascii ? stop - h : (stop == g ? static_cast<std::uint32_t>(bytes.size()) : byte_offset(bytes, stop - h));
      piece = TextSlice{e.slice.buffer, e.slice.start + from, e.slice.start + to};
    }
    // A piece is held back until the next one proves not to continue it; this is what makes the
    // reported slices maximal.
    if (pending && pending->second.buffer == piece.buffer && pending->second.end == piece.start) {
      pending->second.end = piece.end;
    } else {
      if (pending) f(pending->first, pending->second);
      pending = std::make_pair(cur - start, piece);
    }
    cur = stop;
  }
  // The last held piece has no successor to push it out.
  if (pending) f(pending->first, pending->second);
}

}  // namespace kelm
