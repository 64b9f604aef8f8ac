#include "app/shell/asset_table.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <lz4frame.h>

namespace wrenfold::shell {

namespace {

constexpr std::size_t kMaxAssetSize = std::size_t(512) << 20;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const AssetRecord* AssetTable::find(std::string_view path) const {
  auto it = std::lower_bound(records_.begin(), records_.end(), path,
                             [](const AssetRecord& r, std::string_view p) { return r.path < p; });
  return it != records_.end() && it->path == path ? &*it : nullptr;
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view path) const {
  const AssetRecord* record = find(path);
  if (!record) return std::nullopt;
  return lz4_frame_decode({record->data, record->size}, kMaxAssetSize);
}

std::optional<std::vector<std::uint8_t>> lz4_frame_decode(std::span<const std::uint8_t> frame,
                                                          std::size_t limit) {
  LZ4F_dctx* context = nullptr;
  if (LZ4F_isError(LZ4F_createDecompressionContext(&context, LZ4F_VERSION))) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> result;
  LZ4F_frameInfo_t info{};
  std::size_t consumed = frame.size();
  std::size_t hint = LZ4F_getFrameInfo(context, &info, frame.data(), &consumed);
  // The packer always records the plain size; an empty file records 0.
  if (!LZ4F_isError(hint) && info.contentSize <= limit) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(info.contentSize));
    std::size_t in_pos = consumed, out_pos = 0;
    bool failed = false, finished = hint == 0;
    while (!finished && !failed) {
      std::size_t in_size = frame.size() - in_pos, out_size = out.size() - out_pos;
      std::size_t status = LZ4F_decompress(context, out.data() + out_pos, &out_size,
                                           frame.data() + in_pos, &in_size, nullptr);
      if (LZ4F_isError(status)) failed = true;
      in_pos += in_size;
      out_pos += out_size;
      if (status == 0) finished = true;
      else if (in_size == 0 && out_size == 0) failed = true;  // truncated or larger than stated
    }
    if (finished && !failed && out_pos == out.size() && info.contentSize == out.size())
      result = std::move(out);
  }
  LZ4F_freeDecompressionContext(context);
  return result;
}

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
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view extension = path.substr(dot);
    for (const auto& [ext, type] : kTypes)
      if (ext == extension) return std::string(type);
  }
  return "application/octet-stream";
}

std::optional<ServedAsset> resolve_asset_request(const AssetTable& table, std::string_view path) {
  std::string decoded = percent_decode(path);
  if (!decoded.empty() && decoded.back() == '/') decoded.pop_back();
  if (decoded.empty()) decoded = "index.html";
  if (decoded.front() != '/') decoded.insert(decoded.begin(), '/');
  for (const std::string& candidate :
       {decoded, decoded + ".html", decoded + "/index.html", std::string("/index.html")}) {
    if (!table.find(candidate)) continue;
    auto bytes = table.get(candidate);
    if (!bytes) return std::nullopt;
    return ServedAsset{std::move(*bytes), content_type_for(candidate)};
  }
  return std::nullopt;
}

}  // namespace wrenfold::shell
