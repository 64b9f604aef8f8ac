// Recorded text-editing sessions (JSON, gzipped or not): a start text, the expected end text and
// transactions of patches [position in code points, deleted count, inserted text]. Replaying a
// sequential trace through the rich-text rope must give its end text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace wrenfold {

struct TracePatch {
  std::uint64_t pos = 0;
  std::uint64_t del = 0;
  std::string insert;
};

struct EditingTrace {
  std::string start_content;
  std::string end_content;
  std::vector<TracePatch> patches;  // every transaction's patches, in order
  // Some transaction names parents other than the one before it: a concurrent trace, whose end
  // text needs a merge of branches rather than one sequence of patches.
  bool concurrent = false;
};

// Reads a trace file; gzip is recognised by its magic bytes, and refused while it inflates past
// `max_inflated` bytes. A text that is no trace says why: "not a trace: " and a JSON syntax
// error with its position, trailing data, invalid UTF-8, a lone surrogate escape, nesting too
// deep, no object, a startContent that is not a string (or none in a sequential trace), no txns
// array. A trace marked "kind": "concurrent", or with parents other than the transaction before,
// is concurrent.
inline constexpr std::size_t kDefaultMaxInflatedTrace = std::size_t{1} << 30;
base::Result<EditingTrace, std::string> read_editing_trace(const std::string& path);
base::Result<EditingTrace, std::string> parse_editing_trace(const std::string& bytes,
                                                            std::size_t max_inflated = kDefaultMaxInflatedTrace);

// Applies every patch in order to the start text; refuses a patch outside the text.
base::Result<std::string, std::string> replay_editing_trace(const EditingTrace& trace);

}  // namespace wrenfold
