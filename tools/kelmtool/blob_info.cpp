// kelmtool blob-info FILE: the blob's mode, body length and checksum verdict.
#include <iostream>

#include "kelm/encoding/blob_header.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

int blob_info(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: kelmtool blob-info FILE\n";
    return 2;
  }
  std::string contents;
  if (!tools::read_file(args[0], contents)) {
    std::cerr << "kelmtool: cannot read " << args[0] << "\n";
    return 1;
  }
  kelm::BytesView bytes = kelm::as_bytes_view(contents);
  auto header = kelm::parse_blob_header(bytes);
  if (!header) {
    std::cout << header.error().to_string() << "\n";
    return 1;
  }
  std::cout << "mode: " << kelm::encode_mode_name(header->mode) << " (" << static_cast<int>(header->mode) << ")\n";
  std::cout << "body length: " << bytes.size() - kelm::kBlobHeaderSize << "\n";
  auto verdict = kelm::verify_blob_checksum(header->mode, header->checksum, bytes.subspan(20));
  if (!verdict) {
    std::cout << "checksum: mismatch\n" << verdict.error().to_string() << "\n";
    return 1;
  }
  std::cout << "checksum: ok\n";
  return 0;
}

tools::Subcommand cmd{"blob-info", "FILE  print a document blob's mode, body length and checksum verdict",
                      blob_info};

}  // namespace
