// The application-state actor: the registry of open documents by number, the recent files
// (oldest first, newest last) and the exit handshake. Exactly one runs per process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/state/app_handle.hpp"
#include "app/state/document_actor.hpp"
#include "app/state/recent_files.hpp"
#include "common/events/recent_files.hpp"

namespace wrenfold::app {

// What to open: a URL as given (only a local file URL opens) or a local path.
struct FileUrl {
  std::string text;
};
using FileToOpen = std::variant<FileUrl, fs::path>;

struct GetDocumentInstanceActor { DocumentNumber document_number; using Reply = base::Result<DocumentRef, std::string>; };
struct GetAllDocumentInstanceIds { using Reply = std::vector<DocumentNumber>; };
struct FinalizeCloseDocumentInstance { DocumentNumber document_number; using Reply = void; };
struct AddRecentFile { std::string path; using Reply = void; };
struct RemoveRecentFile { std::string path; using Reply = void; };
struct LoadRecentFiles { using Reply = void; };
struct GetRecentFilePaths { using Reply = std::vector<RecentFileEntry>; };
struct RequestAppExit { bool restart; using Reply = void; };
struct AbortAppExit { using Reply = void; };
// `confirmed`: the documents that agreed; one opened meanwhile is asked before the exit ends.
struct FinishAppExit { bool restart; std::set<DocumentNumber> confirmed; using Reply = void; };
struct InitializeDocumentInstanceActor { FileToOpen file; using Reply = std::optional<DocumentNumber>; };
// A new, unsaved show around an imported script PDF (document_from_pdf.cpp).
struct InitializeDocumentInstanceActorFromPdf {
  std::string pdf_bytes;
  std::optional<fs::path> pdf_path;
  using Reply = std::optional<DocumentNumber>;
};

// The local document of a joined collaboration session, from the host's PDF and snapshots
// (document_for_collaboration.cpp). The reply is the document number or the error's text.
struct InitializeCollaborationDocumentActor {
  std::string pdf_bytes;
  std::string show_snapshot;
  std::string session_snapshot;
  std::string username;
  using Reply = base::Result<DocumentNumber, std::string>;
};

class GlobalStateActor {
 public:
  explicit GlobalStateActor(std::shared_ptr<App> app) : app_(std::move(app)) {}

  base::Result<DocumentRef, std::string> handle(GetDocumentInstanceActor m);
  std::vector<DocumentNumber> handle(GetAllDocumentInstanceIds);
  asio::awaitable<void> handle(FinalizeCloseDocumentInstance m);
  asio::awaitable<void> handle(AddRecentFile m);
  asio::awaitable<void> handle(RemoveRecentFile m);
  asio::awaitable<void> handle(LoadRecentFiles);
  std::vector<RecentFileEntry> handle(GetRecentFilePaths);
  void handle(RequestAppExit m);
  void handle(AbortAppExit);
  asio::awaitable<void> handle(FinishAppExit m);
  asio::awaitable<std::optional<DocumentNumber>> handle(InitializeDocumentInstanceActor m);
  asio::awaitable<std::optional<DocumentNumber>> handle(InitializeDocumentInstanceActorFromPdf m);
  asio::awaitable<base::Result<DocumentNumber, std::string>> handle(InitializeCollaborationDocumentActor m);

 private:
  asio::awaitable<void> close_document_instance(DocumentNumber number);
  asio::awaitable<void> run_effects(const std::vector<GlobalStateEffect>& effects);
  void start_exit_confirmation(std::vector<std::pair<DocumentNumber, DocumentRef>> documents, bool restart,
                               std::set<DocumentNumber> confirmed);
  DocumentNumber free_document_number() const;
  void open_pdf_in_welcome_window(const fs::path& path);

  std::shared_ptr<App> app_;
  std::vector<std::string> recent_files_;  // oldest first
  std::map<DocumentNumber, DocumentRef> document_instances_;
  bool exit_in_progress_ = false;
};

// Lookups for commands and tasks, through the application-state actor. Errors carry the prefix
// "Failed to get the document instance actor: ".
asio::awaitable<base::Result<DocumentRef, std::string>> get_document_instance_actor(const App& app,
                                                                                     DocumentNumber number);
asio::awaitable<base::Result<DocumentRef, std::string>> get_window_document_instance_actor(const App& app,
                                                                                            const std::string& label);

// The welcome window: label "Welcome", page "welcome.html", title "Wrenfold", at least 850 x 540,
// its Open Recent listing the recent files asked of the application state now (none when it does
// not answer); an open one is focused instead.
asio::awaitable<shell::ShellResult<void>> open_welcome_window(App& app);
// The same with the recent files given: the application state's own handlers, which cannot ask
// themselves.
shell::ShellResult<void> open_welcome_window(App& app, const std::vector<RecentFileEntry>& newest_first);

// The recent files leaving the actor: newest first, each with whether it exists now.
std::vector<RecentFileEntry> outward_recent_files(const std::vector<std::string>& oldest_first);

}  // namespace wrenfold::app
