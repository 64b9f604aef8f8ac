/*
 * Times small commits on a show of 100 or 1000 cues, once plain and once with an undo manager
 * attached, so the two captures differ by what the manager adds to a commit. Show loads the cues
 * in one commit outside the timed loop; the benchmarks then open their own transactions against
 * the middle of the cue list.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kelm/txn/transaction.hpp"
#include "kelm/undo/undo_manager.hpp"

namespace kelm {
namespace {

// A show of `cues` cue maps, each with a list of pages, loaded by a commit nobody takes back;
// with an undo manager attached when `undo` is set.
struct Show {
  KelmDoc doc{1};
  std::optional<UndoManager> undo;

  Show(std::int64_t cues, bool with_undo) {
    // Attached before the load, yet the load's origin "load:show" falls under the excluded prefix
    // "load:"; the timed commits have an empty origin, which does not.
    if (with_undo) undo.emplace(doc, UndoOptions{.max_undo_steps = 100, .exclude_origin_prefixes = {"load:"}});
    auto txn = Transaction::start(doc.core(), "load:show");
    ListHandler list = doc.get_list("cues");
    for (std::int64_t i = 0; i < cues; ++i) {
      // The cue and its pages are filled with a null transaction, before they belong to the
      // document; only the final insert_container puts the finished tree in under txn.
      MapHandler cue;
      (void)cue.insert(nullptr, "id", KelmValue::string("cue-" + std::to_string(i)));
      (void)cue.insert(nullptr, "cueNumber", KelmValue::string(std::to_string(i)));
      ListHandler pages;
      (void)pages.insert(nullptr, 0, KelmValue(i % 40));
      (void)cue.insert_container(nullptr, "pages", Handler(pages));
      (void)list.insert_container(&*txn, list.len(), Handler(cue));
    }
    txn->commit();
  }

  MapHandler cue(std::uint64_t at) {
    // The list's value holds container ids, which handler_for turns into a handler; `at` must be
    // below the list's length.
    const KelmValue cues = doc.get_list("cues").get_value();
    return *handler_for(doc.core(), cues.as_list()[at].as_container()).get_if<MapHandler>();
  }
};

void edit_one_field(benchmark::State& state, bool with_undo) {
  Show show(state.range(0), with_undo);
  MapHandler cue = show.cue(static_cast<std::uint64_t>(state.range(0) / 2));
  std::int64_t n = 0;
  for (auto _ : state) {
    // n grows with each pass, so each commit writes a value that differs from the stored one.
    auto txn = Transaction::start(show.doc.core(), "");
    (void)cue.insert(&*txn, "notes", KelmValue(n++));
    txn->commit();
  }
}

void add_and_remove_a_cue(benchmark::State& state, bool with_undo) {
  Show show(state.range(0), with_undo);
  ListHandler cues = show.doc.get_list("cues");
  const std::uint64_t middle = static_cast<std::uint64_t>(state.range(0) / 2);
  for (auto _ : state) {
    // Adding and then deleting at the same index restores the list's length, so the show does not
    // grow over the run; one iteration is two commits.
    for (bool add : {true, false}) {
      auto txn = Transaction::start(show.doc.core(), "");
      if (add) (void)cues.insert(&*txn, middle, KelmValue::string("standby"));
      else (void)cues.delete_range(&*txn, middle, 1);
      txn->commit();
    }
  }
}

BENCHMARK_CAPTURE(edit_one_field, plain, false)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(edit_one_field, undo, true)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(add_and_remove_a_cue, plain, false)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(add_and_remove_a_cue, undo, true)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace kelm

BENCHMARK_MAIN();
