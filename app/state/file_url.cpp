/*
 * Turns file URLs into local paths and back, and decides whether two paths name one file. The
 * functions share no state. A URL is parsed, lower-cased in scheme and host for comparison, then
 * rebuilt segment by segment, and a URL that cannot be a local path gives an empty optional.
 */
#include "app/state/file_url.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace wrenfold::app {

namespace fs = std::filesystem;

bool has_url_scheme(std::string_view text) {
  auto colon = text.find(':');
  // Rejecting a colon at 0 also guarantees that text[0] exists for the next check.
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

std::optional<fs::path> file_url_to_path(std::string_view text) {
  auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return std::nullopt;
  const boost::urls::url_view& url = *parsed;
  std::string scheme(url.scheme());
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "file") return std::nullopt;
  std::string host = url.host();
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  if (!host.empty() && host != "localhost") return std::nullopt;
  if (!url.is_path_absolute()) return std::nullopt;
  fs::path path = "/";
  for (auto segment : url.encoded_segments()) {
    std::string decoded = segment.decode();
    // Checked after decoding: "a%2Fb" is one URL segment but would become two path components, and
    // a decoded leading "/" would make /= replace the whole path.
    if (decoded.find('/') != std::string::npos || decoded.find('\0') != std::string::npos) return std::nullopt;
    path /= decoded;
  }
  return path;
}

std::string path_to_file_url(const fs::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    bool equal = fs::equivalent(a, b, ec);
    // When equivalent fails, the comparison falls through to the paths' text.
    if (!ec) return equal;
  }
  return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

}  // namespace wrenfold::app
