/*
 * Ties the C++ fields of the two command results to their JSON keys and generates their readers
 * and writers from those tables.
 */
#include "common/events/command_results.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
// The tables are specialised before the macros below use them, since a template must be
// specialised before its first use.
template <>
struct RecordTraits<PdfTextScanResult> {
  static constexpr std::string_view name = "PdfTextScanResult";
  static constexpr auto fields = std::make_tuple(
      required("pageCount", &PdfTextScanResult::pageCount), required("pagesWithText", &PdfTextScanResult::pagesWithText),
      required("totalWords", &PdfTextScanResult::totalWords), required("isScanned", &PdfTextScanResult::isScanned));
};
template <>
struct RecordTraits<MigrationReport> {
  static constexpr std::string_view name = "MigrationReport";
  // Keys are written in this order, and reading fails if one is absent.
  static constexpr auto fields = std::make_tuple(
      required("cues", &MigrationReport::cues), required("totalCues", &MigrationReport::totalCues),
      required("successfullyMapped", &MigrationReport::successfullyMapped),
      required("nulledCueNumbers", &MigrationReport::nulledCueNumbers));
};
}  // namespace wrenfold::json

namespace wrenfold {
WF_JSON_RECORD(PdfTextScanResult)
WF_JSON_RECORD(MigrationReport)
}  // namespace wrenfold
