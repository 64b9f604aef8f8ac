// Schema V0_12_1: CSV exports in two layouts (a standard table or the ETC Eos form).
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

}  // namespace wrenfold::legacy::v0_12_1
