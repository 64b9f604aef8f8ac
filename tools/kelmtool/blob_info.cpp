// kelmtool blob-info FILE: the blob's mode, body length and checksum verdict.
#include <iostream>

#include "kelm/encoding/blob_header.hpp"
#include "tools/cli/command_registry.hpp"
#include "tools/kelmtool/input_limits.hpp"

namespace {

int blob_info(const std::vector<std::string>& args) {
  // The command reports in stages, so a damaged blob still shows its mode and length before the
  // checksum verdict.
  if (args.size() != 1) return tools::usage_error("blob-info");
  auto contents = tools::read_input_file(args[0], kelmtool::kBlobLimit);
  if (!contents) return tools::file_error("blob-info", args[0], contents.error());
  kelm::BytesView bytes = kelm::as_bytes_view(*contents);
  auto header = kelm::parse_blob_header(bytes);
  if (!header) return tools::file_error("blob-info", args[0], header.error().to_string());
  std::cout << "mode: " << kelm::encode_mode_name(header->mode) << " (" << static_cast<int>(header->mode) << ")\n";
  // The subtraction is unsigned, so it relies on parse_blob_header having refused anything shorter
  // than the header.
  std::cout << "body length: " << bytes.size() - kelm::kBlobHeaderSize << "\n";
  auto verdict = kelm::verify_blob_checksum(header->mode, header->checksum, bytes.subspan(20));
  if (!verdict) {
    // std::endl flushes standard output before file_error reports, which keeps this line ahead of
    // the error text when both streams share a terminal.
    std::cout << "checksum: mismatch" << std::endl;
    return tools::file_error("blob-info", args[0], verdict.error().to_string());
  }
  std::cout << "checksum: ok\n";
  return 0;
}

// blob_info is not called by name here; it is handed over through this object, which is built
// during static initialization.
tools::Subcommand blob_info_cmd{{"blob-info", "FILE", "print a document blob's mode, body length and checksum verdict",
                       "FILE is read up to " + tools::size_text(kelmtool::kBlobLimit) +
                           "; a decode error goes to standard error, after what was read.",
                       blob_info}};

}  // namespace
