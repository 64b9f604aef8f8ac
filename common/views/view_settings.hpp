// ViewSettings: one user's view of a show (main view, zooms, table columns, window states,
// category visibility, view mode). Read leniently: any value that is not an object counts as an
// empty object, an older "widgetsWindowState" becomes the "Widgets" window state, and the
// "Collaboration" window state that earlier builds stored is dropped (view_settings.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/json/codec_fwd.hpp"
#include "common/uuid/uuid.hpp"
#include "common/window_labels/window_labels.hpp"

namespace wrenfold {

enum class WindowType : std::uint8_t { pdf, table };
enum class ShowViewMode : std::uint8_t { editMode, performanceMode, customizeViewMode };
enum class CueCategoryVisibility : std::uint8_t { visible, hidden, skipped };

struct TableViewOptions {
  double zoomLevel = 1.0;
  std::map<std::string, std::uint32_t> columnWidths;
  friend bool operator==(const TableViewOptions&, const TableViewOptions&) = default;
};

struct DocumentWindowState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool isOpen = false;
  friend bool operator==(const DocumentWindowState&, const DocumentWindowState&) = default;
};

// The older geometry record of the widgets window (only read).
struct WidgetsWindowState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ViewSettings {
  WindowType currentWindow = WindowType::pdf;
  double zoomLevel = 1.0;
  TableViewOptions tableViewOptions;
  std::map<DocumentWindowType, DocumentWindowState> documentWindowStates;
  std::map<Uuid, CueCategoryVisibility> cueCategoryVisibility;
  ShowViewMode showViewMode = ShowViewMode::editMode;
  friend bool operator==(const ViewSettings&, const ViewSettings&) = default;
};

WF_JSON_DECLARE(WindowType)
WF_JSON_DECLARE(ShowViewMode)
WF_JSON_DECLARE(CueCategoryVisibility)
WF_JSON_DECLARE(TableViewOptions)
WF_JSON_DECLARE(DocumentWindowState)
WF_JSON_DECLARE(WidgetsWindowState)
WF_JSON_DECLARE(ViewSettings)

TableViewOptions default_table_view_options();
ViewSettings default_view_settings();

}  // namespace wrenfold
