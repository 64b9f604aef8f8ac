// The core's events to the pages that several senders share: the menu events that go to the
// window whose menu fired, the collaboration address, and the
// save-request task that holds Save and Save As back while the document is saving.
//
//   emit_menu_event(app, "Document:1-Pdf", FrontendEvent::ZoomIn);
//   emit_save_show_file(app, "Document:1-Pdf");       // unless a save of document 1 runs
#pragma once

#include <optional>
#include <string>

#include "app/state/app_handle.hpp"
#include "common/frontend_events/frontend_event.hpp"

namespace wrenfold::app {

// The event with no payload to the window with that label; a window that is gone hears nothing.
void emit_menu_event(App& app, const std::string& label, FrontendEvent event);

inline void emit_goto_cue(App& app, const std::string& label) { emit_menu_event(app, label, FrontendEvent::GotoCue); }
inline void emit_undo(App& app, const std::string& label) { emit_menu_event(app, label, FrontendEvent::Undo); }
inline void emit_redo(App& app, const std::string& label) { emit_menu_event(app, label, FrontendEvent::Redo); }
inline void emit_zoom_in(App& app, const std::string& label) { emit_menu_event(app, label, FrontendEvent::ZoomIn); }
inline void emit_zoom_out(App& app, const std::string& label) { emit_menu_event(app, label, FrontendEvent::ZoomOut); }
inline void emit_export_pdf(App& app, const std::string& label) { emit_menu_event(app, label, FrontendEvent::ExportPdf); }
inline void emit_select_all(App& app, const std::string& label) { emit_menu_event(app, label, FrontendEvent::SelectAll); }
inline void emit_clear_cue_selection(App& app, const std::string& label) {
  emit_menu_event(app, label, FrontendEvent::ClearCueSelection);
}
inline void emit_export_table(App& app, const std::string& label) { emit_menu_event(app, label, FrontendEvent::ExportTable); }
inline void emit_open_preferences(App& app, const std::string& label) {
  emit_menu_event(app, label, FrontendEvent::OpenPreferences);
}
inline void emit_open_find(App& app, const std::string& label) { emit_menu_event(app, label, FrontendEvent::OpenFind); }
inline void emit_open_renumber_cues(App& app, const std::string& label) {
  emit_menu_event(app, label, FrontendEvent::OpenRenumberCues);
}
inline void emit_edit_performance_layout(App& app, const std::string& label) {
  emit_menu_event(app, label, FrontendEvent::EditPerformanceLayout);
}
inline void emit_toggle_edit_performance_mode(App& app, const std::string& label) {
  emit_menu_event(app, label, FrontendEvent::ToggleEditPerformanceMode);
}
inline void emit_open_about_show_file(App& app, const std::string& label) {
  emit_menu_event(app, label, FrontendEvent::OpenAboutShowFile);
}
inline void emit_merge_show_file(App& app, const std::string& label) {
  emit_menu_event(app, label, FrontendEvent::MergeShowFile);
}
inline void emit_open_pdf_import(App& app, const std::string& label) {
  emit_menu_event(app, label, FrontendEvent::OpenPdfImport);
}

// Save and Save As from a menu: a task asks the window's document whether a save is running and
// emits "SaveShowFile" ("SaveAsShowFile") unless it is; when the document or its answer cannot
// be had, the event goes out all the same. Returns before the task runs.
void emit_save_show_file(const std::shared_ptr<App>& app, const std::string& label);
void emit_save_as_show_file(const std::shared_ptr<App>& app, const std::string& label);

// To the window that called a collaboration command: the server's "address:port", or null once
// it stopped.
void emit_collab_server_socket_change(App& app, const std::string& label, const std::optional<std::string>& address);

}  // namespace wrenfold::app
