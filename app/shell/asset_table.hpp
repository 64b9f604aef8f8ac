// The web interface compiled into the program: each file one Brotli stream, found through a
// perfect-hash index of its exact path, decoded on every request (nothing decoded is kept).
// Beside the records the table carries the hashes of its scripts, from which every page's
// Content-Security-Policy is built.
//
// The pages are served with a Content-Security-Policy, where the program's configuration would
// serve them without one. The threat: every page may call every command of the core (save any
// file, send OSC, host a session), and the pages show much that comes from outside: show files
// and script PDFs from other people, collaborators' names and edits, OSC messages from the
// network. The script PDF is the sharpest of these: the viewer interprets its fonts, and a
// crafted font in a PDF has made a pdf.js viewer run the font's own script before. A policy that
// runs no script but the table's own (and no inline script but by its hash, no other origin, no
// plug-in) keeps a script smuggled in through any of that from running with the page's right to
// call the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/asset_index.hpp"

namespace wrenfold::shell {

// Four machine words: the path's location and length, the data's location and length.
struct AssetRecord {
  std::string_view path;  // begins with "/", compared byte for byte
  const std::uint8_t* data;
  std::size_t size;
};

struct AssetIndex {
  std::uint64_t key = 0;
  std::span<const AssetDisplacement> displacements;  // one pair per bucket
};

class AssetTable {
 public:
  // `records` stand in slot order of `index` (the packer writes them so); every span must
  // outlive the table. `script_hashes` are sorted, each "'sha256-<base64>'".
  AssetTable(std::span<const AssetRecord> records, AssetIndex index,
             std::span<const std::string_view> script_hashes)
      : records_(records), index_(index), script_hashes_(script_hashes) {}

  std::span<const AssetRecord> entries() const { return records_; }
  const AssetRecord* find(std::string_view path) const;
  // The plain bytes of the file at `path`, or nothing when there is none or it does not decode.
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;
  // The table's script hashes, then the page's own (there are none).
  std::vector<std::string> script_hashes(std::string_view page) const;

 private:
  std::span<const AssetRecord> records_;
  AssetIndex index_;
  std::span<const std::string_view> script_hashes_;
};

struct ServedAsset {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
  // Set for pages: the policy the shell sends with them.
  std::optional<std::string> content_security_policy;
};

// Answers a page request path: percent-decoded, one trailing "/" dropped, empty meaning
// "index.html"; tried as given, then with ".html", then with "/index.html", then as
// "/index.html". Query and fragment must already be cut off.
std::optional<ServedAsset> resolve_asset_request(const AssetTable& table, std::string_view path);

std::string content_type_for(std::string_view path);

// Scripts only from the table itself, each inline form only by its hash; no plug-ins, no
// other origin, no form targets, framing only by our own pages.
std::string content_security_policy(const std::vector<std::string>& script_hashes);

// Percent-decoding that leaves malformed escapes as they are.
std::string percent_decode(std::string_view text);

// Decodes one Brotli stream through 4096-byte buffers, refusing a stream that is damaged,
// truncated, followed by extra bytes or longer than `limit` bytes once decoded.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream,
                                                       std::size_t limit);

}  // namespace wrenfold::shell
