// The names of the events the core sends to the web interface: one closed list, so that a
// sender names an event from it and never by a free text (the pages listen by exactly these
// names). Events outside the list ("osc_log_message", "crdt_update_3", ...) are spelled where
// they are sent.
//
//   shell.emit_to(label, FrontendEvent::SaveSuccess, payload);
//   frontend_event_name(FrontendEvent::GotoCue)   // "GotoCue"
#pragma once

#include <cstddef>
#include <string_view>

namespace wrenfold {

enum class FrontendEvent {
  GotoCue, Undo, Redo, ZoomIn, ZoomOut, SaveShowFile, SaveAsShowFile, ExportPdf, SelectAll,
  ClearCueSelection, ExportTable, OpenPreferences, OpenFind, OpenRenumberCues,
  OpenRenumberCuesInCategory, EditPerformanceLayout, ToggleEditPerformanceMode, OpenAboutShowFile,
  MergeShowFile, AddCue, PdfOptimizationProgress, PdfMigrationProgress, OpenPdfImport, ThemeChange,
  PdfContentThemeChange, ServerStatusUpdate, Message, SaveSuccess, OpenedFile, SuccessMessage,
  FailureMessage, DeletedFile, SaveFailure, OpenFailure, OpenDocumentation,
  GetDocumentationWindowType, ExternalPdfCommand, WindowTitleChange, DownloadProgress,
  DownloadFinish, CollabServerSocketChange, CollaborationClientCountChange, CollaborationRoleChange,
  CollaborationPresenceChange, RecentFilesChange, MobileDocumentClosed, LoadFile,
};

inline constexpr std::size_t kFrontendEventCount = static_cast<std::size_t>(FrontendEvent::LoadFile) + 1;

namespace detail {
// In the order of the enumeration.
inline constexpr std::string_view kNames[kFrontendEventCount] = {
    "GotoCue", "Undo", "Redo", "ZoomIn", "ZoomOut", "SaveShowFile", "SaveAsShowFile", "ExportPdf", "SelectAll",
    "ClearCueSelection", "ExportTable", "OpenPreferences", "OpenFind", "OpenRenumberCues",
    "OpenRenumberCuesInCategory", "EditPerformanceLayout", "ToggleEditPerformanceMode", "OpenAboutShowFile",
    "MergeShowFile", "AddCue", "PdfOptimizationProgress", "PdfMigrationProgress", "OpenPdfImport", "ThemeChange",
    "PdfContentThemeChange", "ServerStatusUpdate", "Message", "SaveSuccess", "OpenedFile", "SuccessMessage",
    "FailureMessage", "DeletedFile", "SaveFailure", "OpenFailure", "OpenDocumentation",
    "GetDocumentationWindowType", "ExternalPdfCommand", "WindowTitleChange", "DownloadProgress",
    "DownloadFinish", "CollabServerSocketChange", "CollaborationClientCountChange", "CollaborationRoleChange",
    "CollaborationPresenceChange", "RecentFilesChange", "MobileDocumentClosed", "LoadFile",
};

}  // namespace detail

// The name on the wire: the enumerator's own name.
constexpr std::string_view frontend_event_name(FrontendEvent event) {
  return detail::kNames[static_cast<std::size_t>(event)];
}
}  // namespace wrenfold
