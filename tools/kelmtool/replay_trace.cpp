// kelmtool replay-trace [OPTIONS] TRACE: replays a sequential editing trace through the
// rich-text rope or a Kelm document and writes the final text on standard output.
#include <cstdio>
#include <iostream>

#include "tools/cli/command_registry.hpp"
#include "tools/editing_trace/editing_trace.hpp"
#include "tools/kelmtool/input_limits.hpp"
#include "tools/kelmtool/replay_trace_options.hpp"

namespace {

constexpr const char* kCommand = "replay-trace";

// Reads and parses the trace; a failure is reported and gives the exit code.
base::Result<wrenfold::EditingTrace, int> load_trace(const std::string& path) {
  // Two limits apply: this one to the file as stored, and the one passed to the parser to the text
  // once inflated, since a small gzip file can unpack to far more than its own size.
  auto bytes = tools::read_input_file(path, kelmtool::kTraceLimit);
  if (!bytes) return base::Err(tools::file_error(kCommand, path, bytes.error()));
  auto trace = wrenfold::parse_editing_trace(*bytes, kelmtool::kInflatedTraceLimit);
  if (!trace) return base::Err(tools::file_error(kCommand, path, trace.error()));
  // Patches are applied one after another to a single text, so positions meant for another
  // branch's text would land in the wrong place.
  if (trace->concurrent) {
    return base::Err(tools::file_error(kCommand, path,
                                       "a concurrent trace (transactions with other parents); only sequential traces "
                                       "can be replayed"));
  }
  // The value is moved out because the returned Result has another error type, and copying a large
  // trace would be costly.
  return std::move(*trace);
}

int replay_trace(const std::vector<std::string>& args) {
  const auto options = kelmtool::parse_replay_options(args);
  if (!options) return tools::usage_error(kCommand);
  auto trace = load_trace(options->trace_path);
  // load_trace has already reported the failure; its error is the exit code itself.
  if (!trace) return trace.error();
  auto replayed = kelmtool::replay_with_options(*trace, *options);
  if (!replayed) return tools::file_error(kCommand, options->trace_path, replayed.error());
  // Written by size and without a closing newline, so standard output carries just the replayed
  // text and can be compared byte for byte. The statistics go to standard error, which keeps them
  // out of it.
  std::fwrite(replayed->text.data(), 1, replayed->text.size(), stdout);
  if (options->stats) kelmtool::print_replay_stats(*replayed);
  return 0;
}

tools::Subcommand replay_trace_cmd{{
    kCommand, "TRACE", "replay a sequential editing trace and print the final text",
    "TRACE is a JSON editing trace, gzipped or not: {\"startContent\": text, \"endContent\": text, \"txns\":\n"
    "[{\"parents\": [...], \"patches\": [[position, deleted, inserted], ...]}, ...]}, positions in code points.\n"
    "Only sequential traces (each transaction's parent the one before it) are replayed, through the rich-text\n"
    "rope; a concurrent trace is refused. --via-document replays through the text container of a Kelm document,\n"
    "one commit per patch, or one commit for the whole trace with --one-commit; --stats prints\n"
    "\"replay_ms=... ops_per_s=... peak_rss_kb=...\" on standard error (the replay alone). TRACE is read up to " +
        tools::size_text(kelmtool::kTraceLimit) + ", and up to " + tools::size_text(kelmtool::kInflatedTraceLimit) +
        " once decompressed.",
    replay_trace}};

}  // namespace
