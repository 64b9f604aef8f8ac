// A handler read of one entry on a show just loaded from a snapshot: a map of 2,000 cues (each a
// child map), a list of their 2,000 ids and a movable list of the same ids. map_get/1 reads one
// map key, map_len/1 the map's length, list_get/1 and movable_get/1 one element, list_len/1 and
// movable_len/1 a length; each iteration loads the snapshot into a fresh document (not timed) and
// times the one read, which is the first touch of its container. live_walk/1 times the walk
// over the containers alive in the loaded state (what a state-only or shallow export makes).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/handler/container_reads.hpp"

namespace {

constexpr int kCues = 2000;

const kelm::Bytes& show_snapshot() {
  static const kelm::Bytes snapshot = [] {
    kelm::KelmDoc doc(1);
    kelm::MapHandler cues = doc.get_map("cues");
    kelm::ListHandler order = doc.get_list("order");
    kelm::MovableListHandler running = doc.get_movable_list("running");
    (void)doc.edit([&](kelm::Transaction& t) -> base::Result<void, kelm::KelmError> {
      for (int i = 0; i < kCues; ++i) {
        const std::string id = "q" + std::to_string(i);
        WF_TRY(kelm::Handler cue, cues.insert_container(&t, id, kelm::Handler(kelm::MapHandler())));
        kelm::MapHandler fields = *cue.get_if<kelm::MapHandler>();
        WF_TRY_VOID(fields.insert(&t, "label", kelm::KelmValue::string("LX " + std::to_string(i))));
        WF_TRY_VOID(fields.insert(&t, "page", kelm::KelmValue(static_cast<std::int64_t>(i / 40))));
        WF_TRY_VOID(order.insert(&t, static_cast<std::uint64_t>(i), kelm::KelmValue::string(id)));
        WF_TRY_VOID(running.push(&t, kelm::KelmValue::string(id)));
      }
      return {};
    });
    return *doc.export_blob(kelm::ExportSnapshot{});
  }();
  return snapshot;
}

template <class Read>
void read_once(benchmark::State& state, const Read& read) {
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<kelm::KelmDoc> doc;
    doc.emplace(2);
    if (!doc->import(show_snapshot())) state.SkipWithError("the snapshot does not load");
    state.ResumeTiming();
    benchmark::DoNotOptimize(read(*doc));
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}

void map_get(benchmark::State& state) {
  read_once(state, [](kelm::KelmDoc& doc) { return kelm::map_get(doc.get_map("cues"), "q1234").has_value(); });
}
void map_len(benchmark::State& state) {
  read_once(state, [](kelm::KelmDoc& doc) { return doc.get_map("cues").len(); });
}
void list_get(benchmark::State& state) {
  read_once(state, [](kelm::KelmDoc& doc) { return kelm::list_get(doc.get_list("order"), 1234).has_value(); });
}
void list_len(benchmark::State& state) {
  read_once(state, [](kelm::KelmDoc& doc) { return doc.get_list("order").len(); });
}

void movable_get(benchmark::State& state) {
  read_once(state,
            [](kelm::KelmDoc& doc) { return kelm::list_get(doc.get_movable_list("running"), 1234).has_value(); });
}
void movable_len(benchmark::State& state) {
  read_once(state, [](kelm::KelmDoc& doc) { return doc.get_movable_list("running").len(); });
}

std::size_t walk_live(kelm::KelmDoc& doc) {
  std::lock_guard lock(doc.core()->state_lock());
  auto live = doc.core()->doc_state_locked().live_containers();
  return live ? (*live)->size() : 0;
}
void live_walk(benchmark::State& state) {
  read_once(state, walk_live);
}

BENCHMARK(map_get)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(map_len)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(list_get)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(list_len)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(movable_get)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(movable_len)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(live_walk)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
