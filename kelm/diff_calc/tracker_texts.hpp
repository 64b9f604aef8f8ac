// The texts inserted into a text tracker during one diff calculation, one after another in a
// single index space of Unicode scalar values, kept as slices of the ops' own buffers. Reading a
// range back hands over maximal contiguous slices, so the bytes are never duplicated.
//
//   kelm::TrackerTexts texts;
//   WF_TRY(auto range, texts.insert(op.slice, op.unicode_len));      // positions [first, second)
//   texts.slices(range.first, range.second, [](std::uint32_t offset, const kelm::TextSlice& s) {…});
//
// Ops come from peers and files: a count that disagrees with the text is refused, not trusted.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/op.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

class TrackerTexts {
 public:
  // Positions at and above this mark are never text: the tracker's chunks use them as kinds.
  static constexpr std::uint32_t kMaxTotal = 0xFFFFFFFB;
  static constexpr std::uint32_t kEntryBytes = 256;

  // Appends the text; DecodeError when count is not its scalar count or the space runs out.
  base::Result<std::pair<std::uint32_t, std::uint32_t>, KelmError> insert(const TextSlice& slice, std::uint32_t count);
  // Appends the text less its first `skip` scalar values.
  base::Result<std::pair<std::uint32_t, std::uint32_t>, KelmError> insert_after_skip(const TextSlice& slice,
                                                                                     std::uint32_t count,
                                                                                     std::uint32_t skip);
  // Calls f(offset from start, slice) for each maximal contiguous slice of [start, end), in
  // order; a range past the end is a broken invariant of the caller.
  void slices(std::uint32_t start, std::uint32_t end,
              const std::function<void(std::uint32_t, const TextSlice&)>& f) const;

  std::uint32_t total() const { return total_; }
  std::size_t entry_count() const { return entries_.size(); }
  void clear() {
    entries_.clear();
    total_ = 0;
  }

 private:
  struct Entry {
    std::uint32_t start;
    TextSlice slice;
  };
  std::uint32_t entry_end(std::size_t i) const { return i + 1 < entries_.size() ? entries_[i + 1].start : total_; }

  std::vector<Entry> entries_;
  std::uint32_t total_ = 0;
};

}  // namespace kelm
