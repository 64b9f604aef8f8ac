// Whether bytes are a PDF the application can show and work on, asked before a file becomes a
// show's script or a new document, so that a text file named ".pdf", an empty file or a PDF cut
// short is refused before anything changes.
//
//   check_readable_pdf(bytes)   ok, or why not: "the file is empty", "the file is not a PDF",
//                               "the file is cut short", "the file has no pages", or the PDF
//                               reader's own text
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.hpp"

namespace wrenfold {

base::Result<void, std::string> check_readable_pdf(std::span<const std::uint8_t> bytes);

}  // namespace wrenfold
