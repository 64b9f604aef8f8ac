// The strategies a cue migration runs with: one that pairs the text lines of the old and the new
// script, and one that pairs the words of two paired lines.
//
//   MigrationStrategies s = default_migration_strategies();   // fuzzy lines, word threshold 0.8f
//   auto line_map = s.line_strategy->align(old_lines, new_lines, nullptr, nullptr);
//   s.word_strategy.words_match("House", "horse");             // true: 1 - 1/5 >= 0.8f
//   s.word_strategy.align(old_line, new_line);                  // nullopt when a line has no words
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "common/cue_migration/document_model.hpp"

namespace wrenfold {

// The line similarity two fuzzy-matched keys need: 0.9 in 32-bit (bits 0x3F666666).
inline constexpr float kLineSimilarityThreshold = 0.9f;

// Told (done, total) after each old line.
using AlignmentProgress = std::function<void(std::size_t, std::size_t)>;
// Index of an old element -> index of the new element paired with it.
using AlignmentMap = std::map<std::size_t, std::size_t>;

class LineAlignmentStrategy {
 public:
  virtual ~LineAlignmentStrategy() = default;
  // A cancelled alignment returns an empty map. Scripts too long for the bounded table are
  // refused with an error text.
  virtual base::Result<AlignmentMap, std::string> align(std::span<const ExtractedLine* const> old_lines,
                                                        std::span<const ExtractedLine* const> new_lines,
                                                        const AlignmentProgress* progress,
                                                        const std::atomic<bool>* cancel) const = 0;
};

// Pairs the lines in order, as a longest common subsequence of their keys. Two keys match when
// they are equal or, with fuzzy_matching, when their normalized_line_similarity is >= 0.9f.
class SequenceLineAlignmentStrategy final : public LineAlignmentStrategy {
 public:
  explicit SequenceLineAlignmentStrategy(bool fuzzy) : fuzzy_matching(fuzzy) {}
  base::Result<AlignmentMap, std::string> align(std::span<const ExtractedLine* const> old_lines,
                                                std::span<const ExtractedLine* const> new_lines,
                                                const AlignmentProgress* progress,
                                                const std::atomic<bool>* cancel) const override;
  static std::string line_key(const ExtractedLine& line);
  bool keys_match(std::string_view a, std::string_view b) const;

  bool fuzzy_matching;
};

struct WordAlignmentStrategy {
  float threshold = 0.8f;
  // Equal after normalising, or word_similarity >= threshold.
  bool words_match(std::string_view a, std::string_view b) const;
  // Nothing when either line has no words; else the word map, possibly empty.
  std::optional<AlignmentMap> align(const ExtractedLine& old_line, const ExtractedLine& new_line) const;
};

struct MigrationStrategies {
  std::unique_ptr<LineAlignmentStrategy> line_strategy;
  WordAlignmentStrategy word_strategy;
};

// A new, independent record: a SequenceLineAlignmentStrategy with fuzzy_matching true and a
// word threshold of 0.8f. Every migration runs with these.
MigrationStrategies default_migration_strategies();

}  // namespace wrenfold
