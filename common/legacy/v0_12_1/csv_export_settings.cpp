/*
 * Reads and writes the V0_12_1 CSV export settings, a chosen format plus one layout for each
 * format. The reader tells three stored shapes apart by which of the three keys are present. With
 * none of them, it gives the whole value to the V0_12_0 reader and lifts the result through
 * from_v0_12_0. The writer puts out all three keys, so its output takes the branch with a format.
 */
#include "common/legacy/v0_12_1/records.hpp"

namespace wrenfold::legacy::v0_12_1 {

CsvExportSettings from_v0_12_0(const v0_12_0::CsvExportSettings& old) {
  CsvExportSettings settings;
  settings.standard_table = {old.selected_columns, old.visibility_option};
  settings.etc_eos = {default_cue_list_number(), old.visibility_option};
  return settings;
}

}  // namespace wrenfold::legacy::v0_12_1

namespace wrenfold::legacy {

ReadResult<v0_12_1::CsvExportSettings> Codec<v0_12_1::CsvExportSettings>::read(const json::value& v) {
  using namespace v0_12_1;
  const json::object* object = v.if_object();
  const json::value* format = object ? object->if_contains("format") : nullptr;
  const json::value* standard = object ? object->if_contains("standardTable") : nullptr;
  const json::value* eos = object ? object->if_contains("etcEos") : nullptr;
  if (format == nullptr && standard == nullptr && eos == nullptr) {
    WF_TRY(auto old, read_value<v0_12_0::CsvExportSettings>(v));
    return from_v0_12_0(old);
  }
  CsvExportSettings settings;
  // With a format given, an absent layout keeps its own defaults and takes nothing from the other.
  if (format != nullptr) {
    WF_TRY(settings.format, read_value<CsvExportFormat>(*format));
    if (standard) {
    WF_TRY(settings.standard_table, read_value<StandardTableCsvExportSettings>(*standard));
  }
    if (eos) {
    WF_TRY(settings.etc_eos, read_value<EtcEosCsvExportSettings>(*eos));
  }
    return settings;
  }
  if (standard) {
    WF_TRY(settings.standard_table, read_value<StandardTableCsvExportSettings>(*standard));
  }
  if (eos) {
    WF_TRY(settings.etc_eos, read_value<EtcEosCsvExportSettings>(*eos));
  }
  // At least one layout was read by now, so at most one of these two lines runs. An etcEos of "7"
  // with onlyVisibleCues gives a standard table of all five columns with onlyVisibleCues.
  if (!eos) settings.etc_eos = {default_cue_list_number(), settings.standard_table.visibility_option};
  if (!standard) settings.standard_table = {v0_12_0::all_csv_columns(), settings.etc_eos.visibility_option};
  // When both layouts are present, the standard table wins.
  settings.format = standard ? CsvExportFormat::standardTable : CsvExportFormat::etcEos;
  return settings;
}

json::value Codec<v0_12_1::CsvExportSettings>::write(const v0_12_1::CsvExportSettings& settings) {
  json::object out;
  out["format"] = write_value(settings.format);
  out["standardTable"] = write_value(settings.standard_table);
  out["etcEos"] = write_value(settings.etc_eos);
  return out;
}

}  // namespace wrenfold::legacy
