#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "app/shell/headless_shell.hpp"
#include "app/state/document_actor.hpp"
#include "app/state/document_window_sync.hpp"
#include "app/state/document_windows.hpp"
#include "common/show/show_file.hpp"
#include "common/window_labels/window_labels.hpp"
#include "kelm/doc/deep_value_with_ids.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/txn/transaction.hpp"

namespace wrenfold::app {
namespace {

constexpr int kEditsPerBatch = 10;

Uuid numbered_uuid(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return Uuid::from_literal(text);
}

ShowFile show_of(int cues) {
  ShowFile show = default_show_file();
  for (int i = 0; i < cues; ++i) {
    CueState cue;
    cue.id = numbered_uuid(i);
    cue.cueNumber = std::to_string(i + 1);
    cue.cueCategory = show.cueCategories.front().id;
    cue.cueDescription = "Lights up on the garden";
    show.cues.push_back(std::move(cue));
  }
  return show;
}

// An open document of `cues` cues with its script window, and a window's replica of its show
// that types into one cue's notes; each keystroke is one update for the core.
struct OpenShow {
  shell::HeadlessShell shell;
  boost::asio::io_context io;
  std::shared_ptr<App> app;
  std::shared_ptr<DocumentState> state;
  kelm::KelmDoc replica{7};
  kelm::MapHandler typed_cue;
  CrdtUpdateOrigin origin{FrontendOrigin{*parse_window_label("Document:1-Pdf")}};
  int keystrokes = 0;

  explicit OpenShow(int cues) {
    shell.keep_records(false);
    AppConfig config;
    config.settings_file = (std::filesystem::temp_directory_path() / "wf-edit-batch-bench-settings.json").string();
    app = std::make_shared<App>(shell, io.get_executor(), config);
    DocumentInitRecord record;
    record.show_file = show_of(cues);
    record.document_number = 1;
    auto opened = initialize_document_instance(app, std::move(record));
    if (!opened) std::abort();
    state = *opened;
    auto snapshot = state->show_doc->doc().export_blob(kelm::ExportSnapshot{});
    if (!snapshot || !replica.import(*snapshot)) std::abort();
    const kelm::KelmValue list = replica.get_list("cues").get_value();
    typed_cue = *kelm::handler_for(replica.core(), list.as_list()[list.as_list().size() / 2].as_container())
                     .get_if<kelm::MapHandler>();
    // The first keystroke marks the document edited; the batches measure the ones after it.
    for (const auto& update : next_batch(1)) apply_crdt_update(*state, update, origin, CrdtDocKind::Show);
  }

  std::vector<kelm::Bytes> next_batch(int edits) {
    std::vector<kelm::Bytes> batch;
    for (int i = 0; i < edits; ++i) {
      const kelm::VersionVector before = replica.oplog_vv();
      auto txn = kelm::Transaction::start(replica.core(), "");
      (void)typed_cue.insert(&*txn, "cueNotes", kelm::KelmValue::string("Standby " + std::to_string(++keystrokes)));
      txn->commit();
      batch.push_back(*replica.export_updates(before));
    }
    return batch;
  }
};

void edit_batch(benchmark::State& bench) {
  OpenShow show(static_cast<int>(bench.range(0)));
  for (auto _ : bench) {
    bench.PauseTiming();
    std::vector<kelm::Bytes> batch = show.next_batch(kEditsPerBatch);
    bench.ResumeTiming();
    for (const auto& update : batch) apply_crdt_update(*show.state, update, show.origin, CrdtDocKind::Show);
  }
  bench.SetItemsProcessed(bench.iterations() * kEditsPerBatch);
}

// A window's replica starting from the core's snapshot and reading it whole, heard (the pages'
// state stores subscribe before the snapshot comes) or not: the two should cost about the same.
void replica_load(benchmark::State& bench) {
  OpenShow show(static_cast<int>(bench.range(0)));
  const kelm::Bytes snapshot = *show.state->show_doc->doc().export_blob(kelm::ExportSnapshot{});
  for (auto _ : bench) {
    kelm::KelmDoc replica{9};
    if (bench.range(1)) replica.subscribe([](const kelm::DocEvent& event) { benchmark::DoNotOptimize(event.diffs.size()); });
    if (!replica.import(snapshot)) std::abort();
    benchmark::DoNotOptimize(replica.get_deep_value());
  }
}

// A loaded replica read whole again and again, as a window re-reads the show after each change
// it hears of elsewhere: records never decoded are read from their value parts each time.
void replica_reread(benchmark::State& bench) {
  OpenShow show(static_cast<int>(bench.range(0)));
  kelm::KelmDoc replica{9};
  if (!replica.import(*show.state->show_doc->doc().export_blob(kelm::ExportSnapshot{}))) std::abort();
  for (auto _ : bench) benchmark::DoNotOptimize(replica.get_deep_value());
}

// The core's own show document read whole (its states decoded by the edits that made them).
void show_deep_value(benchmark::State& bench) {
  OpenShow show(static_cast<int>(bench.range(0)));
  for (auto _ : bench) benchmark::DoNotOptimize(show.state->show_doc->doc().get_deep_value());
}

// The read the core makes on every show update: one cue's field changed through the path an
// update from a window takes, then the whole show read; only the read is timed.
void show_deep_value_after_edit(benchmark::State& bench) {
  OpenShow show(static_cast<int>(bench.range(0)));
  for (auto _ : bench) {
    bench.PauseTiming();
    for (const auto& update : show.next_batch(1)) apply_crdt_update(*show.state, update, show.origin, CrdtDocKind::Show);
    bench.ResumeTiming();
    benchmark::DoNotOptimize(show.state->show_doc->doc().get_deep_value());
  }
}

// The tree a window draws its first screen from: the core's answer (its snapshot alone, or with
// the walk of its own document in the same step), and the same walk on a replica loaded from the
// snapshot, as the page's engine does it.
void core_snapshot(benchmark::State& bench) {
  OpenShow show(static_cast<int>(bench.range(0)));
  for (auto _ : bench) {
    if (bench.range(1)) benchmark::DoNotOptimize(crdt_snapshot_with_tree(*show.state, CrdtDocKind::Show));
    else benchmark::DoNotOptimize(crdt_binary_snapshot(*show.state, CrdtDocKind::Show));
  }
}

void replica_tree(benchmark::State& bench) {
  OpenShow show(static_cast<int>(bench.range(0)));
  kelm::KelmDoc replica{9};
  if (!replica.import(*show.state->show_doc->doc().export_blob(kelm::ExportSnapshot{}))) std::abort();
  for (auto _ : bench) benchmark::DoNotOptimize(kelm::deep_value_with_ids_json(replica));
}

// The large show has `cues` cues (2,000 unless --cues=N says otherwise): opening one costs far
// more than the timed work, once per benchmark, so CTest's run that keeps the program from
// rotting opens small ones.
void register_benchmarks(std::int64_t cues) {
  benchmark::RegisterBenchmark("edit_batch", edit_batch)->Arg(100)->Arg(cues)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("replica_load", replica_load)
      ->ArgsProduct({{cues}, {0, 1}})
      ->ArgNames({"cues", "heard"})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("replica_reread", replica_reread)->Arg(cues)->ArgNames({"cues"})->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("show_deep_value", show_deep_value)->Arg(cues)->ArgNames({"cues"})->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("show_deep_value_after_edit", show_deep_value_after_edit)
      ->Arg(cues)
      ->ArgNames({"cues"})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("core_snapshot", core_snapshot)
      ->ArgsProduct({{cues}, {0, 1}})
      ->ArgNames({"cues", "tree"})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("replica_tree", replica_tree)->Arg(cues)->ArgNames({"cues"})->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace wrenfold::app

int main(int argc, char** argv) {
  std::int64_t cues = 2000;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--cues=", 0) == 0) {
      cues = std::strtoll(arg.c_str() + 7, nullptr, 10);
      if (cues < 1) {
        std::fprintf(stderr, "--cues needs a positive number: %s\n", arg.c_str());
        return 2;
      }
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  wrenfold::app::register_benchmarks(cues);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
