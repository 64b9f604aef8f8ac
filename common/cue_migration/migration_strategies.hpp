// The strategies a cue migration runs with: one that pairs the text lines of the old and the new
// script, and one that pairs the words of two paired lines.
//
//   MigrationStrategies s = default_migration_strategies();   // fuzzy lines, word threshold 0.8f
//   LinePairing pairs = s.line_strategy->align(old_keys, new_keys, nullptr, nullptr);
//   s.word_strategy.words_match("house", "horse");             // true: 1 - 1/5 >= 0.8f
//
// Line keys and words are compared as given: normalising them is the caller's part.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace wrenfold {

// Told the fraction of the alignment done, from 0 to 1.
using AlignmentProgress = std::function<void(float)>;
// Index of an old line -> index of the new line paired with it.
using LinePairing = std::map<std::size_t, std::size_t>;

class LineAlignmentStrategy {
 public:
  virtual ~LineAlignmentStrategy() = default;
  // A cancelled alignment stops early and returns the pairs found so far (possibly none).
  virtual LinePairing align(std::span<const std::string> old_lines, std::span<const std::string> new_lines,
                            const AlignmentProgress* progress, const std::atomic<bool>* cancel) const = 0;
};

// Pairs the keys in order, as a longest common subsequence. Two keys match when they are equal
// or, with fuzzy_match, when their normalized_line_similarity is at least 0.9.
class SequenceLineAlignmentStrategy final : public LineAlignmentStrategy {
 public:
  explicit SequenceLineAlignmentStrategy(bool fuzzy) : fuzzy_match(fuzzy) {}
  LinePairing align(std::span<const std::string> old_lines, std::span<const std::string> new_lines,
                    const AlignmentProgress* progress, const std::atomic<bool>* cancel) const override;
  bool keys_match(std::string_view a, std::string_view b) const;

  bool fuzzy_match;
};

struct WordAlignmentStrategy {
  float threshold = 0.8f;
  // Equal words always match; others when word_similarity >= threshold.
  bool words_match(std::string_view a, std::string_view b) const;
};

struct MigrationStrategies {
  std::unique_ptr<LineAlignmentStrategy> line_strategy;
  WordAlignmentStrategy word_strategy;
};

// A new, independent record: a SequenceLineAlignmentStrategy with fuzzy_match true and a word
// threshold of 0.8f. Every migration runs with these.
MigrationStrategies default_migration_strategies();

// 1 for two empty keys, else 1 - edit distance / byte length of the longer key.
float normalized_line_similarity(std::string_view a, std::string_view b);
// The same measure for two words, in 32-bit arithmetic.
float word_similarity(std::string_view a, std::string_view b);

}  // namespace wrenfold
