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

// The per-user settings of V0_12_0 (`Csv` its CSV export settings) and V0_12_1: V0_11_0's with
// the two export settings.
template <class Csv>
struct UserSettingsOf : v0_11_0::UserSettings {
  PdfExportSettings pdf_export_settings;
  Csv csv_export_settings;
  bool operator==(const UserSettingsOf&) const = default;
};
using UserSettings = UserSettingsOf<CsvExportSettings>;

using ShowFile = v0_10_2::ShowFileOf<CueState, UserSettings, v0_10_2::ShowFileSettings>;

// A V0_11_0 user with the default export settings.
template <class Csv>
UserSettingsOf<Csv> user_from_v0_11_0(v0_11_0::UserSettings user) {
  UserSettingsOf<Csv> out;
  static_cast<v0_11_0::UserSettings&>(out) = std::move(user);
  return out;
}

// One "__default__" user seeing the four built-in categories, with the default widgets in both
// layouts and the default export settings.
std::map<std::string, UserSettings> default_user_settings_by_username();

}  // namespace wrenfold::legacy::v0_12_0
