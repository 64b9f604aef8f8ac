// Command results that reach the web interface as compact JSON text, like the event payloads.
//
//   json::write_json_text(std::optional<PdfTextScanResult>{})   // null: no result
//   json::write_json_text(report)   // {"cues":[OutputCue…],"totalCues":3,"successfullyMapped":2,"nulledCueNumbers":["4"]}
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/json/codec_fwd.hpp"
#include "common/show/show_conversions.hpp"

namespace wrenfold {

// The text scan of a PDF.
struct PdfTextScanResult {
  std::uint64_t pageCount = 0;
  std::uint64_t pagesWithText = 0;
  std::uint64_t totalWords = 0;
  bool isScanned = false;  // taken for a scanned script
  friend bool operator==(const PdfTextScanResult&, const PdfTextScanResult&) = default;
};

// The result of a cue migration.
struct MigrationReport {
  std::vector<OutputCue> cues;
  std::uint64_t totalCues = 0;
  std::uint64_t successfullyMapped = 0;  // cues mapped onto the new PDF
  std::vector<std::string> nulledCueNumbers;
  friend bool operator==(const MigrationReport&, const MigrationReport&) = default;
};

WF_JSON_DECLARE(PdfTextScanResult)
WF_JSON_DECLARE(MigrationReport)

}  // namespace wrenfold
