// Building documents and their windows. Repairs of ours:
// - The script window's first menu bar is built with the document's recent files, not an empty
//   list, since a bar built empty kept "No Recent Files" until the list next changed.
// - A window placed from a stored state is kept at least partly on a connected monitor
//   (keep_partly_on_monitors), not put at the stored place as it is: a monitor unplugged since
//   the show was saved would open the window where nobody can reach it.
//
// An opening error inside a document's initialisation error reads "Failed to create window: "
// and its own text, as the initialisation errors are described; the description of the opening
// commands says it is shown unchanged, and the two cannot both hold.
#include "app/state/document_windows.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "app/pdf/jobs/pdf_import_jobs.hpp"
#include "app/state/global_state_actor.hpp"
#include "common/showfile/schema_version.hpp"

namespace wrenfold::app {

namespace json = boost::json;

std::string FileOpenError::text() const {
  switch (kind) {
    case Kind::InvalidExtension: return "Invalid file path extension. Only 'pdf' and 'wfx' are supported.";
    case Kind::UrlNotFilePath: return "Url was given instead of a file path: " + detail;
    case Kind::WindowBuild: return "Failed to build the window: " + detail;
    case Kind::MenuSetup: return "Menu setup failed: " + detail;
  }
  return {};
}

std::string DocumentInitError::text() const {
  switch (kind) {
    case Kind::FileOpen: return "Failed to create window: " + file_open_error.text();
    case Kind::CrdtInit: return "Failed to initialize CRDT document: " + detail;
    case Kind::FileRead: return "Failed to read the chosen document: " + read_error.display();
  }
  return {};
}

namespace {

std::string version_display(const std::string& name) {
  std::string text = name.starts_with("V") ? name.substr(1) : name;
  std::replace(text.begin(), text.end(), '_', '.');
  return text;
}

bool permission_denied(const std::string& detail) {
  return detail.find(std::strerror(EACCES)) != std::string::npos || detail.find(std::strerror(EPERM)) != std::string::npos;
}

}  // namespace

void report_document_init_error(App& app, const DocumentInitError& error) {
  std::string title;
  std::string text;
  switch (error.kind) {
    case DocumentInitError::Kind::FileOpen:
      title = "Window Creation Error";
      text = "Failed to create document window: " + error.file_open_error.text();
      break;
    case DocumentInitError::Kind::CrdtInit:
      title = "Document Initialization Error";
      text = "Failed to initialize document data: " + error.detail;
      break;
    case DocumentInitError::Kind::FileRead:
      switch (error.read_error.kind) {
        case ShowFileReadError::Kind::Io:
          if (permission_denied(error.read_error.detail)) {
            title = "File Permission Denied";
            text = "Wrenfold needs permission to access your files. Please check that the file is not read-only and "
                   "that you have the necessary permissions to access it.";
          } else {
            title = "File Read Error";
            text = "Failed to read file: " + error.read_error.detail;
          }
          break;
        case ShowFileReadError::Kind::Parse:
          title = "File Parse Error";
          text = "This file appears to be corrupted or incompatible. Please check the file for corruption or try "
                 "opening a different file.";
          break;
        case ShowFileReadError::Kind::NewerVersion:
          title = "App Update Required";
          text = "This file was created with a newer version of Wrenfold (Version " +
                 version_display(error.read_error.detail) + " or greater). Please update your app to open this file.";
          break;
      }
      break;
  }
  app.info_message(title, text);
}

DocumentWindowState clamp_to_minimum(DocumentWindowState state, shell::Size minimum) {
  state.width = std::max<std::uint32_t>(state.width, static_cast<std::uint32_t>(minimum.width));
  state.height = std::max<std::uint32_t>(state.height, static_cast<std::uint32_t>(minimum.height));
  return state;
}

namespace {

void place(shell::WindowOptions& options, const std::optional<DocumentWindowState>& stored, shell::Size minimum,
           shell::Size fallback, const std::vector<shell::MonitorArea>& monitors) {
  options.min_inner_size = minimum;
  if (!stored) {
    options.inner_size = fallback;
    return;
  }
  DocumentWindowState state = clamp_to_minimum(*stored, minimum);
  options.inner_size = shell::Size{static_cast<double>(state.width), static_cast<double>(state.height)};
  options.position = shell::keep_partly_on_monitors(
      shell::Position{static_cast<double>(state.x), static_cast<double>(state.y)}, *options.inner_size, monitors);
}

}  // namespace

base::Result<std::shared_ptr<DocumentState>, DocumentInitError> initialize_document_instance(std::shared_ptr<App> app,
                                                                                             DocumentInitRecord record) {
  auto show_doc = new_doc_from_state(CrdtDocKind::Show, show_file_to_value(record.show_file));
  if (!show_doc) return base::Err(DocumentInitError::crdt_init(show_doc.error().to_string()));
  auto session_doc = new_doc_from_state(CrdtDocKind::Session, initial_session_state());
  if (!session_doc) return base::Err(DocumentInitError::crdt_init(session_doc.error().to_string()));

  auto state = std::make_shared<DocumentState>();
  state->app = app;
  state->document_number = record.document_number;
  state->file_path = record.file_path;
  state->source_pdf_path = record.source_pdf_path;
  state->pdf_data = std::move(record.pdf_bytes);
  state->backend_data = record.backend_data;
  state->window_states = load_document_user_settings(record.show_file);
  state->show_doc = *show_doc;
  state->session_doc = *session_doc;
  record_local_peer_counters(*state);
  state->menu_state.recent_files = std::move(record.recent_files);
  state->menu_state.show_view_mode = state->current_user_view_mode();
  WF_TRY_VOID(open_script_window(*state));
  state->set_document_saved_state(state->file_path.has_value());
  return state;
}

base::Result<void, DocumentInitError> open_script_window(DocumentState& state) {
  shell::WindowOptions options;
  options.label = state.main_label();
  options.page = "wrenfold.html";
  options.title = "New File";
  // Built with the document's recent files: a placeholder here would stay until the list changed.
  options.menu = menus::build_document_menu_bar(options.label, state.menu_inputs());
  auto stored = state.window_states.find(DocumentWindowType::Pdf);
  place(options, stored == state.window_states.end() ? std::nullopt : std::optional(stored->second),
        shell::Size{800, 500}, shell::Size{1080, 720}, state.app->shell.monitors());
  if (auto built = state.app->shell.create_window(options); !built)
    return base::Err(DocumentInitError::file_open(FileOpenError::window_build(built.error())));
  return {};
}

namespace {

struct AuxKind {
  const char* page;
  const char* title;
  const char* description;
  shell::Size minimum;
};

constexpr AuxKind kWidgetsKind{"widgets.html", "Widgets", "a widgets window", {320, 220}};
constexpr AuxKind kOscLogKind{"oscLog.html", "OSC Log", "an OSC log window", {400, 300}};
constexpr AuxKind kOutgoingOscLogKind{"oscLogOut.html", "Outgoing OSC Log", "an outgoing OSC log window", {400, 300}};
// What "Connect to Collaboration Server" opens; the show file keeps nothing of it.
constexpr AuxKind kCollaborationKind{"collaboration.html", "Collaboration", "a collaboration window", {420, 420}};

const AuxKind* aux_kind(DocumentWindowType type) {
  switch (type) {
    case DocumentWindowType::Widgets: return &kWidgetsKind;
    case DocumentWindowType::OscLog: return &kOscLogKind;
    case DocumentWindowType::OutgoingOscLog: return &kOutgoingOscLogKind;
    case DocumentWindowType::Pdf: break;
  }
  return nullptr;
}

constexpr std::string_view kPdfIsNoAuxWindow =
    "PDF view windows have a dedicated builder and cannot be opened as auxiliary windows";

// Builds the window frameless, at the stored place or at 600 × 400.
base::Result<void, std::string> build_aux_window(App& app, const std::string& label, const AuxKind& kind,
                                              std::string title, const std::optional<DocumentWindowState>& stored) {
  shell::WindowOptions options;
  options.label = label;
  options.page = kind.page;
  options.title = std::move(title);
  options.decorations = false;
  place(options, stored, kind.minimum, shell::Size{600, 400}, app.shell.monitors());
  if (auto built = app.shell.create_window(options); !built) return base::Err("Failed to build the window: " + built.error());
  return {};
}

// The focus of an open window; a failed focus is only told.
bool focused_open_window(App& app, const std::string& label, const AuxKind& kind) {
  if (!app.shell.has_window(label)) return false;
  if (auto focused = app.shell.focus(label); !focused)
    app.error_notice(std::string("Error, it seems there is ") + kind.description +
                     " already open but unable to be focused: " + focused.error());
  return true;
}

}  // namespace

asio::awaitable<base::Result<void, std::string>> new_document_aux_window(std::shared_ptr<App> app, DocumentRef document,
                                                                         DocumentNumber number, DocumentWindowType type) {
  const AuxKind* kind = aux_kind(type);
  if (!kind) co_return base::Err(std::string(kPdfIsNoAuxWindow));
  const std::string label = document_label(number, type);
  if (focused_open_window(*app, label, *kind)) co_return base::Result<void, std::string>{};
  auto stored = co_await document.ask(GetDocumentWindowState{type});
  std::string title = kind->title;
  if (type == DocumentWindowType::Widgets) {
    auto named = co_await document.ask(GetWidgetsWindowTitle{});
    if (named) title = *named;
  }
  co_return build_aux_window(*app, label, *kind, std::move(title), stored ? *stored : std::nullopt);
}

base::Result<void, std::string> open_collaboration_window(App& app, DocumentNumber number) {
  const std::string label = collaboration_window_label(static_cast<std::int32_t>(number));
  if (focused_open_window(app, label, kCollaborationKind)) return {};
  return build_aux_window(app, label, kCollaborationKind, kCollaborationKind.title, std::nullopt);
}

asio::awaitable<base::Result<void, std::string>> open_document_aux_window(std::shared_ptr<App> app,
                                                                          DocumentNumber number, DocumentWindowType type) {
  if (type == DocumentWindowType::Pdf) co_return base::Err(std::string(kPdfIsNoAuxWindow));
  // A document that cannot be reached gives the window its fixed title and default size; it
  // does not keep it from opening (a reference to no actor answers every request with a failure).
  auto document = co_await get_document_instance_actor(*app, number);
  // Chosen before the co_await: GCC 12 evaluates both arms of a conditional inside a co_await
  // expression, and `*document` of a failed lookup throws.
  DocumentRef target;
  if (document) target = *document;
  co_return co_await new_document_aux_window(app, std::move(target), number, type);
}

asio::awaitable<void> reopen_document_aux_windows(std::shared_ptr<App> app, DocumentRef document, DocumentNumber number) {
  auto states = co_await document.ask(GetDocumentWindowStates{});
  if (!states) co_return;
  // Collected first: structured bindings do not survive a co_await under GCC 12.
  std::vector<DocumentWindowType> open;
  for (const auto& entry : *states)
    if (entry.second.isOpen && entry.first != DocumentWindowType::Pdf) open.push_back(entry.first);
  for (DocumentWindowType type : open) (void)co_await new_document_aux_window(app, document, number, type);
}

// One slot for the whole process: the import jobs' own, which the import dialog takes from.
void set_pending_pdf_import(std::string path) { pending_pdf_import_path().set(std::move(path)); }

std::optional<std::string> take_pending_pdf_import() { return pending_pdf_import_path().take(); }

}  // namespace wrenfold::app
