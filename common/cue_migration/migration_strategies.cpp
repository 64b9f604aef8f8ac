#include "common/cue_migration/migration_strategies.hpp"

#include <algorithm>
#include <vector>

namespace wrenfold {

namespace {

constexpr float kLineSimilarity = 0.9f;

// Byte-wise Levenshtein distance with two rows.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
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

float similarity(std::string_view a, std::string_view b) {
  const std::size_t longer = std::max(a.size(), b.size());
  if (longer == 0) return 1.0f;
  return 1.0f - static_cast<float>(edit_distance(a, b)) / static_cast<float>(longer);
}

// Hirschberg's longest common subsequence: linear memory, so long scripts cost no quadratic
// table. `Match` decides whether two keys may pair.
class SequenceAligner {
 public:
  SequenceAligner(const SequenceLineAlignmentStrategy& strategy, std::span<const std::string> a,
                  std::span<const std::string> b, const AlignmentProgress* progress, const std::atomic<bool>* cancel)
      : strategy_(strategy), a_(a), b_(b), progress_(progress), cancel_(cancel) {}

  LinePairing run() {
    solve(0, a_.size(), 0, b_.size());
    return std::move(pairs_);
  }

 private:
  bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

  // LCS lengths of a[a0, a1) against every prefix (forward) or suffix (backward) of b[b0, b1).
  std::vector<std::size_t> lengths(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1, bool forward) {
    const std::size_t m = b1 - b0;
    std::vector<std::size_t> previous(m + 1, 0), current(m + 1, 0);
    for (std::size_t step = 0; step < a1 - a0; ++step) {
      if (cancelled()) break;
      const std::string& key = forward ? a_[a0 + step] : a_[a1 - 1 - step];
      for (std::size_t j = 1; j <= m; ++j) {
        const std::string& other = forward ? b_[b0 + j - 1] : b_[b1 - j];
        current[j] = strategy_.keys_match(key, other) ? previous[j - 1] + 1 : std::max(previous[j], current[j - 1]);
      }
      std::swap(previous, current);
    }
    return previous;
  }

  void solve(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    if (a0 >= a1 || b0 >= b1 || cancelled()) return;
    if (a1 - a0 == 1) {
      for (std::size_t j = b0; j < b1; ++j) {
        if (strategy_.keys_match(a_[a0], b_[j])) {
          pairs_.emplace(a0, j);
          break;
        }
      }
      report(a1);
      return;
    }
    const std::size_t middle = a0 + (a1 - a0) / 2;
    const auto left = lengths(a0, middle, b0, b1, true);
    const auto right = lengths(middle, a1, b0, b1, false);
    const std::size_t m = b1 - b0;
    std::size_t split = 0, best = 0;
    for (std::size_t j = 0; j <= m; ++j) {
      const std::size_t total = left[j] + right[m - j];
      if (total > best) best = total, split = j;
    }
    solve(a0, middle, b0, b0 + split);
    solve(middle, a1, b0 + split, b1);
  }

  void report(std::size_t done) {
    if (progress_ && *progress_ && !a_.empty()) (*progress_)(static_cast<float>(done) / static_cast<float>(a_.size()));
  }

  const SequenceLineAlignmentStrategy& strategy_;
  std::span<const std::string> a_, b_;
  const AlignmentProgress* progress_;
  const std::atomic<bool>* cancel_;
  LinePairing pairs_;
};

}  // namespace

float normalized_line_similarity(std::string_view a, std::string_view b) { return similarity(a, b); }
float word_similarity(std::string_view a, std::string_view b) { return similarity(a, b); }

bool SequenceLineAlignmentStrategy::keys_match(std::string_view a, std::string_view b) const {
  if (a == b) return true;
  if (!fuzzy_match) return false;
  // Keys whose lengths differ by more than a tenth of the longer cannot reach the similarity.
  const std::size_t longer = std::max(a.size(), b.size());
  const std::size_t difference = longer - std::min(a.size(), b.size());
  if (static_cast<float>(difference) > (1.0f - kLineSimilarity) * static_cast<float>(longer) + 1.0f) return false;
  return normalized_line_similarity(a, b) >= kLineSimilarity;
}

LinePairing SequenceLineAlignmentStrategy::align(std::span<const std::string> old_lines,
                                                 std::span<const std::string> new_lines,
                                                 const AlignmentProgress* progress,
                                                 const std::atomic<bool>* cancel) const {
  return SequenceAligner(*this, old_lines, new_lines, progress, cancel).run();
}

bool WordAlignmentStrategy::words_match(std::string_view a, std::string_view b) const {
  return a == b || word_similarity(a, b) >= threshold;
}

MigrationStrategies default_migration_strategies() {
  return MigrationStrategies{std::make_unique<SequenceLineAlignmentStrategy>(true), WordAlignmentStrategy{0.8f}};
}

}  // namespace wrenfold
