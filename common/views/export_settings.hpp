// The options of a user's last PDF and CSV exports.
//
// CsvExportSettings is read leniently: the current layout {format, standardTable, etcEos}
// (either per-format record may be missing), or the older {selectedColumns, visibilityOption},
// which converts to the current one (see read_json in the .cpp).
//
// From JSON text, the CsvExportSettings value is first taken as a whole, so a key repeated at
// its top level keeps its later value; the "standardTable" and "etcEos" records inside are read
// from their own text, where a repeated key fails with "duplicate field" as in every record read
// from text. (Reading the whole value first would let a repeated key inside them pass too; of
// the two readings of the CSV settings' rules this one keeps the per-format records to the rule
// of every other record.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/json/codec_fwd.hpp"

namespace wrenfold {

enum class PrintCueOptions : std::uint8_t { seperatePageOdd, pageLabelsOnly, seperatePageEven, none, landscapePages };
enum class CsvExportFormat : std::uint8_t { standardTable, etcEos };
enum class CsvVisbilityOption : std::uint8_t { allCues, onlyVisibleCues };
enum class CsvColumn : std::uint8_t { cueNumber, category, notes, description, pageNumber };

struct PdfExportSettings {
  PrintCueOptions printWithCues = PrintCueOptions::landscapePages;
  bool includeOnlyVisibleCues = true;
  bool generateTitlePage = true;
  friend bool operator==(const PdfExportSettings&, const PdfExportSettings&) = default;
};

std::vector<CsvColumn> all_csv_columns();
std::string default_cue_list_number();  // "1"

struct StandardTableCsvExportSettings {
  std::vector<CsvColumn> selectedColumns = all_csv_columns();
  CsvVisbilityOption visibilityOption = CsvVisbilityOption::allCues;
  friend bool operator==(const StandardTableCsvExportSettings&, const StandardTableCsvExportSettings&) = default;
};

struct EtcEosCsvExportSettings {
  std::string cueListNumber = default_cue_list_number();
  CsvVisbilityOption visibilityOption = CsvVisbilityOption::allCues;
  friend bool operator==(const EtcEosCsvExportSettings&, const EtcEosCsvExportSettings&) = default;
};

struct CsvExportSettings {
  CsvExportFormat format = CsvExportFormat::standardTable;
  StandardTableCsvExportSettings standardTable;
  EtcEosCsvExportSettings etcEos;
  friend bool operator==(const CsvExportSettings&, const CsvExportSettings&) = default;
};

// The older two-field layout (only read; written as the current layout).
struct LegacyCsvExportSettings {
  std::vector<CsvColumn> selectedColumns;
  CsvVisbilityOption visibilityOption = CsvVisbilityOption::allCues;
};
CsvExportSettings upgrade_csv_export_settings(const LegacyCsvExportSettings& old);

WF_JSON_DECLARE(PrintCueOptions)
WF_JSON_DECLARE(CsvExportFormat)
WF_JSON_DECLARE(CsvVisbilityOption)
WF_JSON_DECLARE(CsvColumn)
WF_JSON_DECLARE(PdfExportSettings)
WF_JSON_DECLARE(StandardTableCsvExportSettings)
WF_JSON_DECLARE(EtcEosCsvExportSettings)
WF_JSON_DECLARE(LegacyCsvExportSettings)
WF_JSON_DECLARE(CsvExportSettings)

}  // namespace wrenfold
