// HTTPS requests for the update feed and packages, through libcurl. Certificate and host checks
// are always on; only https URLs are fetched, redirects included.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace wrenfold::updates {

struct HttpsOptions {
  // A CA bundle to trust instead of the system's (a test's own authority); verification stays on.
  std::optional<std::string> ca_file;
  std::string user_agent = "wrenfold-updater";
};

struct HttpFailure {
  enum class Kind { Client, Status } kind = Kind::Client;
  long status = 0;
  std::string text;
};

// Called for every received chunk before it is appended, with the announced length (none when
// the response announces none, or announces 0).
using ChunkCallback = std::function<void(std::size_t chunk, std::optional<std::uint64_t> total)>;

base::Result<std::string, HttpFailure> https_get(const std::string& url, const std::string& accept,
                                                 const HttpsOptions& options, const ChunkCallback& on_chunk = {});

// "404 Not Found" and the like.
std::string status_with_reason(long status);

}  // namespace wrenfold::updates
