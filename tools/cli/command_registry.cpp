#include "tools/cli/command_registry.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace tools {
namespace {

std::vector<SubcommandInfo>& registry() {
  static std::vector<SubcommandInfo> commands;
  return commands;
}

void print_usage(const std::string& tool_name, std::ostream& out) {
  auto commands = registry();
  std::sort(commands.begin(), commands.end(),
            [](const SubcommandInfo& a, const SubcommandInfo& b) { return a.name < b.name; });
  out << "usage: " << tool_name << " COMMAND [ARGS...]\n\ncommands:\n";
  for (const auto& command : commands) out << "  " << command.name << " " << command.usage << "\n";
}

}  // namespace

Subcommand::Subcommand(std::string name, std::string usage, SubcommandMain run) {
  registry().push_back({std::move(name), std::move(usage), std::move(run)});
}

int run_tool(const std::string& tool_name, int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
    print_usage(tool_name, argc < 2 ? std::cerr : std::cout);
    return argc < 2 ? 2 : 0;
  }
  const std::string name = argv[1];
  for (const auto& command : registry()) {
    if (command.name == name) return command.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::cerr << tool_name << ": unknown command '" << name << "'\n";
  print_usage(tool_name, std::cerr);
  return 2;
}

std::string read_stdin() {
  // Plain reads: reopening stdin fails when it is a socket (as Node's child processes get).
  std::string contents;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) contents.append(buffer, n);
  return contents;
}

bool read_file(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace tools
