// Linked into every native test program. Test data is named by paths relative to the build
// folder (so the compiled objects are the same in every clone), and ctest starts the programs
// there; started from anywhere else, a program first moves to that folder, the parent of the
// tests/ folder it sits in.
#include <filesystem>
#include <system_error>

namespace {

[[maybe_unused]] const bool kInBuildFolder = [] {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) std::filesystem::current_path(program.parent_path().parent_path(), ec);
  return !ec;
}();

}  // namespace
