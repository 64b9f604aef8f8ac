/*
 * Scores two texts by byte edit distance and answers threshold questions without always working
 * out the full distance. similar_at_least turns the float threshold into a whole-number limit with
 * max_distance_within, then distance_within checks that limit inside a band of the table. Scoring
 * and limit search share similarity_at, so both round alike and the short cut gives the same
 * verdict as the plain comparison.
 */
#include "common/cue_migration/text_similarity.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/alignment_text/alignment_text.hpp"

namespace wrenfold {

std::string normalize_text(std::string_view text) { return alignment::normalize_alignment_text(text); }

std::size_t edit_distance(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // One row serves for two: diagonal saves the old value at j - 1, which the loop has already
    // overwritten.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

namespace {

// longer must not be 0; both callers settle the case of two empty texts first.
float similarity_at(std::size_t distance, std::size_t longer) {
  return 1.0f - static_cast<float>(distance) / static_cast<float>(longer);
}

}  // namespace

float normalized_line_similarity(std::string_view a, std::string_view b) {
  if (a == b) return 1.0f;
  return similarity_at(edit_distance(a, b), std::max(a.size(), b.size()));
}

float word_similarity(std::string_view a, std::string_view b) {
  return normalized_line_similarity(normalize_text(a), normalize_text(b));
}

std::int64_t max_distance_within(std::size_t longer, float threshold) {
  if (longer == 0) return 1.0f >= threshold ? 0 : -1;
  // The estimate starts high and the loops below settle it with the real float formula. For longer
  // 10 and threshold 0.8f the double product is just under 2, so floor gives 1 and the start is 3;
  // 3 scores 0.7 and is dropped, 2 rounds to exactly 0.8f and is returned.
  const double estimate = std::floor((1.0 - static_cast<double>(threshold)) * static_cast<double>(longer)) + 2;
  auto d = static_cast<std::int64_t>(std::clamp(estimate, 0.0, static_cast<double>(longer)));
  while (d >= 0 && similarity_at(static_cast<std::size_t>(d), longer) < threshold) --d;
  while (d + 1 <= static_cast<std::int64_t>(longer) && similarity_at(static_cast<std::size_t>(d + 1), longer) >= threshold) ++d;
  return d;
}

TextProfile::TextProfile(std::string_view text) {
  for (const char c : text) {
    auto& bucket = buckets[static_cast<unsigned char>(c) & 31];
    // A full counter stays put, as wrapping to 0 could push the bound above the true distance.
    if (bucket != UINT16_MAX) ++bucket;
  }
}

std::size_t distance_lower_bound(const TextProfile& a, const TextProfile& b) {
  std::size_t more = 0, fewer = 0;
  for (std::size_t k = 0; k < a.buckets.size(); ++k) {
    const int difference = int{a.buckets[k]} - int{b.buckets[k]};
    if (difference > 0) more += static_cast<std::size_t>(difference);
    else fewer += static_cast<std::size_t>(-difference);
  }
  // One substitution can mend an excess and a lack together, so the two are not added: "ab"
  // against "cd" gives 2 and 2, and the distance is 2, not 4.
  return std::max(more, fewer);
}

bool distance_within(std::string_view a, std::string_view b, std::size_t limit) {
  if (a.size() < b.size()) std::swap(a, b);
  const std::size_t na = a.size(), nb = b.size();
  if (na - nb > limit) return false;
  if (nb == 0) return na <= limit;
  const std::size_t outside = limit + 1;
  std::vector<std::size_t> previous(nb + 1, outside), current(nb + 1, outside);
  for (std::size_t j = 0; j <= std::min(nb, limit); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= na; ++i) {
    const std::size_t lo = i > limit ? i - limit : 1;
    const std::size_t hi = std::min(nb, i + limit);
    if (lo > hi) return false;
    // Column 0 costs i deletions, and counts only while the band still touches it.
    current[lo - 1] = lo == 1 && i <= limit ? i : outside;
    std::size_t row_min = current[lo - 1];
    for (std::size_t j = lo; j <= hi; ++j) {
      const std::size_t value = std::min({previous[j] + 1, current[j - 1] + 1,
                                          previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), outside});
      current[j] = value;
      row_min = std::min(row_min, value);
    }
    if (hi < nb) current[hi + 1] = outside;
    // Values never fall along a path through the table and each path crosses this row, so the end
    // cannot come back under the limit.
    if (row_min > limit) return false;
    std::swap(previous, current);
  }
  return previous[nb] <= limit;
}

bool similar_at_least(std::string_view a, std::string_view b, float threshold) {
  if (a == b) return 1.0f >= threshold;
  const std::int64_t limit = max_distance_within(std::max(a.size(), b.size()), threshold);
  // The -1 must be caught before the cast, which would turn it into a huge limit.
  return limit >= 0 && distance_within(a, b, static_cast<std::size_t>(limit));
}

}  // namespace wrenfold
