// PDFs made at test time by real tools (ReportLab through make_script_pdf.py, img2pdf), in a
// fresh temporary folder per test program.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace wrenfold::testing {

// A folder of its own, removed when the test program ends.
struct TemporaryFolder {
  explicit TemporaryFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    path = mkdtemp(pattern.data());
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

inline std::filesystem::path fixture_folder() {
  static const TemporaryFolder folder("wf-pdf-");
  return folder.path;
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline int run(const std::string& command) { return std::system(command.c_str()); }

// A script PDF of `pages` pages; `options` as make_script_pdf.py takes them.
inline std::filesystem::path script_pdf(const std::string& name, int pages, const std::string& options = "") {
  const auto path = fixture_folder() / name;
  if (!std::filesystem::exists(path))
    EXPECT_EQ(run(std::string(WF_SCRIPT_PDF_MAKER) + " " + path.string() + " " + std::to_string(pages) + " " + options), 0);
  return path;
}

}  // namespace wrenfold::testing
