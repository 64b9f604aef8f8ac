// Whole-file reads and replacing writes that never leave a half-written target.
//
// `replace_file_contents` writes a temporary file in the target's own folder, flushes it to
// disk and renames it over the target, so a failure at any point (no permission, disk full, a
// file-size limit) leaves the old file byte for byte as it was and removes the temporary file.
// Error texts are the operating system's, as "Permission denied (os error 13)".
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace wrenfold {

// The platform's description of an errno value: "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

base::Result<void, std::string> replace_file_contents(const std::string& path, std::string_view contents);

// Reads a whole file; the error is the operating system's text.
base::Result<std::string, std::string> read_file_contents(const std::string& path);

}  // namespace wrenfold
