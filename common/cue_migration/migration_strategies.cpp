/*
 * Reduces every line or word to normalized text and hands the results to align_sequences, which
 * pairs them in order. On the line path a LineMatcher sets a whole row of match bits at a time,
 * while the read-back asks keys_match about single pairs. Both must give the same answer for a
 * pair, or the read-back would follow a table built from other matches. The word path tests each
 * pair directly.
 */
#include "common/cue_migration/migration_strategies.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/cue_migration/sequence_alignment.hpp"
#include "common/cue_migration/text_similarity.hpp"

namespace wrenfold {

namespace {

AlignmentMap to_map(const AlignmentPairs& pairs) { return AlignmentMap(pairs.begin(), pairs.end()); }

// Uses the bit layout align_sequences reads: index 70 is bit 6 of word 1.
void set_bit(std::vector<std::uint64_t>& bits, std::size_t j) { bits[j / 64] |= std::uint64_t{1} << (j % 64); }

// The new keys grouped so that a row finds its matches without testing every pair: equal keys
// by text, fuzzy candidates by length (only lengths within the distance bound can match), then
// the byte-profile bound, then the banded distance.
class LineMatcher {
 public:
  // Both key vectors are held by reference, and the keys of by_text_ are views into new_keys, so
  // the vectors must outlive the matcher and stay unchanged.
  LineMatcher(const std::vector<std::string>& old_keys, const std::vector<std::string>& new_keys, bool fuzzy)
      : old_keys_(old_keys), new_keys_(new_keys), fuzzy_(fuzzy) {
    for (std::size_t j = 0; j < new_keys.size(); ++j) {
      by_text_[new_keys[j]].push_back(j);
      if (fuzzy) by_length_[new_keys[j].size()].push_back(j);
    }
    if (fuzzy) {
      new_profiles_.reserve(new_keys.size());
      for (const auto& key : new_keys) new_profiles_.emplace_back(key);
    }
  }

  // Only sets bits, so the caller must pass a cleared row with room for a bit per new key.
  void fill_row(std::size_t i, std::vector<std::uint64_t>& bits) {
    const std::string& key = old_keys_[i];
    if (const auto equal = by_text_.find(key); equal != by_text_.end())
      for (const std::size_t j : equal->second) set_bit(bits, j);
    if (!fuzzy_) return;
    const TextProfile profile(key);
    for (const auto& [length, indices] : by_length_) {
      const std::int64_t limit = limit_for(std::max(length, key.size()));
      const std::size_t gap = length > key.size() ? length - key.size() : key.size() - length;
      // The sign test comes first because a negative limit cast to size_t would become huge and
      // let the group through. With a limit of 2, a 25-byte key skips the whole group of length
      // 22, as at least 3 edits separate them.
      if (limit < 0 || gap > static_cast<std::size_t>(limit)) continue;
      for (const std::size_t j : indices) {
        // Equal keys already have their bit, and a lower bound above the limit rules a pair out
        // without the costlier distance.
        if (new_keys_[j] == key || distance_lower_bound(profile, new_profiles_[j]) > static_cast<std::size_t>(limit))
          continue;
        if (distance_within(key, new_keys_[j], static_cast<std::size_t>(limit))) set_bit(bits, j);
      }
    }
  }

 private:
  std::int64_t limit_for(std::size_t longer) {
    // The table grows to the longest length asked for; new slots start unknown and are computed
    // once.
    if (longer >= limits_.size()) limits_.resize(longer + 1, kUnknown);
    if (limits_[longer] == kUnknown) limits_[longer] = max_distance_within(longer, kLineSimilarityThreshold);
    return limits_[longer];
  }

  static constexpr std::int64_t kUnknown = INT64_MIN;
  const std::vector<std::string>& old_keys_;
  const std::vector<std::string>& new_keys_;
  bool fuzzy_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> by_text_;
  std::map<std::size_t, std::vector<std::size_t>> by_length_;
  std::vector<TextProfile> new_profiles_;
  std::vector<std::int64_t> limits_;
};

struct LineRowHooks {
  const AlignmentProgress* progress;
  const std::atomic<bool>* cancel;
  std::size_t total;
  bool before_row() const { return !(cancel && cancel->load(std::memory_order_relaxed)); }
  void after_row(std::size_t done) const {
    if (progress && *progress) (*progress)(done, total);
  }
};

std::vector<std::string> line_keys(std::span<const ExtractedLine* const> lines) {
  std::vector<std::string> keys;
  keys.reserve(lines.size());
  for (const ExtractedLine* line : lines) keys.push_back(SequenceLineAlignmentStrategy::line_key(*line));
  return keys;
}

}  // namespace

std::string SequenceLineAlignmentStrategy::line_key(const ExtractedLine& line) { return normalize_text(line_text(line)); }

bool SequenceLineAlignmentStrategy::keys_match(std::string_view a, std::string_view b) const {
  return a == b || (fuzzy_matching && similar_at_least(a, b, kLineSimilarityThreshold));
}

base::Result<AlignmentMap, std::string> SequenceLineAlignmentStrategy::align(
    std::span<const ExtractedLine* const> old_lines, std::span<const ExtractedLine* const> new_lines,
    const AlignmentProgress* progress, const std::atomic<bool>* cancel) const {
  const std::size_t m = old_lines.size(), n = new_lines.size();
  if (m == 0 || n == 0) return AlignmentMap{};
  // Refuses before keys and profiles are built; the cast keeps the product in 64 bits even where
  // size_t is narrower.
  if (static_cast<std::uint64_t>(m) * n > kMaxAlignmentCells) return base::Err(alignment_too_large_error(m, n));
  const auto old_keys = line_keys(old_lines);
  const auto new_keys = line_keys(new_lines);
  LineMatcher matcher(old_keys, new_keys, fuzzy_matching);
  // fill_row builds the table, so the pair test runs only in the read-back. Rows go from the last
  // old line to the first, yet progress counts up to (m, m).
  auto pairs = align_sequences(
      m, n, [&](std::size_t i, std::size_t j) { return keys_match(old_keys[i], new_keys[j]); },
      LineRowHooks{progress, cancel, m},
      [&](std::size_t i, std::vector<std::uint64_t>& bits) { matcher.fill_row(i, bits); });
  if (!pairs) return base::Err(std::move(pairs).error());
  return to_map(*pairs);
}

// align repeats this test on words it has normalized once, so a change to the rule has to be made
// in both.
bool WordAlignmentStrategy::words_match(std::string_view a, std::string_view b) const {
  const std::string na = normalize_text(a), nb = normalize_text(b);
  return na == nb || similar_at_least(na, nb, threshold);
}

std::optional<AlignmentMap> WordAlignmentStrategy::align(const ExtractedLine& old_line,
                                                         const ExtractedLine& new_line) const {
  if (old_line.words.empty() || new_line.words.empty()) return std::nullopt;
  std::vector<std::string> old_words, new_words;
  for (const auto& word : old_line.words) old_words.push_back(normalize_text(word.text));
  for (const auto& word : new_line.words) new_words.push_back(normalize_text(word.text));
  auto pairs = align_sequences(old_words.size(), new_words.size(), [&](std::size_t i, std::size_t j) {
    return old_words[i] == new_words[j] || similar_at_least(old_words[i], new_words[j], threshold);
  });
  if (!pairs) return AlignmentMap{};  // two lines never come near the size limit
  return to_map(*pairs);
}

MigrationStrategies default_migration_strategies() {
  return MigrationStrategies{std::make_unique<SequenceLineAlignmentStrategy>(true), WordAlignmentStrategy{0.8f}};
}

}  // namespace wrenfold
