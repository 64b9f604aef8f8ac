// The test bridge for browser tests: serves the packed asset table over HTTP on a loopback
// port, as the shell serves it to its windows (same resolution, content types and policy).
// Prints the port on its first line; stops when its standard input closes or after the given
// number of seconds (default 120), whichever comes first.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "app/shell/asset_table.hpp"

const wrenfold::shell::AssetTable& ui_assets();

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

void serve(tcp::socket socket) {
  beast::error_code error;
  beast::flat_buffer buffer;
  for (;;) {
    http::request<http::string_body> request;
    http::read(socket, buffer, request, error);
    if (error) return;
    std::string target(request.target());
    std::string path = target.substr(0, target.find_first_of("?#"));
    auto asset = wrenfold::shell::resolve_asset_request(ui_assets(), path);
    http::response<http::string_body> response;
    response.version(request.version());
    response.keep_alive(request.keep_alive());
    if (!asset || request.method() != http::verb::get) {
      response.result(asset ? http::status::method_not_allowed : http::status::not_found);
      response.body() = "not found";
    } else {
      response.result(http::status::ok);
      response.set(http::field::content_type, asset->content_type);
      if (asset->content_security_policy)
        response.set("Content-Security-Policy", *asset->content_security_policy);
      response.body().assign(asset->bytes.begin(), asset->bytes.end());
    }
    response.prepare_payload();
    http::write(socket, response, error);
    if (error || !response.keep_alive()) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
  asio::io_context context;
  tcp::acceptor acceptor(context, {asio::ip::make_address("127.0.0.1"), 0});
  std::cout << acceptor.local_endpoint().port() << std::endl;
  std::atomic<bool> stop = false;
  std::thread([&] {
    while (std::getchar() != EOF) {
    }
    stop = true;
  }).detach();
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
    std::thread(serve, std::move(socket)).detach();
  }
  std::_Exit(0);  // connection threads may still be blocked in reads
}
