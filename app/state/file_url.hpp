// File URLs (RFC 8089) and paths as the command line and the opening handlers meet them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wrenfold::app {

// The local path a "file:" URL names: no host or "localhost", then the percent-decoded path.
// Nothing for another scheme, a remote host, a relative or malformed URL, or a path segment that
// decodes to a "/" or a NUL.
std::optional<std::filesystem::path> file_url_to_path(std::string_view url);

// The "file:" URL of an absolute local path: "file://" and the path, each byte outside letters,
// digits, "-._~" and "/" percent-encoded ("/shows/a b.wfx" gives "file:///shows/a%20b.wfx").
std::string path_to_file_url(const std::filesystem::path& path);

// Whether the text begins with a URL scheme ("https:", "file:").
bool has_url_scheme(std::string_view text);

// Whether two paths name the same file: the same file on disk when both exist, else equal once
// made absolute and normal.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace wrenfold::app
