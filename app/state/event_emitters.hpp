// The core's events to the pages that several senders share: the menu events that go to the
// window whose menu fired, the notices every window shows, the collaboration address, and the
// save request that holds Save and Save As back while the document is saving; beside them
// the stem of a script's file name, which names what is made from it.
//
//   emit_menu_event(app, "Document:1-Pdf", FrontendEvent::ZoomIn);
//   co_await emit_save_show_file(app, "Document:1-Pdf");   // unless a save of document 1 runs
//   emit_failure_message(app, "Could not reach the update feed");   // to every window
//   pdf_file_stem_or_default("/Scripts/Act One.pdf")  -> "Act One"
#pragma once

#include <filesystem>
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

// Save and Save As from a menu: asks the window's document whether a save is running and emits
// "SaveShowFile" ("SaveAsShowFile") unless it is; when the document or its answer cannot be had,
// the event goes out all the same.
asio::awaitable<void> emit_save_show_file(std::shared_ptr<App> app, std::string label);
asio::awaitable<void> emit_save_as_show_file(std::shared_ptr<App> app, std::string label);

// "SuccessMessage" and "FailureMessage" with the text as payload, to every window. (A document's
// own notices go to its windows alone, DocumentState::emit_to_windows.)
void emit_success_message(App& app, const std::string& text);
void emit_failure_message(App& app, const std::string& text);

// The file name without its extension ("" for a name that is all extension); "PDF" for a path
// without a file name or one whose name is not valid text.
std::string pdf_file_stem_or_default(const std::filesystem::path& path);

// To the window that called a collaboration command: the server's "address:port", or null once
// it stopped.
void emit_collab_server_socket_change(App& app, const std::string& label, const std::optional<std::string>& address);

}  // namespace wrenfold::app
