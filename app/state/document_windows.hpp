// Building a document: its initial state with both shared documents, its script window and its
// auxiliary windows; and the errors that end an opening, with the dialogs that report them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/state/document_actor.hpp"
#include "common/wfx_codec/wfx_codec.hpp"

namespace wrenfold::app {

struct FileOpenError {
  enum class Kind { InvalidExtension, UrlNotFilePath, WindowBuild, MenuSetup };
  Kind kind;
  std::string detail;
  static FileOpenError invalid_extension() { return {Kind::InvalidExtension, {}}; }
  static FileOpenError url_not_file_path(std::string url) { return {Kind::UrlNotFilePath, std::move(url)}; }
  static FileOpenError window_build(std::string error) { return {Kind::WindowBuild, std::move(error)}; }
  std::string text() const;
};

struct DocumentInitError {
  enum class Kind { FileOpen, CrdtInit, FileRead };
  Kind kind;
  FileOpenError file_open_error{FileOpenError::Kind::InvalidExtension, {}};
  ShowFileReadError read_error;
  std::string detail;  // CrdtInit: the write's error
  static DocumentInitError file_open(FileOpenError e) { return {Kind::FileOpen, std::move(e), {}, {}}; }
  static DocumentInitError crdt_init(std::string e) { return {Kind::CrdtInit, {FileOpenError::Kind::InvalidExtension, {}}, {}, std::move(e)}; }
  static DocumentInitError file_read(ShowFileReadError e) { return {Kind::FileRead, {FileOpenError::Kind::InvalidExtension, {}}, std::move(e), {}}; }
  std::string text() const;
};

// Shows the dialog of the error without waiting for it.
void report_document_init_error(App& app, const DocumentInitError& error);

struct DocumentInitRecord {
  std::vector<RecentFileEntry> recent_files;  // newest first
  ShowFile show_file;
  std::string pdf_bytes;
  std::optional<fs::path> file_path;
  std::optional<fs::path> source_pdf_path;
  BackendData backend_data = default_backend_data();
  DocumentNumber document_number = 0;
};

// Both documents filled, the script window open and titled; nothing left behind on a failure.
base::Result<std::shared_ptr<DocumentState>, DocumentInitError> initialize_document_instance(
    std::shared_ptr<App> app, DocumentInitRecord record);

// The document's script window, titled "New File" until its saved state is set.
base::Result<void, DocumentInitError> open_script_window(DocumentState& state);

// Window sizes and places as stored are raised to the window kind's minimum.
DocumentWindowState clamp_to_minimum(DocumentWindowState state, shell::Size minimum);

// Opens (or focuses) one auxiliary window of a document; the texts of its failures are the
// command's replies.
asio::awaitable<base::Result<void, std::string>> new_document_aux_window(std::shared_ptr<App> app, DocumentRef document,
                                                                         DocumentNumber number, DocumentWindowType type);
// As above, finding the document by number first.
asio::awaitable<base::Result<void, std::string>> open_document_aux_window(std::shared_ptr<App> app,
                                                                          DocumentNumber number, DocumentWindowType type);
// Opens (or focuses) the document's collaboration window, never placed from the show file.
base::Result<void, std::string> open_collaboration_window(App& app, DocumentNumber number);
// Reopens every auxiliary window the stored states record as open.
asio::awaitable<void> reopen_document_aux_windows(std::shared_ptr<App> app, DocumentRef document, DocumentNumber number);

// The user name of the settings store, trimmed of Unicode white space; none when missing or empty.
std::optional<std::string> settings_username(const App& app);

// The process-wide slot of the PDF waiting for the welcome window's import dialog.
void set_pending_pdf_import(std::string path);
std::optional<std::string> take_pending_pdf_import();

}  // namespace wrenfold::app
