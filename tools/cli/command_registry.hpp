// Subcommands of the developer tools (wftool, kelmtool).
//
// Each subcommand lives in its own source file beside the tool's main and registers itself with
// a static `Subcommand` object, so adding one never touches another's file.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tools {

// Runs a subcommand with the arguments after its name; returns the process exit code.
using SubcommandMain = std::function<int(const std::vector<std::string>& args)>;

struct SubcommandInfo {
  std::string name;
  std::string usage;  // one line: the arguments and what the subcommand does
  SubcommandMain run;
};

struct Subcommand {
  Subcommand(std::string name, std::string usage, SubcommandMain run);
};

// The tool's whole main: dispatches argv[1] to its subcommand, or prints the list.
int run_tool(const std::string& tool_name, int argc, char** argv);

// Reads standard input to its end (binary-safe).
std::string read_stdin();

// Reads a whole file; false when it cannot be opened or read.
bool read_file(const std::string& path, std::string& contents);

}  // namespace tools
