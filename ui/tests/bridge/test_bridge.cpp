// The test bridge for browser tests. It serves the packed asset table over HTTP on a random
// loopback port, as the shell serves it to its windows (same resolution, content types and
// policy), and, given the program, carries each page's side of the shell's bridge over a
// loopback WebSocket into the real core: `wrenfold --headless` runs as its child, every text a
// page posts goes in as that window's post, and every message the core delivers to the window
// goes back to the page as one text frame.
//
//   ui_test_bridge [--core WRENFOLD] [--core-arg ARG]... [--serve /PREFIX/=FOLDER]... [--seconds N]
//
// Standard output: the port on the first line, then every JSON line of the core. Standard
// input: JSON lines for the core (dialog answers, commands of the test itself). The bridge stops
// when its input ends (closing the core's, which exits), when the core ends, or after N seconds
// (default 120). A page connects to ws://127.0.0.1:PORT/bridge?window=LABEL. Only loopback peers
// are served, only with this server's own Host, and a WebSocket only from this server's own
// pages (their Origin): no other site in the browser may drive the core.
// `--serve` adds files of a test folder under a path prefix (one level, plain names only).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/json.hpp>

#include "app/shell/asset_table.hpp"
#include "ui/tests/bridge/core_process.hpp"
#include "ui/tests/bridge/page_sessions.hpp"

const wrenfold::shell::AssetTable& ui_assets();

namespace {

using namespace wrenfold::ui_test_bridge;
namespace json = boost::json;
namespace fs = std::filesystem;

struct ServedFolder {
  std::string prefix;  // "/engine/"
  fs::path folder;
};

struct Bridge {
  asio::io_context network;  // the pages' WebSockets, on one thread
  unsigned short port = 0;
  CoreProcess core;
  Pages pages;
  std::vector<ServedFolder> folders;
  std::mutex out_mutex;

  void print(const std::string& line) {
    std::lock_guard lock(out_mutex);
    std::cout << line << '\n' << std::flush;
  }
};

// Percent escapes decoded; `text` holds only well-formed ones.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
    i += 2;
  }
  return out;
}

// The window label of "/bridge?window=LABEL", or nothing.
std::optional<std::string> bridge_label(std::string_view target) {
  constexpr std::string_view prefix = "/bridge?window=";
  if (!target.starts_with(prefix)) return std::nullopt;
  std::string_view value = target.substr(prefix.size());
  if (value.empty() || value.find_first_of("&#") != std::string_view::npos) return std::nullopt;
  for (std::size_t i = 0; i < value.size(); ++i)
    if (value[i] == '%' && (i + 2 >= value.size() || !std::isxdigit(static_cast<unsigned char>(value[i + 1])) ||
                            !std::isxdigit(static_cast<unsigned char>(value[i + 2]))))
      return std::nullopt;
  return percent_decoded(value);
}

bool is_own_host(const Bridge& bridge, std::string_view host) {
  std::string port = ":" + std::to_string(bridge.port);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool is_own_origin(const Bridge& bridge, std::string_view origin) {
  return origin.starts_with("http://") && is_own_host(bridge, origin.substr(7));
}

std::string content_type_of(const fs::path& file) {
  std::string ext = file.extension().string();
  if (ext == ".js" || ext == ".cjs" || ext == ".mjs") return "text/javascript";
  if (ext == ".wasm") return "application/wasm";
  if (ext == ".json") return "application/json";
  if (ext == ".html") return "text/html";
  return "application/octet-stream";
}

// A file of a served test folder: a plain name right below it, never a way out of it.
std::optional<std::pair<std::string, std::string>> served_file(const Bridge& bridge, std::string_view path) {
  for (const auto& served : bridge.folders) {
    if (!path.starts_with(served.prefix)) continue;
    std::string name(path.substr(served.prefix.size()));
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos)
      return std::nullopt;
    fs::path file = served.folder / name;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::pair{content_type_of(file), bytes.str()};
  }
  return std::nullopt;
}

void answer_http(Bridge& bridge, const http::request<http::string_body>& request,
                 http::response<http::string_body>& response) {
  std::string target(request.target());
  std::string path = target.substr(0, target.find_first_of("?#"));
  if (request.method() != http::verb::get) {
    response.result(http::status::method_not_allowed);
    response.body() = "method not allowed";
    return;
  }
  if (auto parked = bridge.pages.parked.take(path)) {
    response.result(http::status::ok);
    response.set(http::field::content_type, "application/json");
    response.body() = std::move(*parked);
    return;
  }
  if (auto file = served_file(bridge, path)) {
    response.result(http::status::ok);
    response.set(http::field::content_type, file->first);
    response.body() = std::move(file->second);
    return;
  }
  auto asset = wrenfold::shell::resolve_asset_request(ui_assets(), path);
  if (!asset) {
    response.result(http::status::not_found);
    response.body() = "not found";
    return;
  }
  response.result(http::status::ok);
  response.set(http::field::content_type, asset->content_type);
  if (asset->content_security_policy) response.set("Content-Security-Policy", *asset->content_security_policy);
  response.body().assign(asset->bytes.begin(), asset->bytes.end());
}

// Hands the connection to the network thread as the page of `label`.
void carry_page(Bridge& bridge, tcp::socket socket, http::request<http::string_body> request,
                const std::string& label) {
  auto page = std::make_shared<PageSession>(
      std::move(socket),
      [&bridge, label](const std::shared_ptr<PageSession>& opened) {
        if (bridge.pages.add(label, opened)) bridge.core.send(json::object{{"attach", label}});
      },
      [&bridge, label](const std::string& text) { bridge.core.send(json::object{{"window", label}, {"post", text}}); },
      [&bridge, label](const std::shared_ptr<PageSession>& closed) {
        if (bridge.pages.remove(label, closed)) bridge.core.send(json::object{{"detach", label}});
      });
  asio::post(bridge.network, [page, request = std::move(request)]() mutable { page->start(std::move(request)); });
}

void refuse(tcp::socket& socket, unsigned version, http::status status, std::string why) {
  http::response<http::string_body> response{status, version};
  response.body() = std::move(why);
  response.keep_alive(false);
  response.prepare_payload();
  beast::error_code error;
  http::write(socket, response, error);
}

void serve(Bridge& bridge, tcp::socket socket) {
  beast::error_code error;
  auto peer = socket.remote_endpoint(error);
  if (error || !peer.address().is_loopback()) return;  // closes the connection unanswered
  beast::flat_buffer buffer;
  for (;;) {
    http::request<http::string_body> request;
    http::read(socket, buffer, request, error);
    if (error) return;
    if (!is_own_host(bridge, request[http::field::host]))
      return refuse(socket, request.version(), http::status::forbidden, "unknown host");
    if (websocket::is_upgrade(request)) {
      auto label = bridge_label(request.target());
      if (!label) return refuse(socket, request.version(), http::status::not_found, "not a bridge address");
      if (!bridge.core.running())
        return refuse(socket, request.version(), http::status::service_unavailable, "no core behind this bridge");
      if (!is_own_origin(bridge, request[http::field::origin]))
        return refuse(socket, request.version(), http::status::forbidden, "not a page of this server");
      return carry_page(bridge, std::move(socket), std::move(request), *label);
    }
    http::response<http::string_body> response;
    response.version(request.version());
    response.keep_alive(request.keep_alive());
    answer_http(bridge, request, response);
    response.prepare_payload();
    http::write(socket, response, error);
    if (error || !response.keep_alive()) return;
  }
}

// The core's lines: all printed, each page record also sent to its window's pages.
void read_core(Bridge& bridge, std::atomic<bool>& stop) {
  std::string line;
  while (bridge.core.read_line(line)) {
    bridge.print(line);
    boost::system::error_code ec;
    json::value record = json::parse(line, ec);
    if (ec || !record.is_object()) continue;
    const json::object& fields = record.get_object();
    auto kind = fields.find("kind");
    auto label = fields.find("label");
    auto message = fields.find("message");
    if (kind == fields.end() || kind->value() != "page" || label == fields.end() || !label->value().is_string() ||
        message == fields.end())
      continue;
    bridge.pages.deliver(std::string(label->value().get_string()), json::serialize(message->value()));
  }
  stop = true;
}

int usage() {
  std::cerr << "usage: ui_test_bridge [--core WRENFOLD] [--core-arg ARG]... [--serve /PREFIX/=FOLDER]... [--seconds N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Bridge bridge;
  std::string core_program;
  std::vector<std::string> core_args;
  int seconds = 120;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (arg == "--core") {
      core_program = value;
    } else if (arg == "--core-arg") {
      core_args.push_back(value);
    } else if (arg == "--seconds") {
      seconds = std::atoi(value.c_str());
    } else if (arg == "--serve") {
      auto eq = value.find('=');
      if (eq == std::string::npos || !value.starts_with('/') || value[eq - 1] != '/') return usage();
      bridge.folders.push_back({value.substr(0, eq), value.substr(eq + 1)});
    } else {
      return usage();
    }
  }

  auto network_work = asio::make_work_guard(bridge.network);
  std::thread([&] { bridge.network.run(); }).detach();
  tcp::acceptor acceptor(bridge.network, {asio::ip::make_address("127.0.0.1"), 0});
  bridge.port = acceptor.local_endpoint().port();
  bridge.print(std::to_string(bridge.port));
  if (!core_program.empty() && !bridge.core.start(core_program, core_args)) {
    std::cerr << "ui_test_bridge: cannot start " << core_program << '\n';
    return 1;
  }

  std::atomic<bool> stop = false;
  std::thread([&] {
    std::string line;
    while (std::getline(std::cin, line)) bridge.core.send(line);
    bridge.core.finish_input();
    if (!bridge.core.running() || core_program.empty()) stop = true;
  }).detach();
  if (!core_program.empty()) std::thread(read_core, std::ref(bridge), std::ref(stop)).detach();
  std::thread([&, seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
  }).detach();

  acceptor.non_blocking(true);
  while (!stop) {
    beast::error_code error;
    tcp::socket socket = acceptor.accept(error);
    if (error == asio::error::would_block || error == asio::error::try_again) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (error) break;
    socket.non_blocking(false);
    std::thread(serve, std::ref(bridge), std::move(socket)).detach();
  }
  bridge.core.finish_input();
  int code = core_program.empty() ? 0 : bridge.core.wait();
  std::cout.flush();
  std::_Exit(code);  // connection threads may still be blocked in reads
}
