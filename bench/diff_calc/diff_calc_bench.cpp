// The diff calculation's costs on a document holding automerge-paper's history, one change per
// patch:
// - incremental/2000: 2,000 single-change updates imported one by one; the counters give the
//   first and the last 100 imports and their ratio (linear work keeps it near 1), as sums and
//   as medians per import (which a loaded machine's preemptions do not move);
// - checkout/100: the state moved back and forth between two versions 100 changes apart; the
//   counters give one move and a fresh import of those 100 changes, and their ratio;
// - children/N: an import that brings in N child maps, with a subscriber listening (linear: the
//   time per child stays flat from 2,000 to 20,000);
// - nested/N: an import of N maps nested in one another, with a subscriber listening (linear in
//   the depth: the events' paths share their parents' steps).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <vector>

#include "kelm/doc/kelm_doc.hpp"
#include "tools/editing_trace/editing_trace.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The author's document: the trace committed patch by patch, then `extra` single-insert
// changes, each exported as its own update; the base is the snapshot before them.
struct History {
  kelm::Bytes base;
  std::vector<kelm::Bytes> updates;
};

std::optional<History> build_history(std::size_t extra) {
  const std::filesystem::path path = std::filesystem::path(WF_TRACE_DIR) / "automerge-paper.json.gz";
  auto trace = wrenfold::read_editing_trace(path.string());
  if (!trace) return std::nullopt;
  kelm::KelmDoc author(1);
  kelm::TextHandler text = author.get_text("text");
  auto edit = [&](const wrenfold::TracePatch& p) {
    return author.edit([&](kelm::Transaction& t) -> base::Result<void, kelm::KelmError> {
      if (p.del > 0) WF_TRY_VOID(text.delete_range(&t, p.pos, p.del));
      if (!p.insert.empty()) WF_TRY_VOID(text.insert(&t, p.pos, p.insert));
      return {};
    });
  };
  for (const wrenfold::TracePatch& p : trace->patches) {
    if (!edit(p)) return std::nullopt;
  }
  History h;
  auto base = author.export_blob(kelm::ExportMode(kelm::ExportSnapshot{}));
  if (!base) return std::nullopt;
  h.base = std::move(*base);
  std::mt19937 random(7);
  for (std::size_t i = 0; i < extra; ++i) {
    kelm::VersionVector before = author.oplog_vv();
    std::uint64_t len = text.len_unicode();
    if (!edit(wrenfold::TracePatch{random() % (len + 1), 0, "x"})) return std::nullopt;
    auto update = author.export_updates(before);
    if (!update) return std::nullopt;
    h.updates.push_back(std::move(*update));
  }
  return h;
}

const History* history() {
  static const std::optional<History> h = build_history(2000);
  return h ? &*h : nullptr;
}

// The middle of a set of timings: one import takes some 50 us, so a single preemption of a
// loaded machine moves a sum of 100 of them by more than the history could.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void incremental(benchmark::State& state) {
  const History* h = history();
  if (!h) return state.SkipWithError("automerge-paper.json.gz is not at WF_TRACE_DIR");
  double first = 0, last = 0;
  std::vector<double> first_each, last_each;
  for (auto _ : state) {
    kelm::KelmDoc doc(2);
    if (!doc.import(h->base)) return state.SkipWithError("the base snapshot does not import");
    const auto start = Clock::now();
    for (std::size_t i = 0; i < h->updates.size(); ++i) {
      const auto t = Clock::now();
      if (!doc.import(h->updates[i])) return state.SkipWithError("an update does not import");
      const double took = ms_since(t);
      if (i < 100) {
        first += took;
        first_each.push_back(took);
      }
      if (i + 100 >= h->updates.size()) {
        last += took;
        last_each.push_back(took);
      }
    }
    state.SetIterationTime(ms_since(start) / 1000);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["first100_ms"] = first / n;
  state.counters["last100_ms"] = last / n;
  state.counters["last_over_first"] = last / first;
  // Per import, the median over every iteration.
  const double first_median = median(first_each), last_median = median(last_each);
  state.counters["first_median_us"] = first_median * 1000;
  state.counters["last_median_us"] = last_median * 1000;
  state.counters["median_last_over_first"] = first_median > 0 ? last_median / first_median : 0;
}

void checkout(benchmark::State& state) {
  const History* h = history();
  if (!h) return state.SkipWithError("automerge-paper.json.gz is not at WF_TRACE_DIR");
  const std::size_t apart = 100, kept = h->updates.size() - apart;
  kelm::KelmDoc doc(2);
  if (!doc.import(h->base)) return state.SkipWithError("the base snapshot does not import");
  for (std::size_t i = 0; i < kept; ++i) (void)doc.import(h->updates[i]);
  const kelm::Frontiers earlier = doc.oplog_frontiers();
  const kelm::VersionVector earlier_vv = doc.oplog_vv();
  for (std::size_t i = kept; i < h->updates.size(); ++i) (void)doc.import(h->updates[i]);
  const kelm::Frontiers later = doc.oplog_frontiers();
  // The fresh import of the same 100 changes, as one update, into the document at `earlier`.
  auto those = doc.export_updates(earlier_vv);
  if (!those) return state.SkipWithError("the 100 changes do not export");
  double import_ms = 0;
  for (int round = 0; round < 3; ++round) {
    kelm::KelmDoc fresh(3);
    (void)fresh.import(h->base);
    for (std::size_t i = 0; i < kept; ++i) (void)fresh.import(h->updates[i]);
    const auto t = Clock::now();
    if (!fresh.import(*those)) return state.SkipWithError("the 100 changes do not import");
    import_ms += ms_since(t) / 3;
  }
  // The first move replays the text's history into the kept tracker once.
  if (!doc.checkout(earlier) || !doc.checkout(later)) return state.SkipWithError("a checkout failed");
  double moves = 0, move_ms = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    if (!doc.checkout(earlier) || !doc.checkout(later)) return state.SkipWithError("a checkout failed");
    const double took = ms_since(t);
    move_ms += took;
    moves += 2;
    state.SetIterationTime(took / 1000);
  }
  state.counters["checkout_ms"] = move_ms / moves;
  state.counters["import_100_ms"] = import_ms;
  state.counters["checkout_over_import"] = move_ms / moves / import_ms;
}

// One change that puts n child maps, one key each, under a root map, in 100 groups: putting a
// child into a map copies the map for the edit's undo, so one parent of all would make the
// author's side quadratic, not the import measured here.
void children(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  kelm::KelmDoc author(1);
  kelm::MapHandler show = author.get_map("show");
  auto made = author.edit([&](kelm::Transaction& t) -> base::Result<void, kelm::KelmError> {
    for (std::size_t g = 0; g < 100; ++g) {
      WF_TRY(kelm::Handler group, show.insert_container(&t, "g" + std::to_string(g), kelm::Handler(kelm::MapHandler())));
      kelm::MapHandler group_map = *group.get_if<kelm::MapHandler>();
      for (std::size_t i = g; i < n; i += 100) {
        WF_TRY(kelm::Handler child, group_map.insert_container(&t, "c" + std::to_string(i), kelm::Handler(kelm::MapHandler())));
        kelm::MapHandler child_map = *child.get_if<kelm::MapHandler>();
        WF_TRY_VOID(child_map.insert(&t, "n", kelm::KelmValue(static_cast<std::int64_t>(i))));
      }
    }
    return {};
  });
  if (!made) return state.SkipWithError("the child maps were not made");
  auto blob = author.export_updates({});
  if (!blob) return state.SkipWithError("the update does not export");
  for (auto _ : state) {
    kelm::KelmDoc doc(2);
    std::size_t heard = 0;
    if (state.range(1) != 0) doc.subscribe([&](const kelm::DocEvent& e) { heard += e.diffs.size(); });
    if (!doc.import(*blob)) return state.SkipWithError("the update does not import");
    benchmark::DoNotOptimize(heard);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// One change that nests n maps, each the only entry of the one above it, imported with a
// subscriber listening or not: each level's event carries its path, which shares its parent's steps
// (linear: the time per level stays flat from 1,000 to 100,000).
void nested(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  kelm::KelmDoc author(1);
  auto made = author.edit([&](kelm::Transaction& t) -> base::Result<void, kelm::KelmError> {
    kelm::MapHandler at = author.get_map("show");
    for (std::size_t i = 0; i < n; ++i) {
      WF_TRY(kelm::Handler child, at.insert_container(&t, "k", kelm::Handler(kelm::MapHandler())));
      at = *child.get_if<kelm::MapHandler>();
    }
    return {};
  });
  if (!made) return state.SkipWithError("the nested maps were not made");
  auto blob = author.export_updates({});
  if (!blob) return state.SkipWithError("the update does not export");
  for (auto _ : state) {
    kelm::KelmDoc doc(2);
    std::size_t steps = 0;
    if (state.range(1) != 0) {
      doc.subscribe([&](const kelm::DocEvent& e) {
        for (const auto& d : e.diffs) steps += d.path.size();
      });
    }
    if (!doc.import(*blob)) return state.SkipWithError("the update does not import");
    benchmark::DoNotOptimize(steps);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

}  // namespace

BENCHMARK(incremental)->Name("incremental/2000")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(checkout)->Name("checkout/100")->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(children)->Name("children")->ArgNames({"n", "heard"})->ArgsProduct({{2000, 20000}, {0, 1}})->Unit(benchmark::kMillisecond);

BENCHMARK(nested)->Name("nested")->ArgNames({"n", "heard"})->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
