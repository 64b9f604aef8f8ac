// kelmtool replay-trace [OPTIONS] TRACE: replays a sequential editing trace through the
// rich-text rope and writes the final text on standard output.
#include <cstdio>
#include <iostream>

#include "tools/cli/command_registry.hpp"
#include "tools/editing_trace/editing_trace.hpp"
#include "tools/kelmtool/input_limits.hpp"

namespace {

constexpr const char* kCommand = "replay-trace";

// The command line, read before anything runs; options go here as they are added.
struct ReplayOptions {
  std::string trace_path;
};

// Nothing when the arguments do not fit (a usage fault).
std::optional<ReplayOptions> parse_options(const std::vector<std::string>& args) {
  ReplayOptions options;
  bool have_path = false;
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] == '-') return std::nullopt;  // no options yet
    if (have_path) return std::nullopt;
    options.trace_path = arg;
    have_path = true;
  }
  if (!have_path) return std::nullopt;
  return options;
}

// Reads and parses the trace; a failure is reported and gives the exit code.
base::Result<wrenfold::EditingTrace, int> load_trace(const std::string& path) {
  auto bytes = tools::read_input_file(path, kelmtool::kTraceLimit);
  if (!bytes) return base::Err(tools::file_error(kCommand, path, bytes.error()));
  auto trace = wrenfold::parse_editing_trace(*bytes, kelmtool::kInflatedTraceLimit);
  if (!trace) return base::Err(tools::file_error(kCommand, path, trace.error()));
  if (trace->concurrent) {
    return base::Err(tools::file_error(kCommand, path,
                                       "a concurrent trace (transactions with other parents); only sequential traces "
                                       "can be replayed"));
  }
  return std::move(*trace);
}

int replay_trace(const std::vector<std::string>& args) {
  const auto options = parse_options(args);
  if (!options) return tools::usage_error(kCommand);
  auto trace = load_trace(options->trace_path);
  if (!trace) return trace.error();
  auto text = wrenfold::replay_editing_trace(*trace);
  if (!text) return tools::file_error(kCommand, options->trace_path, text.error());
  std::fwrite(text->data(), 1, text->size(), stdout);
  return 0;
}

tools::Subcommand cmd{{
    kCommand, "TRACE", "replay a sequential editing trace and print the final text",
    "TRACE is a JSON editing trace, gzipped or not: {\"startContent\": text, \"endContent\": text, \"txns\":\n"
    "[{\"parents\": [...], \"patches\": [[position, deleted, inserted], ...]}, ...]}, positions in code points.\n"
    "Only sequential traces (each transaction's parent the one before it) are replayed, through the rich-text\n"
    "rope; a concurrent trace is refused. TRACE is read up to " +
        tools::size_text(kelmtool::kTraceLimit) + ", and up to " + tools::size_text(kelmtool::kInflatedTraceLimit) +
        " once decompressed.",
    replay_trace}};

}  // namespace
