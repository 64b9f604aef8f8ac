// wftool: the show model on the command line (reading, normalising and upgrading show files,
// applying transforms). Each subcommand is a file of its own beside this one.
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "tools/cli/command_registry.hpp"

int main(int argc, char** argv) {
  // Log lines (the reader's repair warning) go to standard error, never into a command's output.
  spdlog::set_default_logger(spdlog::stderr_logger_st("wftool"));
  return tools::run_tool("wftool", argc, argv);
}
