// The manual's page names as the settings store them. A page is read from its name or from the
// one-key object {"Name": null}, as every enumeration of the settings is; the documentation
// window's description would warn about the object form, and the enumeration readers' accept it:
// the two cannot both hold, and the one reader of every enumeration is kept.
#include "common/preferences/documentation_pages.hpp"

#include "common/json/messages.hpp"
#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<DocumentationWindowPages> {
  static constexpr std::string_view names[] = {
      "Overview", "FileManagement", "Cues", "CueCategories", "GoToCue", "Find", "Annotation", "TableView",
      "AboutFile", "EditMode", "PerformanceMode", "PerformanceModeControls", "Warnings", "ImportingNewPdf",
      "PerformanceViewCustomization", "Widgets", "PdfExport", "CsvExport", "MergingShows", "CueExtensions",
      "CueFlags", "ShowTimer", "OscApi", "Osc", "OscControl", "OscReferences", "OscResources", "OscResourceCues",
      "OscResourceCueCategories", "OscResourceTimers", "OscResourceNetworkDestinations", "OscResourceWarnings",
      "Clock", "CopyPaste", "RenumberCues"};
};
template <>
struct RecordTraits<DocumentationWindowGeometry> {
  using T = DocumentationWindowGeometry;
  static constexpr std::string_view name = "DocumentationWindowGeometry";
  static constexpr auto fields = std::make_tuple(required("x", &T::x), required("y", &T::y),
                                                 required("width", &T::width), required("height", &T::height));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_ENUM(DocumentationWindowPages)
WF_JSON_RECORD(DocumentationWindowGeometry)

std::string_view documentation_page_name(DocumentationWindowPages page) { return json::enum_name(page); }

base::Result<DocumentationWindowPages, std::string> documentation_page_from_name(std::string_view name) {
  const auto& names = json::EnumTraits<DocumentationWindowPages>::names;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    if (names[i] == name) return static_cast<DocumentationWindowPages>(i);
  }
  return base::Err(json::unknown_variant(name, names));
}

base::Result<DocumentationWindowGeometry, std::string> deserialize_documentation_window_geometry_from_value(
    const boost::json::value& value) {
  return json::read_json_value<DocumentationWindowGeometry>(value);
}

}  // namespace wrenfold
