// The PDF import dialog's commands: import jobs, the scanned-script check and optimisation, the
// text scan, the cue migrations, and turning an import into a new document. Long work runs on
// the blocking pool; its progress goes to the calling window.
// A safe form of ours: `load_pdf_import_file` loads only a path the user chose (a dialog of this
// run, the recent-files list, the PDF the program was asked to open), kNotChosen otherwise: the
// page names the path, and any path would let a page read any file the user may.
// Departures for cost: the PDFs the page sends (`pdfData` of `scan_pdf_text_content`, `oldPdfData`
// and `newPdfData` of `migrate_cue_positions_from_pdfs`) are also taken as one base64 text, and
// `get_pdf_import_bytes` reads an optional key of its own, "encoding", whose value "base64"
// answers the bytes as one base64 text; any other value, like any other extra key, changes
// nothing. A script as an array of a number per byte is almost three times the characters and
// slow to parse: a 10 MiB script is 37.4 million characters that took 628 ms to parse into bytes,
// against 14.0 million and 40 ms as base64 (measured in Node).
#include <future>

#include "app/commands/blocking_pool.hpp"
#include "app/commands/command_table.hpp"
#include "app/commands/pdf_import_commands.hpp"
#include "app/pdf/migration/pdf_migration_commands.hpp"
#include "app/pdf/optimization/pdf_optimization_commands.hpp"
#include "app/state/document_windows.hpp"
#include "app/state/global_state_actor.hpp"
#include "common/json/text_reader.hpp"
#include "common/showfile/base64.hpp"

namespace wrenfold::app {

namespace json = boost::json;
using asio::awaitable;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes to_bytes(const std::string& raw) { return Bytes(raw.begin(), raw.end()); }

std::optional<Bytes> to_bytes(const std::optional<std::string>& raw) {
  if (!raw) return std::nullopt;
  return to_bytes(*raw);
}

json::value pdf_bytes_json(const Bytes& bytes) {
  json::array out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) out.emplace_back(static_cast<std::uint64_t>(b));
  return out;
}

// A PDF from the page: an array of byte values, or one base64 text (see the header).
ArgResult<std::string> decode_pdf_data(const json::value& v) {
  if (!v.is_string()) return decode_bytes(v);
  auto bytes = base64_decode(std::string_view(v.get_string()));
  if (!bytes) return base::Err("invalid base64 PDF data: " + bytes.error());
  return std::move(*bytes);
}

// A result written as JSON text by the bodies, as the value the page receives.
CommandResult json_of_text(const std::string& text) {
  auto value = wrenfold::json::parse_json_text(text);
  if (!value) return failed(value.error().text());
  return std::move(*value);
}

PdfEventSink window_events(std::shared_ptr<App> app) {
  return [app](const std::string& label, const std::string& event,
               const std::string& payload) -> base::Result<void, std::string> {
    if (!app->shell.has_window(label)) return base::Err("No window " + label + " is open");
    auto value = wrenfold::json::parse_json_text(payload);
    if (!value) return base::Err(value.error().text());
    app->shell.emit_to(label, event, *value);
    return {};
  };
}

// Waits (on a blocking thread) until the user dismissed the message.
PdfMessageDialog blocking_message(std::shared_ptr<App> app) {
  return [app](const std::string& title, const std::string& text) {
    auto dismissed = std::make_shared<std::promise<void>>();
    auto done = dismissed->get_future();
    shell::MessageDialog dialog;
    dialog.title = title;
    dialog.message = text;
    dialog.kind = shell::MessageKind::Error;
    app->shell.show_message(dialog, [dismissed](bool) { dismissed->set_value(); });
    done.wait();
  };
}

// Reads a chosen PDF or show file into a new import job tied to the calling window.
awaitable<CommandResult> load_import(const std::string& window, const std::string& path) {
  auto load = [window, path] { return load_pdf_import_file(pdf_import_jobs(), path, std::optional<std::string>(window)); };
  auto loaded = co_await run_blocking(std::move(load));
  if (!loaded) co_return failed("PDF import task failed: " + loaded.error());
  if (!*loaded) co_return failed(loaded->error());
  co_return json_of_text(loaded->value());
}

awaitable<CommandResult> load_pdf_import_file_command(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto path, args.required<std::string>("path", decode_text));
  // Pages name a file only by what the user chose: a dialog of this run, the recent files, or the
  // PDF the program was asked to open (taken from the pending slot).
  const fs::path chosen(path);
  if (!co_await user_chose(*call.app, chosen)) co_return failed(std::string(kNotChosen) + path);
  co_return co_await load_import(call.window_label, path);
}

awaitable<CommandResult> pick_pdf_import_file(CommandCall call) {
  using Choice = std::optional<std::vector<std::string>>;
  auto app = call.app;
  const shell::FileDialog dialog{"Pick a PDF or WFX file for your show's script",
                                 {{"PDF", {"pdf"}}, {"WFX", {"wfx"}}},
                                 std::nullopt,
                                 false,
                                 call.window_label};
  // Captured by reference: a closure owning memory must not be built inside the co_await (GCC 12).
  Choice chosen = co_await await_callback<Choice>([&](auto done) { app->shell.show_open_dialog(dialog, std::move(done)); });
  if (!chosen || chosen->empty()) co_return ok_null();
  std::string path = chosen->front();
  app->remember_chosen_path(path);
  co_return co_await load_import(call.window_label, path);
}

CommandResult get_pdf_import_bytes_command(CommandCall& call) {
  Args args(call);
  WF_TRY(auto id, args.required<std::string>("importJobId", decode_text));
  WF_TRY(auto bytes, get_pdf_import_bytes(pdf_import_jobs(), id));
  if (args.asks("encoding", "base64")) return json::value(base64_encode(bytes));
  return pdf_bytes_json(bytes);
}

CommandResult clear_pdf_import_job_command(CommandCall& call) {
  Args args(call);
  WF_TRY(auto id, args.required<std::string>("importJobId", decode_text));
  clear_pdf_import_job(pdf_import_jobs(), id);
  return ok_null();
}

CommandResult take_pending_pdf_import_command(CommandCall& call) {
  auto path = take_pending_pdf_import();
  if (!path) return ok_null();
  call.app->remember_chosen_path(*path);  // the import dialog loads it next
  return json::value(*path);
}

awaitable<CommandResult> optimize_pdf_for_import_command(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto import_id, args.required<std::string>("importJobId", decode_text));
  WF_CO_TRY(auto file_name, args.required<std::string>("fileName", decode_text));
  OptimizationContext context{window_events(call.app), blocking_message(call.app), std::nullopt};
  auto optimize = [window = call.window_label, import_id, file_name, context] {
    return optimize_pdf_for_import(pdf_import_jobs(), pdf_optimization_jobs(), window, import_id, file_name, context);
  };
  auto run = co_await run_blocking(std::move(optimize));
  if (!run) co_return failed("PDF optimization task failed: " + run.error());
  if (!*run) co_return failed(run->error());
  co_return ok_null();
}

awaitable<CommandResult> check_pdf_optimization(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto import_id, args.required<std::string>("importJobId", decode_text));
  WF_CO_TRY(auto job_id, args.optional<std::string>("jobId", decode_text));
  auto inspect = [import_id, job_id] {
    return check_pdf_import_task(pdf_import_jobs(), pdf_inspection_jobs(), import_id, job_id);
  };
  auto check = co_await run_blocking(std::move(inspect));
  if (!check) co_return failed("PDF optimization check task failed: " + check.error());
  if (!*check) co_return ok_null();
  co_return json::value(**check);
}

CommandResult cancel_pdf_optimization_command(CommandCall& call) {
  Args args(call);
  WF_TRY(auto job_id, args.required<std::string>("jobId", decode_text));
  WF_TRY_VOID(pdf_optimization_jobs().cancel(call.window_label, job_id, window_events(call.app)));
  return ok_null();
}

CommandResult cancel_pdf_inspection_command(CommandCall& call) {
  Args args(call);
  WF_TRY(auto job_id, args.required<std::string>("jobId", decode_text));
  pdf_inspection_jobs().cancel(job_id);
  return ok_null();
}

awaitable<CommandResult> scan_pdf_text_content_command(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto pdf_data, args.optional<std::string>("pdfData", decode_pdf_data));
  WF_CO_TRY(auto import_id, args.optional<std::string>("importJobId", decode_text));
  WF_CO_TRY(auto job_id, args.optional<std::string>("jobId", decode_text));
  auto count_words = [pdf = to_bytes(pdf_data), import_id, job_id] {
    return scan_pdf_text_content(pdf_import_jobs(), pdf_inspection_jobs(), pdf, import_id, job_id);
  };
  auto scan = co_await run_blocking(std::move(count_words));
  if (!scan) co_return failed("PDF scan task failed: " + scan.error());
  if (!*scan) co_return failed(scan->error());
  if (!scan->value()) co_return ok_null();
  co_return json_of_text(*scan->value());
}

awaitable<CommandResult> migrate_cue_positions_from_pdfs_command(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto old_pdf, args.required<std::string>("oldPdfData", decode_pdf_data));
  WF_CO_TRY(auto new_pdf, args.optional<std::string>("newPdfData", decode_pdf_data));
  WF_CO_TRY(auto new_job, args.optional<std::string>("newPdfJobId", decode_text));
  WF_CO_TRY(auto cues, args.required<std::string>("cuesJson", decode_text));
  WF_CO_TRY(auto job_id, args.optional<std::string>("jobId", decode_text));
  MigrateFromPdfsRequest request{to_bytes(old_pdf), to_bytes(new_pdf), std::move(new_job), std::move(cues),
                                 std::move(job_id)};
  auto migrate = [request = std::move(request), events = window_events(call.app), window = call.window_label] {
    MigrationProgress progress(events, window);
    return migrate_cue_positions_from_pdfs(request, pdf_import_jobs(), pdf_inspection_jobs(), progress);
  };
  auto run = co_await run_blocking(std::move(migrate));
  if (!run) co_return failed("PDF migration task failed: " + run.error());
  if (!*run) co_return failed(run->error());
  if (!run->value()) co_return ok_null();
  co_return json::value(*run->value());
}

CommandResult migrate_cue_positions_command(CommandCall& call) {
  Args args(call);
  WF_TRY(auto old_doc, args.required<std::string>("oldDocJson", decode_text));
  WF_TRY(auto new_doc, args.required<std::string>("newDocJson", decode_text));
  WF_TRY(auto cues, args.required<std::string>("cuesJson", decode_text));
  WF_TRY(auto report, migrate_cue_positions_json(old_doc, new_doc, cues));
  return json::value(report);
}

// The import dialog's last step: the job's PDF becomes a new document, and the asking window
// closes. The job is gone afterwards, whether or not the document came.
awaitable<CommandResult> new_document_from_pdf(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto job, args.required<std::string>("importJobId", decode_text));
  WF_CO_TRY(auto pdf_path, args.optional<std::string>("pdfPath", decode_text));
  WF_CO_TRY(auto save_directory, args.optional<std::string>("saveDirectory", decode_text));
  (void)save_directory;  // the save dialog suggests the PDF's own folder
  PdfBytes bytes = pdf_import_jobs().consume(job);
  if (!bytes) co_return failed("PDF import job not found: " + job);
  auto global = call.app->global();
  if (!global) co_return failed(actor::ActorSendError::not_running().text);
  std::optional<fs::path> source;
  if (pdf_path) source = fs::path(*pdf_path);
  InitializeDocumentInstanceActorFromPdf message{std::string(bytes->begin(), bytes->end()), std::move(source)};
  bytes.reset();
  auto number = co_await global->ask(std::move(message));
  if (!number) co_return failed(number.error().text);
  if (*number) (void)call.app->shell.close_window(call.window_label);
  co_return ok_null();
}

}  // namespace

void add_pdf_commands(CommandTable& t) {
  t["load_pdf_import_file"] = AsyncBody(load_pdf_import_file_command);
  t["pick_pdf_import_file"] = AsyncBody(pick_pdf_import_file);
  t["get_pdf_import_bytes"] = SyncBody(get_pdf_import_bytes_command);
  t["clear_pdf_import_job"] = SyncBody(clear_pdf_import_job_command);
  t["take_pending_pdf_import_command"] = SyncBody(take_pending_pdf_import_command);
  t["optimize_pdf_for_import"] = AsyncBody(optimize_pdf_for_import_command);
  t["check_pdf_optimization"] = AsyncBody(check_pdf_optimization);
  t["cancel_pdf_optimization_command"] = SyncBody(cancel_pdf_optimization_command);
  t["cancel_pdf_inspection_command"] = SyncBody(cancel_pdf_inspection_command);
  t["scan_pdf_text_content"] = AsyncBody(scan_pdf_text_content_command);
  t["migrate_cue_positions_from_pdfs"] = AsyncBody(migrate_cue_positions_from_pdfs_command);
  t["migrate_cue_positions"] = SyncBody(migrate_cue_positions_command);
  t["new_document_from_pdf"] = AsyncBody(new_document_from_pdf);
}

}  // namespace wrenfold::app
