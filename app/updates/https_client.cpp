/*
 * Fetches one https URL into memory with a blocking libcurl call. https_get sets up a handle, and
 * libcurl calls on_data for the body as it arrives, which reports progress and collects the bytes
 * in a Transfer. A failure of the transfer itself comes back as Kind::Client with status 0, an
 * answer outside 200 to 299 as Kind::Status with its code.
 */
#include "app/updates/https_client.hpp"

#include <curl/curl.h>

#include <memory>

namespace wrenfold::updates {

namespace {

struct Transfer {
  std::string body;
  CURL* curl = nullptr;
  const ChunkCallback* on_chunk = nullptr;
};

// libcurl takes a returned count other than `length` as an error and ends the transfer.
std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t length = size * count;
  // The callback defaults to an empty std::function, and calling that would throw.
  if (transfer->on_chunk && *transfer->on_chunk) {
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    std::optional<std::uint64_t> total;
    // libcurl gives -1 when the length is unknown; that and 0 both leave `total` empty.
    if (announced > 0) total = static_cast<std::uint64_t>(announced);
    (*transfer->on_chunk)(length, total);
  }
  transfer->body.append(data, length);
  return length;
}

bool curl_ready() {
  // The static makes the global initialization run once, even with several threads, and keeps its
  // result for later calls.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

}  // namespace

std::string status_with_reason(long status) {
  static const std::pair<long, const char*> kReasons[] = {
      {400, "Bad Request"}, {401, "Unauthorized"},          {403, "Forbidden"},       {404, "Not Found"},
      {408, "Request Timeout"}, {410, "Gone"},              {429, "Too Many Requests"}, {500, "Internal Server Error"},
      {502, "Bad Gateway"}, {503, "Service Unavailable"},   {504, "Gateway Timeout"}};
  std::string text = std::to_string(status);
  for (const auto& [code, reason] : kReasons)
    if (code == status) return text + " " + reason;
  return text;
}

base::Result<std::string, HttpFailure> https_get(const std::string& url, const std::string& accept,
                                                 const HttpsOptions& options, const ChunkCallback& on_chunk) {
  if (!curl_ready()) return base::Err(HttpFailure{HttpFailure::Kind::Client, 0, "the HTTP client could not start"});
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return base::Err(HttpFailure{HttpFailure::Kind::Client, 0, "the HTTP client could not start"});
  // Both pointers are borrowed, which is enough because the transfer ends before this function
  // returns.
  Transfer transfer{{}, curl.get(), &on_chunk};
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
      curl_slist_append(nullptr, ("Accept: " + accept).c_str()), curl_slist_free_all);
  // libcurl writes into this buffer during the transfer and does not copy it, so it must outlive
  // curl_easy_perform.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 makes libcurl require that the certificate names the host in the URL.
  curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  if (options.ca_file) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, options.ca_file->c_str());
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  // Keeps libcurl from using signals for timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK)
    return base::Err(HttpFailure{HttpFailure::Kind::Client, 0, error[0] ? error : curl_easy_strerror(code)});
  // An HTTP error such as 404 is still CURLE_OK to libcurl here, so the status needs its own
  // check. on_chunk may already have seen the error page's bytes.
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300)
    return base::Err(HttpFailure{HttpFailure::Kind::Status, status, status_with_reason(status)});
  return std::move(transfer.body);
}

}  // namespace wrenfold::updates
