// wftool: the show model on the command line (reading, normalising and upgrading show files,
// applying transforms). Each subcommand is a file of its own beside this one.
#include "tools/cli/command_registry.hpp"

int main(int argc, char** argv) { return tools::run_tool("wftool", argc, argv); }
