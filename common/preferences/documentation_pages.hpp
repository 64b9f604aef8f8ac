// The pages of the user manual, known by name only (settings key "documentation_last_page", the
// documentation window's address fragment, the "OpenDocumentation" payload), and the stored
// geometry of the documentation window (settings key "documentation_window_geometry").
//
//   documentation_page_name(DocumentationWindowPages::PdfExport)    "PdfExport"
//   documentation_page_from_name("pdfexport")   // "unknown variant `pdfexport`, expected one of `Overview`, …"
//   deserialize_documentation_window_geometry_from_value(v)   // {"x":-1200,"y":40,"width":800,"height":600}
//
// The manual (ui/features/documentation) has exactly these thirty-five pages; collaboration is
// told on its File Management page, so "Collaboration" is no page name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/json/fwd.hpp>

#include "base/result.hpp"
#include "common/json/codec_fwd.hpp"

namespace wrenfold {

// Numbered in this order, which is also the order of the names in error texts; the manual's
// page list must hold the same names.
enum class DocumentationWindowPages : std::uint8_t {
  Overview, FileManagement, Cues, CueCategories, GoToCue, Find, Annotation, TableView, AboutFile, EditMode,
  PerformanceMode, PerformanceModeControls, Warnings, ImportingNewPdf, PerformanceViewCustomization, Widgets,
  PdfExport, CsvExport, MergingShows, CueExtensions, CueFlags, ShowTimer, OscApi, Osc, OscControl, OscReferences,
  OscResources, OscResourceCues, OscResourceCueCategories, OscResourceTimers, OscResourceNetworkDestinations,
  OscResourceWarnings, Clock, CopyPaste, RenumberCues,
};

// In logical pixels.
struct DocumentationWindowGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const DocumentationWindowGeometry&, const DocumentationWindowGeometry&) = default;
};

WF_JSON_DECLARE(DocumentationWindowPages)
WF_JSON_DECLARE(DocumentationWindowGeometry)

std::string_view documentation_page_name(DocumentationWindowPages page);
// The exact name only; anything else fails with the unknown-variant text listing every name.
base::Result<DocumentationWindowPages, std::string> documentation_page_from_name(std::string_view name);

base::Result<DocumentationWindowGeometry, std::string> deserialize_documentation_window_geometry_from_value(
    const boost::json::value& value);

}  // namespace wrenfold
