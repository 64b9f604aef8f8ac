// The test bridge's pages: one WebSocket session per connected page, and the sessions by
// window label.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <boost/asio.hpp>
#include <boost/json.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace wrenfold::ui_test_bridge {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// One page's bridge, on the network thread alone (a WebSocket stream is not shared between
// threads): its posts go into the core as its window's; the core's messages to it are queued
// here and written one after another.
class PageSession : public std::enable_shared_from_this<PageSession> {
 public:
  // Opened and Closed: once each, Closed only after Opened.
  using Opened = std::function<void(const std::shared_ptr<PageSession>&)>;
  using Closed = Opened;
  using Posted = std::function<void(const std::string&)>;
  PageSession(tcp::socket socket, Opened opened, Posted posted, Closed closed)
      : ws_(std::move(socket)), opened_(std::move(opened)), posted_(std::move(posted)), closed_(std::move(closed)) {}

  // Nothing is written before the handshake is done: the page is made known only then.
  void start(http::request<http::string_body> request) {
    request_ = std::move(request);
    ws_.async_accept(request_, [self = shared_from_this()](beast::error_code error) {
      if (error) return;
      self->opened_(self);
      self->read_next();
    });
  }
  // From any thread.
  void deliver(std::string text) {
    asio::post(ws_.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
      self->outbox_.push_back(std::move(text));
      if (self->outbox_.size() == 1) self->write_next();
    });
  }

 private:
  void read_next() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return self->closed_(self);
      self->posted_(beast::buffers_to_string(self->buffer_.data()));
      self->buffer_.consume(self->buffer_.size());
      self->read_next();
    });
  }
  void write_next() {
    ws_.text(true);
    ws_.async_write(asio::buffer(outbox_.front()), [self = shared_from_this()](beast::error_code error, std::size_t) {
      self->outbox_.pop_front();
      if (error) self->outbox_.clear();
      else if (!self->outbox_.empty()) self->write_next();
    });
  }

  websocket::stream<tcp::socket> ws_;
  http::request<http::string_body> request_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
  Opened opened_;
  Posted posted_;
  Closed closed_;
};

// Large messages to pages, each kept until its page takes it whole by one request
// (/bridge/message/N): the shell hands a page each message in one piece, and a WebSocket would
// bring a show's snapshot of a few megabytes in many small reads, each waiting for a turn of the
// page's busy main thread (hundreds of milliseconds on a page that is starting up).
class ParkedMessages {
 public:
  static constexpr std::size_t kLargestSentBytes = 1024 * 1024;
  static constexpr std::string_view kAddressPrefix = "/bridge/message/";

  // The notice the page gets in its place.
  std::string park(const std::string& text) {
    std::lock_guard lock(mutex_);
    const std::uint64_t number = ++last_;
    parked_[number] = text;
    return boost::json::serialize(boost::json::object{{"wrenfoldParkedMessage", std::string(kAddressPrefix) + std::to_string(number)}});
  }
  // The message parked at `path`, once.
  std::optional<std::string> take(std::string_view path) {
    if (!path.starts_with(kAddressPrefix)) return std::nullopt;
    std::string_view digits = path.substr(kAddressPrefix.size());
    if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    std::lock_guard lock(mutex_);
    auto found = parked_.find(std::stoull(std::string(digits)));
    if (found == parked_.end()) return std::nullopt;
    std::string text = std::move(found->second);
    parked_.erase(found);
    return text;
  }

 private:
  std::mutex mutex_;
  std::uint64_t last_ = 0;
  std::map<std::uint64_t, std::string> parked_;
};

// The pages connected to the core, by window label.
class Pages {
 public:
  // True when this is the label's first page.
  bool add(const std::string& label, const std::shared_ptr<PageSession>& page) {
    std::lock_guard lock(mutex_);
    auto& pages = by_label_[label];
    pages.insert(page);
    return pages.size() == 1;
  }
  // True when the label has no page left.
  bool remove(const std::string& label, const std::shared_ptr<PageSession>& page) {
    std::lock_guard lock(mutex_);
    auto& pages = by_label_[label];
    pages.erase(page);
    return pages.empty();
  }
  void deliver(const std::string& label, const std::string& text) {
    std::lock_guard lock(mutex_);
    for (const auto& page : by_label_[label])
      page->deliver(text.size() > ParkedMessages::kLargestSentBytes ? parked.park(text) : text);
  }

  ParkedMessages parked;

 private:
  std::mutex mutex_;
  std::map<std::string, std::set<std::shared_ptr<PageSession>>> by_label_;
};

}  // namespace wrenfold::ui_test_bridge
