// Subcommands of the developer tools (wftool, kelmtool).
//
// Each subcommand lives in its own source file beside the tool's main and registers itself with
// a static `Subcommand` object, so adding one never touches another's file. The registry answers
// `TOOL`, `TOOL -h|--help|help` (the list of commands, aligned with their arguments), and
// `TOOL help COMMAND` or `TOOL COMMAND -h|--help` (the command's own help) itself.
//
// Messages follow one form: "TOOL COMMAND: FILE: reason" (or "TOOL COMMAND: reason" when no file
// is concerned) on standard error, the system's own text after the prefix; usage faults exit 2,
// every other failure 1.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tools {

// Runs a subcommand with the arguments after its name; returns the process exit code.
using SubcommandMain = std::function<int(const std::vector<std::string>& args)>;

struct SubcommandInfo {
  std::string name;
  std::string arguments;  // "FILE", "IN OUT" (may be empty)
  std::string summary;    // one line: what the subcommand does
  std::string details;    // more lines for the command's own help (may be empty)
  SubcommandMain run;
};

struct Subcommand {
  explicit Subcommand(SubcommandInfo info);
  // `usage` is the arguments, two spaces and the summary ("FILE  print ...").
  Subcommand(std::string name, std::string usage, SubcommandMain run);
};

// The tool's whole main: dispatches argv[1] to its subcommand, or prints help.
int run_tool(const std::string& tool_name, int argc, char** argv);

// "TOOL COMMAND: FILE: reason" / "TOOL COMMAND: reason" on standard error; both return 1.
int file_error(std::string_view command, std::string_view file, std::string_view reason);
int command_error(std::string_view command, std::string_view reason);
// "usage: TOOL COMMAND ARGUMENTS" and a pointer to the help on standard error; returns 2.
int usage_error(std::string_view command);

// Binary-safe reads, refused with the system's text (a missing file, a folder, a FIFO or device,
// more than `max_bytes`) before more than the limit is read.
inline constexpr std::size_t kDefaultInputLimit = std::size_t{256} << 20;
base::Result<std::string, std::string> read_input_file(const std::string& path,
                                                       std::size_t max_bytes = kDefaultInputLimit);
// Standard input past the limit is refused with "input too large: more than N bytes".
base::Result<std::string, std::string> read_stdin(std::size_t max_bytes = kDefaultInputLimit);

// The older form: false when the file cannot be read (the reason is lost; prefer the above).
bool read_file(const std::string& path, std::string& contents);

// "512 MiB"
std::string size_text(std::size_t bytes);

}  // namespace tools
