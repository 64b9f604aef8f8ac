// The cue list as CSV text: a standard table of chosen columns, or the target layout that ETC
// Eos consoles import, and the check that keeps a console from reading a broken list.
//
//   std::string text = cues_to_csv_string(cues, categories, visible_ids, options);
//   if (auto problem = etc_eos_export_problem(cues, visible_ids, options)) show(*problem);
//
// Lines end with a line feed alone, the last one included. A field holding a double quote, a
// comma, a line feed or a carriage return is quoted with inner quotes doubled. In the standard
// table, which people open in a spreadsheet, a cell that a spreadsheet would run as a formula
// (starting with = + - @, a tab or a carriage return) gets a leading apostrophe; the ETC layout
// is read by a console and is written as given.
//
// The apostrophe goes beyond a plain CSV writer's rules, and a reader that is no spreadsheet
// sees it: it is kept because a cue's notes and description come from anyone who edited the
// show (a merged file, a collaborator, an OSC write), and a cell such as =HYPERLINK(...) would
// otherwise run in the spreadsheet of whoever opens the export.
//
// The standard table's columns come in the order of `selectedColumns`, as the export dialog
// lists them (a column ticked again goes last), not in the columns' fixed order; an empty list
// writes no column (the dialog then holds the export back).
//
// The *_json forms take the arguments as JSON texts (what the web module and wftool pass) and
// fail with "Failed to parse cues: ", "Failed to parse cue categories: ", "Failed to parse
// visible cue categories: " or "Failed to parse selected columns: " (the options) and the
// reader's error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "common/cues/cue_category.hpp"
#include "common/cues/cue_state.hpp"
#include "common/json/codec_fwd.hpp"
#include "common/uuid/uuid.hpp"
#include "common/views/export_settings.hpp"

namespace wrenfold {

struct CsvExportOptions {
  CsvExportFormat format = CsvExportFormat::standardTable;
  std::string cueListNumber = default_cue_list_number();
  std::vector<CsvColumn> selectedColumns;
  CsvVisbilityOption visibilityOption = CsvVisbilityOption::allCues;
};
WF_JSON_DECLARE(CsvExportOptions)

inline constexpr std::string_view kInvalidCueListNumber = "Cue list number must be an integer from 1 to 9999.";

// With "onlyVisibleCues" only cues whose category is in `visible_category_ids` are written.
std::string cues_to_csv_string(const std::vector<CueState>& cues, const std::vector<CueCategory>& categories,
                               const std::vector<Uuid>& visible_category_ids, const CsvExportOptions& options);

// The first reason the ETC layout cannot be exported (the cue list number, then the exported
// cues in order: an unreadable number, a duplicate, a step back), or nothing.
std::optional<std::string> etc_eos_export_problem(const std::vector<CueState>& cues,
                                                  const std::vector<Uuid>& visible_category_ids,
                                                  const CsvExportOptions& options);

base::Result<std::string, std::string> cues_to_csv_string_json(std::string_view cues, std::string_view categories,
                                                               std::string_view visible_category_ids,
                                                               std::string_view options);
base::Result<std::optional<std::string>, std::string> etc_eos_export_problem_json(std::string_view cues,
                                                                                  std::string_view visible_category_ids,
                                                                                  std::string_view options);

}  // namespace wrenfold
