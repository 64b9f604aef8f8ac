// Schema V0_12_0: one cue destination (a page mark with an optional highlight point, or another
// cue) in place of the two page points, ignored warning kinds per cue, and the export settings.
#pragma once

#include "common/legacy/v0_11_0/types.hpp"

namespace wrenfold::legacy::v0_12_0 {

using v0_10_2::CueExtensionData;
using v0_7_1::PagePoint;

enum class WarningType {
  duplicateCueNumber,
  unassignedOscDestination,
  cueNumberOutOfOrder,
  incompatibleLinkedCueExtensions,
  obscuredCue,
};

struct PagePositionDestination {
  PagePoint page_position;
  std::optional<PagePoint> highlight_position;
  bool operator==(const PagePositionDestination&) const = default;
};
struct CueIdDestination {
  std::uint32_t cue_id{};
  bool operator==(const CueIdDestination&) const = default;
};
// Told apart by their keys alone; written as the alternative's object.
struct CueDestination {
  std::variant<PagePositionDestination, CueIdDestination> value;
  bool operator==(const CueDestination&) const = default;
};

struct CueState {
  std::uint32_t id{};
  std::string cue_number;
  std::uint32_t cue_category{};
  std::optional<std::string> cue_notes;
  std::optional<CueDestination> cue_destination;
  PagePoint cue_position;
  std::string cue_description;
  std::map<std::string, std::vector<CueExtensionData>> cue_extensions;
  std::vector<WarningType> ignored_warning_types;
  bool operator==(const CueState&) const = default;
};

enum class PrintCueOptions { seperatePageOdd, pageLabelsOnly, seperatePageEven, none };

template <class Print>
struct PdfExportSettingsOf {
  Print print_with_cues{};
  bool include_only_visible_cues = true;
  bool generate_title_page = true;
  bool operator==(const PdfExportSettingsOf&) const = default;
};
using PdfExportSettings = PdfExportSettingsOf<PrintCueOptions>;

enum class CsvColumn { cueNumber, category, notes, description, pageNumber };
enum class CsvVisbilityOption { allCues, onlyVisibleCues };

std::vector<CsvColumn> all_csv_columns();

struct CsvExportSettings {
  std::vector<CsvColumn> selected_columns = all_csv_columns();
  CsvVisbilityOption visibility_option = CsvVisbilityOption::allCues;
  bool operator==(const CsvExportSettings&) const = default;
};

}  // namespace wrenfold::legacy::v0_12_0
