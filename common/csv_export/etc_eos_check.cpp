// Eos reads a cue number as a whole part and at most three decimals, from 0.001 to 9999; cue
// lists run from 1 to 9999. Numbers are compared in thousandths, so "1" and "1.500" and "1.5"
// compare as the console sees them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/csv_export/cues_csv.hpp"
#include "common/csv_export/exported_cues.hpp"

namespace wrenfold {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_cue_list_number(std::string_view text) {
  if (text.empty() || text.size() > 4 || text.front() == '0') return false;
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// The cue number in thousandths, or nothing when Eos would not take it.
std::optional<std::int64_t> cue_number_thousandths(std::string_view text) {
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || (point != std::string_view::npos && (fraction.empty() || fraction.size() > 3))) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : whole) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 9999) return std::nullopt;  // stops long inputs before they overflow
  }
  value *= 1000;
  std::int64_t scale = 100;
  for (char c : fraction) {
    if (!is_digit(c)) return std::nullopt;
    value += (c - '0') * scale;
    scale /= 10;
  }
  if (value < 1 || value > 9999000) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> etc_eos_export_problem(const std::vector<CueState>& cues,
                                                  const std::vector<Uuid>& visible_category_ids,
                                                  const CsvExportOptions& options) {
  if (!is_cue_list_number(options.cueListNumber)) return std::string(kInvalidCueListNumber);
  const CueState* previous = nullptr;
  std::int64_t previous_value = 0;
  for (const CueState* cue : exported_cues(cues, visible_category_ids, options.visibilityOption)) {
    const auto value = cue_number_thousandths(cue->cueNumber);
    if (!value) return "Cue number \"" + cue->cueNumber + "\" is not a valid ETC Eos cue number.";
    if (previous && *value == previous_value) {
      return "Duplicate cue number \"" + cue->cueNumber + "\" found after cue \"" + previous->cueNumber + "\".";
    }
    if (previous && *value < previous_value) {
      return "Cue numbers must be in ascending order. Cue \"" + cue->cueNumber + "\" must come after cue \"" +
             previous->cueNumber + "\".";
    }
    previous = cue;
    previous_value = *value;
  }
  return std::nullopt;
}

}  // namespace wrenfold
