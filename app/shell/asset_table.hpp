// The web interface compiled into the program: each file LZ4-frame compressed, looked up by
// path, decoded on every request (nothing decoded is kept).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wrenfold::shell {

struct AssetRecord {
  std::string_view path;  // begins with "/", compared byte for byte
  const std::uint8_t* data;
  std::size_t size;
};

class AssetTable {
 public:
  // `records` must be sorted by path (the packer writes them so) and outlive the table.
  explicit AssetTable(std::span<const AssetRecord> records) : records_(records) {}

  std::span<const AssetRecord> entries() const { return records_; }
  const AssetRecord* find(std::string_view path) const;
  // The plain bytes of the file at `path`, or nothing when there is none or it does not decode.
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;

 private:
  std::span<const AssetRecord> records_;
};

struct ServedAsset {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

// Answers a page request path: percent-decoded, one trailing "/" dropped, empty meaning
// "index.html"; tried as given, then with ".html", then with "/index.html", then as
// "/index.html". Query and fragment must already be cut off.
std::optional<ServedAsset> resolve_asset_request(const AssetTable& table, std::string_view path);

std::string content_type_for(std::string_view path);

// Percent-decoding that leaves malformed escapes as they are.
std::string percent_decode(std::string_view text);

// Decodes one LZ4 frame, refusing frames that do not state their size or state more than
// `limit` bytes, so a damaged record cannot make us allocate without bound.
std::optional<std::vector<std::uint8_t>> lz4_frame_decode(std::span<const std::uint8_t> frame,
                                                          std::size_t limit);

}  // namespace wrenfold::shell
