// Longest-common-subsequence pairing of two sequences under a match test, read back from the
// start with the rule "on equal table values skip the old element".
//
//   auto pairs = align_sequences(m, n, [&](size_t i, size_t j) { return keys_match(i, j); });
//   // pairs->at(k) = {old index, new index}, increasing in both
//
// The table of suffix lengths is never kept whole: two rows of u32 cells are live, and of each
// row only one bit per cell survives, whether the cell exceeds the one below it. That bit is
// exactly what the read-back needs (an unmatched cell equals the larger of its two neighbours,
// so "below < right" holds precisely when the cell exceeds the one below), so the pairs are the
// ones the full table gives, in m x n bits instead of (m + 1) x (n + 1) words. Sizes beyond
// kMaxAlignmentCells (2^30 cells, a bitset of 128 MiB: two scripts of 32,768 lines each) are
// refused with "The scripts are too long to align: ...", where an aligner that never fails would
// have to take any size: two pasted texts of a million lines each would ask for 125 GB and end
// the program, losing the open show, instead of telling the person.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace wrenfold {

using AlignmentPairs = std::vector<std::pair<std::size_t, std::size_t>>;

// 2^30 cells: a bitset of 128 MiB, enough for two scripts of 32768 lines each.
inline constexpr std::uint64_t kMaxAlignmentCells = std::uint64_t{1} << 30;

std::string alignment_too_large_error(std::uint64_t m, std::uint64_t n);

// Called around each old element, last to first: `before_row()` returning false stops the
// alignment (the result is then empty); `after_row(rows_done)` counts the rows finished.
struct NoRowHooks {
  bool before_row() const { return true; }
  void after_row(std::size_t) const {}
};

// `match(i, j)` must be pure. `fill_row(i, bits)` sets the match bits of row i over the new
// indices in one go, so a caller can find the matches of a row faster than pair by pair.
template <class Match, class Hooks, class FillRow>
base::Result<AlignmentPairs, std::string> align_sequences(std::size_t m, std::size_t n, Match&& match, Hooks&& hooks,
                                                          FillRow&& fill_row) {
  if (m == 0 || n == 0) return AlignmentPairs{};
  if (static_cast<std::uint64_t>(m) * n > kMaxAlignmentCells) return base::Err(alignment_too_large_error(m, n));
  const std::size_t words = (n + 63) / 64;
  std::vector<std::uint64_t> exceeds_below(m * words, 0);
  std::vector<std::uint64_t> matches(words, 0);
  std::vector<std::uint32_t> below(n + 1, 0), row(n + 1, 0);
  for (std::size_t i = m; i-- > 0;) {
    if (!hooks.before_row()) return AlignmentPairs{};
    std::fill(matches.begin(), matches.end(), 0);
    fill_row(i, matches);
    std::uint64_t* bits = &exceeds_below[i * words];
    row[n] = 0;
    for (std::size_t j = n; j-- > 0;) {
      const bool matched = (matches[j / 64] >> (j % 64)) & 1;
      const std::uint32_t value = matched ? below[j + 1] + 1 : std::max(below[j], row[j + 1]);
      row[j] = value;
      if (value != below[j]) bits[j / 64] |= std::uint64_t{1} << (j % 64);
    }
    std::swap(row, below);
    hooks.after_row(m - i);
  }
  AlignmentPairs pairs;
  std::size_t i = 0, j = 0;
  while (i < m && j < n) {
    if (match(i, j)) {
      pairs.emplace_back(i++, j++);
    } else if ((exceeds_below[i * words + j / 64] >> (j % 64)) & 1) {
      ++j;
    } else {
      ++i;
    }
  }
  return pairs;
}

// The same, evaluating `match` for every cell.
template <class Match>
base::Result<AlignmentPairs, std::string> align_sequences(std::size_t m, std::size_t n, Match&& match) {
  return align_sequences(m, n, match, NoRowHooks{}, [&](std::size_t i, std::vector<std::uint64_t>& bits) {
    for (std::size_t j = 0; j < n; ++j)
      if (match(i, j)) bits[j / 64] |= std::uint64_t{1} << (j % 64);
  });
}

}  // namespace wrenfold
