#include "tools/cli/command_registry.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "app/files/atomic_file/atomic_file.hpp"

namespace tools {
namespace {

std::vector<SubcommandInfo>& registry() {
  static std::vector<SubcommandInfo> commands;
  return commands;
}

std::string& tool() {
  static std::string name = "tool";
  return name;
}

std::string synopsis(const SubcommandInfo& command) {
  return command.arguments.empty() ? command.name : command.name + " " + command.arguments;
}

const SubcommandInfo* find_command(std::string_view name) {
  for (const auto& command : registry())
    if (command.name == name) return &command;
  return nullptr;
}

void print_usage(std::ostream& out) {
  auto commands = registry();
  std::sort(commands.begin(), commands.end(),
            [](const SubcommandInfo& a, const SubcommandInfo& b) { return a.name < b.name; });
  std::size_t width = 0;
  for (const auto& command : commands) width = std::max(width, synopsis(command).size());
  out << "usage: " << tool() << " COMMAND [ARGS...]\n"
      << "       " << tool() << " help COMMAND   (or " << tool() << " COMMAND --help)\n\ncommands:\n";
  for (const auto& command : commands) {
    const std::string left = synopsis(command);
    out << "  " << left << std::string(width - left.size() + 2, ' ') << command.summary << "\n";
  }
}

void print_command_help(const SubcommandInfo& command, std::ostream& out) {
  out << "usage: " << tool() << " " << synopsis(command) << "\n\n" << command.summary << "\n";
  if (!command.details.empty()) out << "\n" << command.details << (command.details.back() == '\n' ? "" : "\n");
}

bool asks_for_help(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg == "--") return false;
    if (arg == "-h" || arg == "--help") return true;
  }
  return false;
}

int unknown_command(std::string_view name) {
  std::cerr << tool() << ": unknown command '" << name << "'\n";
  print_usage(std::cerr);
  return 2;
}

}  // namespace

Subcommand::Subcommand(SubcommandInfo info) { registry().push_back(std::move(info)); }

Subcommand::Subcommand(std::string name, std::string usage, SubcommandMain run) {
  const auto gap = usage.find("  ");
  std::string arguments = gap == std::string::npos ? std::string() : usage.substr(0, gap);
  const auto text = gap == std::string::npos ? std::string::npos : usage.find_first_not_of(' ', gap);
  std::string summary = gap == std::string::npos ? usage : text == std::string::npos ? std::string() : usage.substr(text);
  registry().push_back({std::move(name), std::move(arguments), std::move(summary), {}, std::move(run)});
}

int run_tool(const std::string& tool_name, int argc, char** argv) {
  tool() = tool_name;
  if (argc < 2) {
    print_usage(std::cerr);
    return 2;
  }
  const std::string name = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (name == "-h" || name == "--help" || name == "help") {
    if (args.empty()) {
      print_usage(std::cout);
      return 0;
    }
    const SubcommandInfo* command = find_command(args[0]);
    if (command == nullptr || args.size() > 1) return unknown_command(args.size() > 1 ? "help " + args[0] + " ..." : args[0]);
    print_command_help(*command, std::cout);
    return 0;
  }
  const SubcommandInfo* command = find_command(name);
  if (command == nullptr) return unknown_command(name);
  if (asks_for_help(args)) {
    print_command_help(*command, std::cout);
    return 0;
  }
  // The last line of defence: a command fails with a message, never with an uncaught exception.
  try {
    return command->run(args);
  } catch (const std::bad_alloc&) {
    return command_error(command->name, "out of memory");
  } catch (const std::exception& e) {
    return command_error(command->name, std::string("internal error: ") + e.what());
  }
}

int file_error(std::string_view command, std::string_view file, std::string_view reason) {
  std::cerr << tool() << " " << command << ": " << file << ": " << reason << "\n";
  return 1;
}

int command_error(std::string_view command, std::string_view reason) {
  std::cerr << tool() << " " << command << ": " << reason << "\n";
  return 1;
}

int usage_error(std::string_view name) {
  const SubcommandInfo* command = find_command(name);
  std::cerr << "usage: " << tool() << " " << (command ? synopsis(*command) : std::string(name)) << "\n"
            << "(" << tool() << " help " << name << " for more)\n";
  return 2;
}

base::Result<std::string, std::string> read_input_file(const std::string& path, std::size_t max_bytes) {
  return wrenfold::read_file_contents(path, max_bytes);
}

namespace {

base::Result<std::string, std::string> input_too_large(std::size_t max_bytes) {
  return base::Err("input too large: more than " + std::to_string(max_bytes) + " bytes");
}

// One read of standard input into `into`: the count read, 0 at its end.
base::Result<std::size_t, std::string> read_stdin_once(char* into, std::size_t room) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, into, room);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return base::Err(wrenfold::os_error_text(errno));
  }
}

}  // namespace

base::Result<std::string, std::string> read_stdin(std::size_t max_bytes) {
  // Plain reads: reopening stdin fails when it is a socket (as Node's child processes get).
  std::string contents;
  // A file on standard input sizes the buffer once: growing it copies and touches every byte
  // again, which costs more than the reading on a show of some megabytes. An eighth more is
  // reserved, untouched (so free) until used, for a caller that reuses the buffer for an output
  // of about the input's size.
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size > max_bytes) return input_too_large(max_bytes);
    contents.reserve(size + size / 8);
    char buffer[65536];
    for (;;) {
      auto n = read_stdin_once(buffer, sizeof buffer);
      if (!n) return base::Err(std::move(n).error());
      if (*n == 0) return contents;
      if (contents.size() + *n > max_bytes) return input_too_large(max_bytes);
      contents.append(buffer, *n);
    }
  }
  // Input of unknown length is read straight into pieces of a mebibyte, left uninitialised until the kernel
  // writes them, and joined once at its end: a buffer grown as it fills touches each byte about
  // three times (a page fault per first touch is dear here), and input past the limit, refused
  // in the end, paid that for nothing.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::vector<std::unique_ptr<char[]>> pieces;
  std::size_t total = 0;
  for (std::size_t filled = kPiece;;) {
    if (filled == kPiece) {
      pieces.push_back(std::make_unique_for_overwrite<char[]>(kPiece));
      filled = 0;
    }
    auto n = read_stdin_once(pieces.back().get() + filled, kPiece - filled);
    if (!n) return base::Err(std::move(n).error());
    if (*n == 0) break;
    filled += *n;
    total += *n;
    if (total > max_bytes) return input_too_large(max_bytes);
  }
  contents.reserve(total + total / 8);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    contents.append(pieces[i].get(), std::min(kPiece, total - i * kPiece));
  return contents;
}

bool read_file(const std::string& path, std::string& contents) {
  auto read = read_input_file(path);
  if (!read) return false;
  contents = std::move(*read);
  return true;
}

std::string size_text(std::size_t bytes) {
  if (bytes % (std::size_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace tools
