// Native Kelm on one editing trace for the side-by-side comparison (compare.cjs): replays the
// trace through a document's text, one commit per patch or one for the whole trace (a concurrent
// trace: one document per author, merged as the trace's parents say), then
// measures the encoded sizes and loading a snapshot and reading its text. Prints one JSON line.
//
//   kelm_crdt_native TRACE per-patch|one-commit [LIMIT]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "kelm/doc/kelm_doc.hpp"
#include "tools/editing_trace/editing_trace.hpp"
#include "tools/trace_replay/document_replay.hpp"

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int fail(const std::string& why) {
  std::cerr << "kelm_crdt_native: " << why << "\n";
  return 1;
}

bool apply_patch(kelm::TextHandler& text, kelm::Transaction& txn, const wrenfold::TracePatch& p) {
  if (p.del > 0 && !text.delete_range(&txn, p.pos, p.del)) return false;
  return p.insert.empty() || text.insert(&txn, p.pos, p.insert);
}

// A sequential trace through one document: one commit per patch, or one for the whole trace.
// Each transaction stays in the result that started it: moving it out would count a move and a
// destruction per patch that are not the engine's. Kept out of line so that a profile can count
// the replay alone (callgrind's --toggle-collect).
[[gnu::noinline]] base::Result<void, std::string> replay_sequential(const wrenfold::EditingTrace& trace,
                                                                    std::size_t limit, bool per_patch,
                                                                    kelm::KelmDoc& doc) {
  kelm::TextHandler text = doc.get_text("text");
  auto failed = [](std::size_t i) { return base::Err("patch " + std::to_string(i)); };
  auto first = kelm::Transaction::start(doc.core());
  if (!first) return base::Err(std::string("no transaction"));
  if (!trace.start_content.empty()) (void)text.insert(&*first, 0, trace.start_content);
  if (!per_patch) {
    for (std::size_t i = 0; i < limit; ++i) {
      if (!apply_patch(text, *first, trace.patches[i])) return failed(i);
    }
    first->commit();
    return {};
  }
  first->commit();
  for (std::size_t i = 0; i < limit; ++i) {
    auto txn = kelm::Transaction::start(doc.core());
    if (!txn || !apply_patch(text, *txn, trace.patches[i])) return failed(i);
    txn->commit();
  }
  return {};
}

// A concurrent trace: one document per author. Before a transaction its author imports the
// transactions of its parents' history it lacks, each as the update blob its own author exported
// after it; per-patch commits each patch, one-commit each transaction. In the end every author
// takes everything, and `doc` holds the merged document.
base::Result<void, std::string> replay_concurrent(const wrenfold::EditingTrace& trace, bool per_patch,
                                                  kelm::KelmDoc& doc) {
  std::map<std::uint32_t, std::unique_ptr<kelm::KelmDoc>> authors;
  std::map<std::uint32_t, std::vector<bool>> known;
  std::vector<kelm::Bytes> blobs(trace.txns.size());
  for (std::size_t i = 0; i < trace.txns.size(); ++i) {
    const wrenfold::TraceTxn& t = trace.txns[i];
    auto& author = authors[t.agent];
    if (!author) author = std::make_unique<kelm::KelmDoc>(kelm::PeerID{t.agent} + 10);
    std::vector<bool>& seen = known[t.agent];
    seen.resize(trace.txns.size());
    std::vector<std::size_t> missing, stack(t.parents.begin(), t.parents.end());
    while (!stack.empty()) {
      const std::size_t x = stack.back();
      stack.pop_back();
      if (seen[x]) continue;
      seen[x] = true;
      missing.push_back(x);
      stack.insert(stack.end(), trace.txns[x].parents.begin(), trace.txns[x].parents.end());
    }
    std::sort(missing.begin(), missing.end());
    for (std::size_t x : missing) {
      if (!author->import(blobs[x])) return base::Err("transaction " + std::to_string(x) + " does not import");
    }
    const kelm::VersionVector before = author->oplog_vv();
    kelm::TextHandler text = author->get_text("text");
    // One transaction per patch, or one for the trace's transaction; each commits as it goes.
    const std::size_t end = t.first_patch + t.patch_count;
    for (std::size_t j = t.first_patch; j < end;) {
      auto txn = kelm::Transaction::start(author->core());
      if (!txn) return base::Err(std::string("no transaction"));
      do {
        if (!apply_patch(text, *txn, trace.patches[j])) return base::Err("patch " + std::to_string(j));
      } while (++j < end && !per_patch);
    }
    seen[i] = true;
    auto blob = author->export_blob(kelm::ExportUpdates{before});
    if (!blob) return base::Err(std::string("export failed"));
    blobs[i] = std::move(*blob);
  }
  for (const auto& [agent, author] : authors) {
    auto all = author->export_blob(kelm::ExportUpdates{});
    if (!all || !doc.import(*all)) return base::Err("author " + std::to_string(agent) + " does not merge");
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: kelm_crdt_native TRACE per-patch|one-commit [LIMIT]");
  const std::string mode = argv[2];
  if (mode != "per-patch" && mode != "one-commit") return fail("unknown mode " + mode);
  auto trace = wrenfold::read_editing_trace(argv[1]);
  if (!trace) return fail(trace.error());
  std::size_t limit = trace->patches.size();
  // LIMIT 0 (or none) replays every patch; a concurrent trace is always replayed whole.
  if (!trace->concurrent && argc > 3 && std::stoull(argv[3]) > 0) {
    limit = std::min<std::size_t>(limit, std::stoull(argv[3]));
  }

  kelm::KelmDoc doc(1);
  const auto start = std::chrono::steady_clock::now();
  auto replayed = trace->concurrent ? replay_concurrent(*trace, mode == "per-patch", doc)
                                    : replay_sequential(*trace, limit, mode == "per-patch", doc);
  if (!replayed) return fail(replayed.error());
  const double replay_ms = ms_since(start);
  const std::string final_text = doc.get_text("text").to_string();
  const bool text_ok = limit < trace->patches.size() || final_text == trace->end_content;

  auto updates = doc.export_blob(kelm::ExportUpdates{});
  auto snapshot = doc.export_blob(kelm::ExportSnapshot{});
  if (!updates || !snapshot) return fail("export failed");
  // Timed twice, as the JavaScript peers are (their first load also compiles the loading code).
  auto load_read = [&](double& ms) -> base::Result<std::string, std::string> {
    const auto load_start = std::chrono::steady_clock::now();
    kelm::KelmDoc loaded(2);
    if (!loaded.import(*snapshot)) return base::Err(std::string("snapshot import failed"));
    std::string read_back = loaded.get_text("text").to_string();
    ms = ms_since(load_start);
    return read_back;
  };
  double cold_load_read_ms = 0, load_read_ms = 0;
  auto read_back = load_read(cold_load_read_ms);
  if (!read_back) return fail(read_back.error());
  if (*read_back != final_text) return fail("the loaded snapshot reads another text");
  (void)load_read(load_read_ms);

  std::printf(
      "{\"peer\":\"kelm-native\",\"mode\":\"%s\",\"patches\":%zu,\"replay_ms\":%.3f,\"updates_bytes\":%zu,"
      "\"snapshot_bytes\":%zu,\"load_read_ms\":%.3f,\"cold_load_read_ms\":%.3f,\"memory_kb\":%llu,\"text_ok\":%s}\n",
      mode.c_str(), limit, replay_ms, updates->size(), snapshot->size(), load_read_ms, cold_load_read_ms,
      static_cast<unsigned long long>(wrenfold::peak_rss_kb()), text_ok ? "true" : "false");
  return 0;
}
