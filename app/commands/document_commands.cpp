// Opening, saving, recent files, exports, the documents' shared state and their windows.
// Repairs of ours:
// - The corrupted-PDF dialog of a show that holds unsaved work offers "Import New Script" or
//   "Close Window" and leaves the document unsaved: marking it saved, as the plain dialog does,
//   would let that work go without the question every close asks. A saved show gets the plain
//   dialog.
// - `delete_recent_file_command` deletes only a path that the recent-files list holds ("Only
//   files in the recent files list can be deleted from it."), and no link: the page names the
//   path, and any path would let a page delete any file the user may.
// - `save_string` writes, and `parse_wfx_file_from_path` reads, only a path the user chose in a
//   dialog of this run (or, for reading, one the recent-files list holds); any other is refused
//   with kNotChosen: the page names the path, and any path would let a page overwrite or read
//   any file the user may.
// A departure for cost: `get_document_pdf` reads an optional key of its own, "encoding": with
// "base64" the script comes as one base64 text, not an array of a number per byte (a 10 MiB
// script: 37.4 million characters that took 628 ms to parse into bytes as an array, 14.0 million
// and 40 ms as base64, measured in Node). Any other value, like any other extra key, changes
// nothing.
#include <sys/stat.h>

#include "app/files/atomic_file/atomic_file.hpp"
#include "app/commands/command_table.hpp"
#include "app/state/document_windows.hpp"
#include "app/state/event_emitters.hpp"
#include "app/state/file_url.hpp"
#include "app/state/global_state_actor.hpp"
#include "app/files/wfx_file/wfx_file.hpp"
#include "common/events/event_payloads.hpp"
#include "common/json/record_codec.hpp"
#include "common/showfile/base64.hpp"

namespace wrenfold::app {

namespace json = boost::json;
using asio::awaitable;

namespace {

// `file` is a named object of the awaiting caller. GCC 12 lost track of a by-value parameter of
// this coroutine built from a temporary in the caller's co_await: the moved-from copy kept the path's
// memory and freed it a second time after the message had taken it.
awaitable<std::optional<DocumentNumber>> ask_open(App& app, const FileToOpen& file, std::string* send_error) {
  auto global = app.global();
  if (!global) {
    *send_error = actor::ActorSendError::not_running().text;
    co_return std::nullopt;
  }
  InitializeDocumentInstanceActor message{file};
  auto reply = co_await global->ask(std::move(message));
  if (!reply) {
    *send_error = reply.error().text;
    co_return std::nullopt;
  }
  co_return *reply;
}

// After an open dialog: open the choice and close the asking window when a document came.
void open_chosen(std::shared_ptr<App> app, std::string label, std::optional<std::vector<std::string>> chosen,
                 std::string failure_prefix) {
  if (!chosen || chosen->empty()) return;
  fs::path path = chosen->front();
  app->remember_chosen_path(path);
  app->spawn([app, label, path, failure_prefix]() -> awaitable<void> {
    std::string error;
    const FileToOpen file = path;
    auto number = co_await ask_open(*app, file, &error);
    if (!error.empty()) app->error_notice(failure_prefix + error);
    else if (number) (void)app->shell.close_window(label);
  });
}

awaitable<CommandResult> new_window_with_file(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto file, args.optional<std::string>("file", decode_text));
  if (!file) co_return ok_null();
  std::string error;
  const FileToOpen target = fs::path(*file);
  auto number = co_await ask_open(*call.app, target, &error);
  if (!error.empty()) co_return failed(error);
  if (number) (void)call.app->shell.close_window(call.window_label);
  co_return ok_null();
}

awaitable<CommandResult> new_blank_file(CommandCall call) {
  shell::FileDialog dialog{"Pick a PDF file script for your show", {{"PDF", {"pdf"}}}, std::nullopt, false, std::nullopt};
  auto app = call.app;
  std::string label = call.window_label;
  app->shell.show_open_dialog(dialog, [app, label](auto chosen) {
    open_chosen(app, label, std::move(chosen), "Failed to send initialize message: ");
  });
  co_return ok_null();
}

awaitable<CommandResult> new_window_open_file(CommandCall call) {
  shell::FileDialog dialog{"Open Wrenfold File", {{"wfx_file", {"wfx"}}}, std::nullopt, false, std::nullopt};
  auto app = call.app;
  std::string label = call.window_label;
  app->shell.show_open_dialog(dialog, [app, label](auto chosen) { open_chosen(app, label, std::move(chosen), ""); });
  co_return ok_null();
}

// The script's bytes, by default as a JSON array of byte values; "encoding" as in the header.
awaitable<CommandResult> get_document_pdf(CommandCall call) {
  const bool base64 = Args(call).asks("encoding", "base64");
  auto document = co_await get_window_document_instance_actor(*call.app, call.window_label);
  if (!document) co_return failed("Failed to fetch document instance actor");
  auto file = co_await document->ask(GetFileToLoadData{});
  if (!file) co_return failed(file.error().text);
  json::object record;
  record["pdfData"] = base64 ? json::value(base64_encode(file->pdf_data)) : bytes_json(file->pdf_data);
  record["fileName"] = file->file_name;
  record["filePath"] = file->file_path ? json::value(*file->file_path) : json::value(nullptr);
  co_return json::value(std::move(record));
}

awaitable<CommandResult> save_command(CommandCall call, bool save_as) {
  Args args(call);
  WF_CO_TRY(auto show, args.required<ShowFile>("showFile", decode_show_file));
  WF_CO_TRY(auto pdf, args.required<std::string>("pdfData", decode_bytes));
  auto document = co_await get_window_document_instance_actor(*call.app, call.window_label);
  if (!document) co_return failed(document.error());
  auto started = co_await document->ask(TrySetSaveInProgress{});
  if (!started) co_return failed(started.error().text);
  if (!*started) co_return ok_null();  // a save of this document is running
  std::uint64_t base = **started;
  co_await call.app->save_hold.pass(call.window_label);
  if (save_as) {
    SaveAsWfxFile request{std::move(show), std::move(pdf), base};
    auto asked = co_await document->ask(std::move(request));
    if (!asked) (void)co_await document->ask(ClearSaveInProgress{});
  } else {
    SaveWfxFile request{std::move(show), std::move(pdf), std::nullopt, base};
    auto saved = co_await document->ask(std::move(request));
    if (!saved || !*saved) (void)co_await document->ask(ClearSaveInProgress{});
  }
  co_return ok_null();
}

awaitable<CommandResult> mark_document_edited(CommandCall call) {
  auto document = co_await get_window_document_instance_actor(*call.app, call.window_label);
  if (!document) co_return failed(document.error());
  auto marked = co_await document->ask(SetSavedStatus{false});
  if (!marked) co_return failed(marked.error().text);
  co_return ok_null();
}

}  // namespace

awaitable<bool> user_chose(const App& app, const fs::path& path) {
  if (app.was_chosen(path)) co_return true;
  auto global = app.global();
  if (!global) co_return false;
  auto recent = co_await global->ask(GetRecentFilePaths{});
  if (!recent) co_return false;
  bool listed = false;
  for (const auto& entry : *recent) listed = listed || same_file(entry.path, path);
  co_return listed;
}

namespace {

CommandResult save_string(CommandCall& call) {
  Args args(call);
  WF_TRY(auto text, args.required<std::string>("string", decode_text));
  WF_TRY(auto path, args.required<std::string>("filePath", decode_text));
  if (!call.app->was_chosen(path)) return failed(std::string(kNotChosen) + path);
  if (auto written = replace_file_contents(path, text); !written) return failed(written.error());
  call.app->shell.emit_to(call.window_label, FrontendEvent::SaveSuccess,
                          to_json_value(SaveSuccessPayload{path, default_script_name(path)}));
  return ok_null();
}

// An export's file name: the show's, its ".wfx" becoming the export's extension (".pdf").
std::string export_name(const fs::path& show_path, std::string_view extension) {
  std::string name = default_script_name(show_path);
  if (!name.ends_with(".wfx")) return name;
  for (auto at = name.find(".wfx"); at != std::string::npos; at = name.find(".wfx", at + extension.size()))
    name.replace(at, 4, extension);
  return name;
}

// Where an export's save dialog starts: beside the saved show, under its name. A show never
// saved has no folder of its own (its script's folder would offer the script itself for a PDF).
std::optional<std::string> export_default_path(const std::optional<fs::path>& show_path, std::string_view extension) {
  if (!show_path) return std::nullopt;
  return (show_path->parent_path() / export_name(*show_path, extension)).string();
}

fs::path with_pdf_extension(fs::path path) {
  std::string name = path.filename().string();
  auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0 && name.substr(dot + 1) == "pdf") return path;
  path.replace_extension(".pdf");
  return path;
}

CommandResult save_pdf_file(CommandCall& call) {
  Args args(call);
  WF_TRY(auto data, args.required<std::string>("data", decode_bytes));
  auto number = document_number_of_window(call.window_label);
  if (!number) return failed(number.error());
  auto app = call.app;
  std::string label = call.window_label;
  app->spawn([app, label, number = static_cast<DocumentNumber>(*number), data]() -> awaitable<void> {
    shell::FileDialog dialog;
    if (app->shell.has_window(label)) dialog.parent = label;
    auto document = co_await get_document_instance_actor(*app, number);
    if (document) {
      auto path = co_await document->ask(GetFilePath{});
      if (path) dialog.default_path = export_default_path(*path, ".pdf");
    }
    app->shell.show_save_dialog(dialog, [app, label, data](std::optional<std::string> chosen) {
      if (!chosen) return;
      fs::path path = with_pdf_extension(*chosen);
      app->remember_chosen_path(path);
      if (auto written = replace_file_contents(path.string(), data); !written)
        app->shell.emit_to(label, FrontendEvent::FailureMessage, json::value("Error: " + written.error()));
      else
        app->shell.emit_to(label, FrontendEvent::SuccessMessage, json::value("Export Success!"));
    });
  });
  return ok_null();
}

// The script of a show that holds nothing unsaved cannot be shown: the window can go, and its
// close asks nothing (the document counts as saved). A show with unsaved work keeps its window:
// its cues are intact, so the person may import a new script, or close and be asked to save as
// with any close.
CommandResult corrupted_pdf_message(CommandCall& call) {
  auto app = call.app;
  std::string label = call.window_label;
  app->spawn([app, label]() -> awaitable<void> {
    auto document = co_await get_window_document_instance_actor(*app, label);
    // A document whose answer does not come counts as holding unsaved work.
    bool saved = !document;
    if (document) {
      auto answer = co_await document->ask(GetIsSaved{});
      saved = answer && *answer;
    }
    if (saved) {
      shell::MessageDialog dialog{"PDF Open Error", "This file is corrupted and cannot be opened.",
                                  shell::MessageKind::Info, shell::MessageButtons::Ok, std::string("Close Window"),
                                  std::nullopt};
      app->shell.show_message(dialog, [app, label](bool confirmed) {
        app->spawn([app, label, confirmed]() -> awaitable<void> {
          auto document = co_await get_window_document_instance_actor(*app, label);
          if (document) (void)co_await document->ask(SetSavedStatus{true});
          if (confirmed) (void)app->shell.close_window(label);
        });
      });
      co_return;
    }
    shell::MessageDialog dialog{
        "PDF Open Error",
        "The show's script PDF is corrupted and cannot be shown. Its cues and your unsaved changes are kept: import a "
        "new script to go on working, or close the window (you will be asked whether to save).",
        shell::MessageKind::Warning, shell::MessageButtons::OkCancel, std::string("Import New Script"),
        std::string("Close Window")};
    app->shell.show_choice(dialog, [app, label](shell::MessageAnswer answer) {
      if (answer == shell::MessageAnswer::Ok) emit_open_pdf_import(*app, label);
      else if (answer == shell::MessageAnswer::Cancel) (void)app->shell.close_window(label);
    });
  });
  return ok_null();
}

awaitable<CommandResult> parse_wfx(const App& app, const fs::path& path) {
  if (!co_await user_chose(app, path)) co_return failed(std::string(kNotChosen) + path.string());
  auto show = read_show_file_for_merge(path.string());
  if (!show) co_return failed(std::move(show).error());
  co_return json::value(json::object{{"showFile", show_file_to_value(*show)}});
}

awaitable<CommandResult> parse_wfx_file_from_path(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto path, args.required<std::string>("path", decode_text));
  const fs::path file(path);
  co_return co_await parse_wfx(*call.app, file);
}

awaitable<CommandResult> prepare_merge_wfx_file(CommandCall call) {
  shell::FileDialog dialog{"", {{"Wrenfold Show File", {"wfx"}}}, std::nullopt, false, std::nullopt};
  auto chosen = co_await await_callback<std::optional<std::vector<std::string>>>(
      [&](auto done) { call.app->shell.show_open_dialog(dialog, std::move(done)); });
  if (!chosen || chosen->empty()) co_return ok_null();
  // A dialog may answer with a URL; only one that names a local file will do. A path that
  // merely looks like one (a file named "a:b") is taken as it is.
  const std::string& choice = chosen->front();
  std::error_code ec;
  const bool is_path = !has_url_scheme(choice) || fs::exists(fs::symlink_status(choice, ec));
  const std::optional<fs::path> file = is_path ? std::optional<fs::path>(choice) : file_url_to_path(choice);
  if (!file) co_return failed("Invalid file URL");
  call.app->remember_chosen_path(file->string());
  co_return co_await parse_wfx(*call.app, *file);
}

awaitable<CommandResult> remove_recent(const App& app, const std::string& path) {
  auto global = app.global();
  if (!global) co_return failed(actor::ActorSendError::not_running().text);
  RemoveRecentFile request{path};
  auto removed = co_await global->ask(std::move(request));
  if (!removed) co_return failed(removed.error().text);
  co_return ok_null();
}

awaitable<CommandResult> delete_recent_file(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto path, args.required<std::string>("path", decode_text));
  bool listed = false;
  if (auto global = call.app->global()) {
    auto recent = co_await global->ask(GetRecentFilePaths{});
    if (recent)
      for (const auto& entry : *recent) listed = listed || entry.path == path;
  }
  if (!listed) co_return failed("Only files in the recent files list can be deleted from it.");
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode))
      co_return failed("Only files can be deleted from the recent files list.");
    std::error_code ec;
    if (!fs::remove(path, ec) && ec) co_return failed(os_error_text(ec.value()));
  }
  co_return co_await remove_recent(*call.app, path);
}

awaitable<CommandResult> reveal_recent_file(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto path, args.required<std::string>("path", decode_text));
  std::error_code ec;
  (void)fs::symlink_status(path, ec);
  if (ec || !fs::exists(fs::symlink_status(path, ec))) co_return failed("The file at " + path + " could not be found.");
  auto revealed = call.app->reveal_in_folder(path);
  if (!revealed) co_return failed(revealed.error());
  co_return ok_null();
}

awaitable<CommandResult> remove_recent_file_entry(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto path, args.required<std::string>("path", decode_text));
  co_return co_await remove_recent(*call.app, path);
}

awaitable<CommandResult> get_recent_file_paths(CommandCall call) {
  auto global = call.app->global();
  if (!global) co_return ok_null();
  auto recent = co_await global->ask(GetRecentFilePaths{});
  if (!recent) co_return ok_null();
  json::array list;
  for (const auto& entry : *recent) list.push_back(to_json_value(entry));
  co_return json::value(std::move(list));
}

awaitable<CommandResult> get_crdt_root_state(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto kind, args.required<CrdtDocKind>("docKind", decode_doc_kind));
  auto number = document_number_of_window(call.window_label);
  if (!number) co_return failed(number.error());
  auto document = co_await get_document_instance_actor(*call.app, static_cast<DocumentNumber>(*number));
  if (!document) co_return failed(document.error());
  auto shared = co_await document->ask(GetCrdtDocument{kind});
  if (!shared) co_return failed(shared.error().text);
  // Read through the lent handle, outside the document's task.
  auto state = read_crdt_root_state(**shared);
  if (!state) {
    call.app->error_message(state.error());
    co_return failed(state.error());
  }
  co_return std::move(state).value();
}

awaitable<CommandResult> set_document_window_state(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto type, args.required<DocumentWindowType>("windowType", decode_window_type));
  WF_CO_TRY(auto state, args.required<DocumentWindowState>("windowState", decode_window_state));
  // A global window has no document to keep the state in (the mobile layout's stands for 1).
  auto number = document_number_of_window(call.window_label);
  if (!number) co_return failed(number.error());
  auto document = co_await get_document_instance_actor(*call.app, static_cast<DocumentNumber>(*number));
  if (!document) co_return failed(document.error());
  auto stored = co_await document->ask(SetDocumentWindowState{type, state});
  if (!stored) co_return failed(stored.error().text);
  call.app->close_reports.report(call.window_label, state.isOpen);
  co_return ok_null();
}

AsyncBody open_aux_window(DocumentWindowType type) {
  return [type](CommandCall call) -> awaitable<CommandResult> {
    auto number = document_number_of_window(call.window_label);
    if (!number) co_return failed(number.error());
    auto opened = co_await open_document_aux_window(call.app, static_cast<DocumentNumber>(*number), type);
    if (!opened) co_return failed(opened.error());
    co_return ok_null();
  };
}

}  // namespace

void add_document_commands(CommandTable& t) {
  t["new_blank_file"] = AsyncBody(new_blank_file);
  t["new_window_with_file"] = AsyncBody(new_window_with_file);
  t["new_window_open_file"] = AsyncBody(new_window_open_file);
  t["get_document_pdf"] = AsyncBody(get_document_pdf);
  t["save_showfile_command"] = AsyncBody([](CommandCall c) { return save_command(std::move(c), false); });
  t["save_as_showfile_command"] = AsyncBody([](CommandCall c) { return save_command(std::move(c), true); });
  t["mark_document_edited_command"] = AsyncBody(mark_document_edited);
  t["save_string"] = SyncBody(save_string);
  t["save_pdf_file"] = SyncBody(save_pdf_file);
  t["corrupted_pdf_message"] = SyncBody(corrupted_pdf_message);
  t["parse_wfx_file_from_path"] = AsyncBody(parse_wfx_file_from_path);
  t["prepare_merge_wfx_file"] = AsyncBody(prepare_merge_wfx_file);
  t["delete_recent_file_command"] = AsyncBody(delete_recent_file);
  t["reveal_recent_file_in_folder_command"] = AsyncBody(reveal_recent_file);
  t["remove_recent_file_entry_command"] = AsyncBody(remove_recent_file_entry);
  t["get_recent_file_paths"] = AsyncBody(get_recent_file_paths);
  t["get_crdt_root_state_command"] = AsyncBody(get_crdt_root_state);
  t["set_document_window_state_command"] = AsyncBody(set_document_window_state);
  t["open_widgets_window_command"] = open_aux_window(DocumentWindowType::Widgets);
  t["open_osc_log_window_command"] = open_aux_window(DocumentWindowType::OscLog);
  t["open_outgoing_osc_log_window_command"] = open_aux_window(DocumentWindowType::OutgoingOscLog);
}

}  // namespace wrenfold::app
