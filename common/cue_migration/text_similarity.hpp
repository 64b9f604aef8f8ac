// How alike two texts are, for the line and word aligners: 1 - (byte edit distance) / (byte
// length of the longer), in 32-bit arithmetic; 1 for equal texts.
//
//   normalized_line_similarity("kitten", "sitting")   1 - 3/7
//   word_similarity("House", "horse")                 0.8f (normalised first)
//   similar_at_least(a, b, 0.9f)   the same verdict as normalized_line_similarity(a, b) >= 0.9f,
//                                  from a distance computed only as far as the threshold allows
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wrenfold {

// White-space runs become one space, the ends are trimmed, letters are lowered (Unicode).
std::string normalize_text(std::string_view text);

// The plain two-row Levenshtein distance over bytes.
std::size_t edit_distance(std::string_view a, std::string_view b);

float normalized_line_similarity(std::string_view a, std::string_view b);
float word_similarity(std::string_view a, std::string_view b);

// The largest distance D with 1 - D / longer >= threshold in f32 (similarity falls as D grows),
// or -1 when even 0 falls short.
std::int64_t max_distance_within(std::size_t longer, float threshold);

// Byte counts folded into 32 buckets: the edit distance is at least the count of bytes one text
// has in excess of the other, and folding only lowers that count, so it stays a lower bound.
struct TextProfile {
  explicit TextProfile(std::string_view text);
  std::array<std::uint16_t, 32> buckets{};
};
std::size_t distance_lower_bound(const TextProfile& a, const TextProfile& b);

// Whether the distance is at most `limit`, by Ukkonen's band of width `limit` with an exit as
// soon as a whole row exceeds it.
bool distance_within(std::string_view a, std::string_view b, std::size_t limit);

// normalized_line_similarity(a, b) >= threshold, computed through the bound.
bool similar_at_least(std::string_view a, std::string_view b, float threshold);

}  // namespace wrenfold
