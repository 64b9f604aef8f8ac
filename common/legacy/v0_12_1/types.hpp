// Schema V0_12_1: CSV exports in two layouts (a standard table or the ETC Eos form), and the
// show-wide position a cue jumps to in performance mode.
#pragma once

#include "common/legacy/v0_12_0/types.hpp"

namespace wrenfold::legacy::v0_12_1 {

using v0_12_0::CsvColumn;
using v0_12_0::CsvVisbilityOption;

enum class CsvExportFormat { standardTable, etcEos };

inline std::string default_cue_list_number() { return "1"; }

struct StandardTableCsvExportSettings {
  std::vector<CsvColumn> selected_columns = v0_12_0::all_csv_columns();
  CsvVisbilityOption visibility_option = CsvVisbilityOption::allCues;
  bool operator==(const StandardTableCsvExportSettings&) const = default;
};

struct EtcEosCsvExportSettings {
  std::string cue_list_number = default_cue_list_number();
  CsvVisbilityOption visibility_option = CsvVisbilityOption::allCues;
  bool operator==(const EtcEosCsvExportSettings&) const = default;
};

struct CsvExportSettings {
  CsvExportFormat format = CsvExportFormat::standardTable;
  StandardTableCsvExportSettings standard_table;
  EtcEosCsvExportSettings etc_eos;
  bool operator==(const CsvExportSettings&) const = default;
};

// The older single-layout form as a standard table, with the ETC Eos layout at its defaults.
CsvExportSettings from_v0_12_0(const v0_12_0::CsvExportSettings& old);

struct ShowFileSettings {
  double cue_scale{};
  double cue_destination_scale{};
  bool independant_numbers_for_cue_categories{};
  v0_9_4::PerformanceCueFollowMode performance_cue_follow_mode{};
  double performance_cue_jump_position = 0.0;
  std::vector<v0_10_2::NetworkDestination> network_destinations;
  std::vector<v0_10_2::TimerDefinition> timers;
  bool operator==(const ShowFileSettings&) const = default;
};

using UserSettings = v0_12_0::UserSettingsOf<CsvExportSettings>;
using ShowFile = v0_10_2::ShowFileOf<v0_12_0::CueState, UserSettings, ShowFileSettings>;

// A V0_12_0 user with its CSV export settings in the two-layout form.
UserSettings user_from_v0_12_0(v0_12_0::UserSettings user);
// One "__default__" user as V0_12_0's, with the default two-layout CSV export settings.
std::map<std::string, UserSettings> default_user_settings_by_username();

}  // namespace wrenfold::legacy::v0_12_1
