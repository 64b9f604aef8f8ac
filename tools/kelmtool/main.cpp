// kelmtool: the Kelm engine's formats on the command line (blobs, key-value tables, traces).
// Each subcommand is a file of its own beside this one.
#include "tools/cli/command_registry.hpp"

int main(int argc, char** argv) { return tools::run_tool("kelmtool", argc, argv); }
