// kelmtool replay-trace TRACE: replays a sequential editing trace through the rich-text rope and
// writes the final text on standard output.
#include <cstdio>
#include <iostream>

#include "tools/cli/command_registry.hpp"
#include "tools/editing_trace/editing_trace.hpp"
#include "tools/kelmtool/replay_trace_options.hpp"

namespace {

tools::Subcommand cmd{
    "replay-trace", "TRACE [--via-document [--one-commit]] [--stats]  replay an editing trace (JSON, gzipped or not) and print the final text",
    [](const std::vector<std::string>& args) -> int {
      if (kelmtool::has_replay_options(args)) return kelmtool::run_replay_with_options(args);
      if (args.size() != 1) {
        std::cerr << "usage: kelmtool replay-trace TRACE\n";
        return 2;
      }
      auto trace = wrenfold::read_editing_trace(args[0]);
      if (!trace.ok()) {
        std::cerr << "kelmtool replay-trace: " << trace.error() << "\n";
        return 1;
      }
      if (trace->concurrent) {
        std::cerr << "kelmtool replay-trace: " << args[0]
                  << " is a concurrent trace; only sequential traces can be replayed\n";
        return 1;
      }
      auto text = wrenfold::replay_editing_trace(*trace);
      if (!text.ok()) {
        std::cerr << "kelmtool replay-trace: " << text.error() << "\n";
        return 1;
      }
      std::fwrite(text->data(), 1, text->size(), stdout);
      return 0;
    }};

}  // namespace
