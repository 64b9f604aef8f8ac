/*
 * Answers requests for assets stored brotli-compressed in a table. resolve_asset_request decodes
 * the path and tries several candidates; for each, AssetTable::get finds the record by hash and
 * unpacks it anew. HTML answers also carry a security policy built from the table's script hashes.
 * A missing or damaged asset is reported as an empty optional.
 */
#include "app/shell/asset_table.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

namespace wrenfold::shell {

namespace {

// 512 MiB, a limit on the unpacked size.
constexpr std::size_t kMaxAssetSize = std::size_t(512) << 20;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const AssetRecord* AssetTable::find(std::string_view path) const {
  // Both sizes are divisors in the hash arithmetic below, so neither may be zero.
  if (records_.empty() || index_.displacements.empty()) return nullptr;
  AssetPathHash hash = asset_path_hash(index_.key, path);
  AssetDisplacement d = index_.displacements[asset_bucket(hash, index_.displacements.size())];
  const AssetRecord& record = records_[asset_slot(hash, d, records_.size())];
  // An unknown path also lands on some slot, so only this comparison tells a hit from a miss.
  return record.path == path ? &record : nullptr;
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view path) const {
  const AssetRecord* record = find(path);
  if (!record) return std::nullopt;
  return brotli_decode({record->data, record->size}, kMaxAssetSize);
}

std::vector<std::string> AssetTable::script_hashes(std::string_view) const {
  return {script_hashes_.begin(), script_hashes_.end()};
}

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream,
                                                       std::size_t limit) {
  BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!decoder) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(std::min(stream.size(), limit));
  std::array<std::uint8_t, 4096> input{}, output{};
  std::size_t position = 0;
  bool ok = false;
  for (;;) {
    // The last chunk may be shorter than the buffer, and is empty for an empty stream.
    std::size_t chunk = std::min(input.size(), stream.size() - position);
    std::copy_n(stream.data() + position, chunk, input.data());
    const std::uint8_t* next_in = input.data();
    std::size_t available_in = chunk;
    BrotliDecoderResult result;
    // One input chunk can unpack to far more than the output buffer holds, so the decoder is
    // called with a fresh buffer until it has nothing pending.
    do {
      std::uint8_t* next_out = output.data();
      std::size_t available_out = output.size();
      result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out,
                                             &next_out, nullptr);
      std::size_t produced = output.size() - available_out;
      // Tested before the bytes are appended, so out never grows past the limit; the error ends
      // the outer loop as well.
      if (out.size() + produced > limit) {
        result = BROTLI_DECODER_RESULT_ERROR;
        break;
      }
      out.insert(out.end(), output.data(), output.data() + produced);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    // Bytes the decoder left unread are offered again: 4096 given with 100 left moves on by 3996.
    position += chunk - available_in;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      ok = position == stream.size();  // bytes after the end of the stream: damaged record
      break;
    }
    // Wanting more input at the end of the stream means it was cut short; ok stays false, and the
    // loop cannot spin.
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT || position == stream.size()) break;
  }
  BrotliDecoderDestroyInstance(decoder);
  if (!ok) return std::nullopt;
  return out;
}

// Decodes once only: "%41" becomes "A" (4 * 16 + 1 = 65) and "%2541" becomes "%41". A percent sign
// without two hex digits after it is kept as it stands.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html"},        {".js", "text/javascript"},   {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".wasm", "application/wasm"},
      {".svg", "image/svg+xml"},     {".png", "image/png"},        {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},       {".gif", "image/gif"},        {".ico", "image/x-icon"},
      {".pdf", "application/pdf"},   {".woff", "font/woff"},       {".woff2", "font/woff2"},
      {".txt", "text/plain"},        {".map", "application/json"},
  }};
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension. The
  // comparison below is case-sensitive, so ".PNG" gets the fallback type.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view extension = path.substr(dot);
    for (const auto& [ext, type] : kTypes)
      if (ext == extension) return std::string(type);
  }
  return "application/octet-stream";
}

std::string content_security_policy(const std::vector<std::string>& script_hashes) {
  std::string scripts = "script-src 'self' 'wasm-unsafe-eval'";
  // Hashes go in unchanged, so each must already have the quoted form a policy expects.
  for (const std::string& hash : script_hashes) scripts += " " + hash;
  // Component styles are injected at run time as style elements, so styles cannot be hashed.
  return "default-src 'self'; " + scripts +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; "
         "connect-src 'self'; worker-src 'self' blob:; frame-src 'self'; object-src 'none'; "
         "base-uri 'none'; form-action 'none'; frame-ancestors 'self'";
}

std::optional<ServedAsset> resolve_asset_request(const AssetTable& table, std::string_view path) {
  std::string decoded = percent_decode(path);
  // Drops one slash only: "/docs/" becomes "/docs", and "/" becomes empty and so the index page.
  if (!decoded.empty() && decoded.back() == '/') decoded.pop_back();
  if (decoded.empty()) decoded = "index.html";
  if (decoded.front() != '/') decoded.insert(decoded.begin(), '/');
  // "/docs" tries "/docs", "/docs.html" and "/docs/index.html" before the main page. An unknown
  // path therefore gets the main page, and nothing is returned only when that cannot be read
  // either.
  for (const std::string& candidate :
       {decoded, decoded + ".html", decoded + "/index.html", std::string("/index.html")}) {
    auto bytes = table.get(candidate);  // a record that does not decode counts as missing
    if (!bytes) continue;
    // The type follows the candidate found, not the path asked for, so "/docs" answered by
    // "/docs.html" is HTML and gets the policy.
    ServedAsset served{std::move(*bytes), content_type_for(candidate), std::nullopt};
    if (served.content_type == "text/html")
      served.content_security_policy = content_security_policy(table.script_hashes(candidate));
    return served;
  }
  return std::nullopt;
}

}  // namespace wrenfold::shell
