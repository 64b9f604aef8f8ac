/*
 * Maps the PDF and CSV export settings to and from JSON, and accepts CSV settings in more than one
 * layout. The traits list the names and fields that the shared codec works from. CSV reading goes
 * through one template that holds the layout rules, while a small functor decides whether a
 * per-format record is read from the parsed value or from its original text. Writing uses the
 * current layout alone, so older settings change layout once they are read and written again.
 */
#include "common/views/export_settings.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<PrintCueOptions> {
  static constexpr std::string_view names[] = {"seperatePageOdd", "pageLabelsOnly", "seperatePageEven", "none",
                                               "landscapePages"};
};
template <>
struct EnumTraits<CsvExportFormat> {
  static constexpr std::string_view names[] = {"standardTable", "etcEos"};
};
template <>
struct EnumTraits<CsvVisbilityOption> {
  static constexpr std::string_view names[] = {"allCues", "onlyVisibleCues"};
};
template <>
struct EnumTraits<CsvColumn> {
  static constexpr std::string_view names[] = {"cueNumber", "category", "notes", "description", "pageNumber"};
};
template <>
struct RecordTraits<PdfExportSettings> {
  static constexpr std::string_view name = "PdfExportSettings";
  static constexpr auto fields = std::make_tuple(
      required("printWithCues", &PdfExportSettings::printWithCues),
      required("includeOnlyVisibleCues", &PdfExportSettings::includeOnlyVisibleCues),
      required("generateTitlePage", &PdfExportSettings::generateTitlePage));
};
template <>
struct RecordTraits<StandardTableCsvExportSettings> {
  static constexpr std::string_view name = "StandardTableCsvExportSettings";
  static constexpr auto fields = std::make_tuple(
      defaulted("selectedColumns", &StandardTableCsvExportSettings::selectedColumns),
      defaulted("visibilityOption", &StandardTableCsvExportSettings::visibilityOption));
};
template <>
struct RecordTraits<EtcEosCsvExportSettings> {
  static constexpr std::string_view name = "EtcEosCsvExportSettings";
  static constexpr auto fields = std::make_tuple(defaulted("cueListNumber", &EtcEosCsvExportSettings::cueListNumber),
                                                 defaulted("visibilityOption", &EtcEosCsvExportSettings::visibilityOption));
};
template <>
struct RecordTraits<LegacyCsvExportSettings> {
  // The same name as the current record below, so both layouts go by one name.
  static constexpr std::string_view name = "CsvExportSettings";
  static constexpr auto fields = std::make_tuple(required("selectedColumns", &LegacyCsvExportSettings::selectedColumns),
                                                 required("visibilityOption", &LegacyCsvExportSettings::visibilityOption));
};
template <>
struct RecordTraits<CsvExportSettings> {
  static constexpr std::string_view name = "CsvExportSettings";
  static constexpr auto fields = std::make_tuple(required("format", &CsvExportSettings::format),
                                                 required("standardTable", &CsvExportSettings::standardTable),
                                                 required("etcEos", &CsvExportSettings::etcEos));
};
}  // namespace wrenfold::json

namespace wrenfold {

// CsvExportSettings is absent from this list because its read and write functions are written by
// hand below.
WF_JSON_ENUM(PrintCueOptions)
WF_JSON_ENUM(CsvExportFormat)
WF_JSON_ENUM(CsvVisbilityOption)
WF_JSON_ENUM(CsvColumn)
WF_JSON_RECORD(PdfExportSettings)
WF_JSON_RECORD(StandardTableCsvExportSettings)
WF_JSON_RECORD(EtcEosCsvExportSettings)
WF_JSON_RECORD(LegacyCsvExportSettings)

std::vector<CsvColumn> all_csv_columns() {
  // A column added to the enum must be added here too, or settings read without a standardTable
  // record would leave it out.
  return {CsvColumn::cueNumber, CsvColumn::category, CsvColumn::notes, CsvColumn::description, CsvColumn::pageNumber};
}

std::string default_cue_list_number() { return "1"; }

// Columns and visibility go to the standard table, and the visibility is copied to the other
// format as well. Columns [notes] with allCues become standardTable {[notes], allCues} and etcEos
// {"1", allCues}. The format keeps the default of the struct.
CsvExportSettings upgrade_csv_export_settings(const LegacyCsvExportSettings& old) {
  CsvExportSettings s;
  s.standardTable = {old.selectedColumns, old.visibilityOption};
  s.etcEos = {default_cue_list_number(), old.visibilityOption};
  return s;
}

namespace {

// The per-format records of a value read as a whole.
struct PartsFromValue {
  template <class T>
  json::JsonStatus operator()(const boost::json::value& part, std::string_view, T& out) const {
    return json::read_as(json::ValueIn(part), out);
  }
};

// The per-format records read from their own text (the last occurrence of each key), where a
// key repeated inside one fails.
struct PartsFromText {
  // Held by reference: a call moves the caller's reader, which has to be put back afterwards.
  json::TextReader& reader;
  json::TextReader::Mark standard;
  json::TextReader::Mark etc;
  template <class T>
  json::JsonStatus operator()(const boost::json::value&, std::string_view key, T& out) const {
    // The two records may stand in either order in the text, so the reader jumps to the mark
    // instead of reading on.
    reader.reset(key == "standardTable" ? standard : etc);
    return json::read_as(json::TextIn(reader), out);
  }
};

// The rules on the whole value: "format" present -> current layout with per-format defaults;
// neither per-format key -> the older layout; else the missing per-format record borrows the
// other's visibility option.
template <class Parts>
json::JsonStatus read_csv_settings(const boost::json::value& v, CsvExportSettings& out, const Parts& read_part) {
  // A value that is no object leaves all the pointers null and so ends up in the read of the older
  // layout.
  const boost::json::object* o = v.if_object();
  const boost::json::value* format = o ? o->if_contains("format") : nullptr;
  const boost::json::value* standard = o ? o->if_contains("standardTable") : nullptr;
  const boost::json::value* etc = o ? o->if_contains("etcEos") : nullptr;
  // Clears what the caller had in `out`, so absent parts get defaults. It happens before anything
  // is read, so a failed read does not keep the old settings.
  out = CsvExportSettings{};
  if (format) {
    // An explicit format is kept whichever records are present, and an absent record stays at its
    // defaults without borrowing from the other.
    WF_TRY_VOID(json::read_as(json::ValueIn(*format), out.format));
    if (standard) WF_TRY_VOID(read_part(*standard, "standardTable", out.standardTable));
    if (etc) WF_TRY_VOID(read_part(*etc, "etcEos", out.etcEos));
    return {};
  }
  // Without any of the three keys the value must be the older flat layout, with columns and
  // visibility at the top level.
  if (!standard && !etc) {
    LegacyCsvExportSettings old;
    WF_TRY_VOID(json::read_as(json::ValueIn(v), old));
    out = upgrade_csv_export_settings(old);
    return {};
  }
  if (standard) WF_TRY_VOID(read_part(*standard, "standardTable", out.standardTable));
  if (etc) {
    WF_TRY_VOID(read_part(*etc, "etcEos", out.etcEos));
  } else {
    // Has to come after the standardTable read, whose visibility it borrows. With only
    // {"standardTable": {"visibilityOption": "onlyVisibleCues"}}, etcEos becomes {"1",
    // onlyVisibleCues}.
    out.etcEos = {default_cue_list_number(), out.standardTable.visibilityOption};
  }
  // The opposite case: etcEos was present and has been read by now, since the branch above
  // returned when both were missing.
  if (!standard) out.standardTable = {all_csv_columns(), out.etcEos.visibilityOption};
  // When both records are given without a format, the standard table wins.
  out.format = standard ? CsvExportFormat::standardTable : CsvExportFormat::etcEos;
  return {};
}

}  // namespace

// Reads the value twice: first whole, to learn which keys it has, then over the same text to mark
// where the per-format records start. The records are finally read from those marks, because the
// parsed value no longer shows a key repeated inside one.
json::JsonStatus read_json(json::TextIn in, CsvExportSettings& out) {
  json::TextReader& reader = in.reader();
  const json::TextReader::Mark start = reader.mark();
  WF_TRY(boost::json::value v, in.read_value());
  const json::TextReader::Mark end = reader.mark();
  const boost::json::object* o = v.if_object();
  // With neither record there is nothing to mark, and the reader already stands behind the value.
  if (o == nullptr || (!o->contains("standardTable") && !o->contains("etcEos"))) {
    return read_csv_settings(v, out, PartsFromValue{});
  }
  // Where each per-format record's text starts (a repeated key: its last value, as in `v`).
  PartsFromText parts{reader, end, end};
  reader.reset(start);
  std::string key;
  // The first callback stores the key for the second, which gets just the value. A later
  // occurrence of a key overwrites the earlier mark.
  WF_TRY_VOID(in.read_map([&key](std::string k) -> json::JsonStatus { key = std::move(k); return {}; },
                          [&](json::TextIn value) -> json::JsonStatus {
                            reader.peek();  // the mark stands at the value's first byte
                            if (key == "standardTable") parts.standard = reader.mark();
                            if (key == "etcEos") parts.etc = reader.mark();
                            // The value still has to be consumed so that the walk reaches the next
                            // key.
                            return value.skip();
                          }));
  json::JsonStatus read = read_csv_settings(v, out, parts);
  // Reading the records left the reader somewhere inside the value. The status is held back until
  // the reader stands behind the value again, so the caller can go on from there.
  reader.reset(end);
  return read;
}
// A parsed value has one entry per key, so there are no repeated keys to look for and no marks to
// set.
json::JsonStatus read_json(json::ValueIn in, CsvExportSettings& out) {
  return read_csv_settings(in.value(), out, PartsFromValue{});
}
void write_json(json::JsonWriter& w, const CsvExportSettings& v) { json::write_record_fields(w, v); }
boost::json::value to_json_value(const CsvExportSettings& v) { return json::record_fields_value(v); }

}  // namespace wrenfold
