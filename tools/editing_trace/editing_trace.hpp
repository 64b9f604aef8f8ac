// Recorded text-editing sessions (JSON, gzipped or not): a start text, the expected end text and
// transactions of patches [position in code points, deleted count, inserted text]. Replaying a
// sequential trace through the rich-text rope must give its end text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace wrenfold {

struct TracePatch {
  std::uint64_t pos = 0;
  std::uint64_t del = 0;
  std::string insert;
};

// One transaction: its author, the earlier transactions it applies after (indexes; merged when
// more than one), and its patches patches[first_patch, first_patch + patch_count).
struct TraceTxn {
  std::uint32_t agent = 0;
  std::vector<std::size_t> parents;
  std::size_t first_patch = 0;
  std::size_t patch_count = 0;
};

struct EditingTrace {
  std::string start_content;
  std::string end_content;
  std::vector<TracePatch> patches;  // every transaction's patches, in order
  std::vector<TraceTxn> txns;       // parents default to the transaction before
  // Some transaction names parents other than the one before it: a concurrent trace, whose end
  // text needs a merge of branches rather than one sequence of patches.
  bool concurrent = false;
};

// Reads a trace file; gzip is recognised by its magic bytes, and refused while it inflates past
// `max_inflated` bytes. A text that is no trace says why: "not a trace: " and a JSON syntax
// error with its position, trailing data, invalid UTF-8, a lone surrogate escape, nesting too
// deep, no object, a startContent that is not a string (or none in a sequential trace), no txns
// array. A trace marked "kind": "concurrent", or with parents other than the transaction before,
// is concurrent. A parent index must name an earlier transaction ("transaction N has a bad
// parent").
// A trace file is read only when it is a regular file of at most `max_file` bytes (else the
// file reader's text: "Is a directory (os error 21)", "File too large (os error 27): ..."),
// after the path and ": ".
inline constexpr std::size_t kDefaultMaxInflatedTrace = std::size_t{1} << 30;
inline constexpr std::size_t kDefaultMaxTraceFile = std::size_t{256} << 20;
base::Result<EditingTrace, std::string> read_editing_trace(const std::string& path,
                                                           std::size_t max_file = kDefaultMaxTraceFile,
                                                           std::size_t max_inflated = kDefaultMaxInflatedTrace);
base::Result<EditingTrace, std::string> parse_editing_trace(const std::string& bytes,
                                                            std::size_t max_inflated = kDefaultMaxInflatedTrace);

// The sequential traces of a folder, for the replay benchmarks: the folder named by the
// environment variable WF_EDITING_TRACES, else `default_dir`; every file whose name holds ".json"
// (plain or gzipped), named by the part of its name before ".json", in name order. Files that do
// not read as a trace and concurrent traces are left out; a missing folder gives none.
struct NamedTrace {
  std::string name;
  EditingTrace trace;
};
struct TraceFolder {
  std::filesystem::path dir;
  std::vector<NamedTrace> traces;
};
TraceFolder load_sequential_traces(const std::filesystem::path& default_dir);

// Applies every patch in order to the start text; refuses a patch outside the text.
base::Result<std::string, std::string> replay_editing_trace(const EditingTrace& trace);

}  // namespace wrenfold
