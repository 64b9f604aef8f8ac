/*
 * Converts an IPv4 socket address between text and octets plus port, and supplies the default
 * backend settings. The codec's read takes nothing but a JSON string and passes its characters to
 * the parser, so a parse failure's text becomes the read error; write goes back through the
 * formatter.
 */
#include "common/showfile/backend_data.hpp"

#include <fmt/format.h>

namespace wrenfold {

namespace {

// Reads 1 to `max_digits` decimal digits at `at`; a leading zero only as the whole number.
bool read_decimal(std::string_view text, std::size_t& at, std::size_t max_digits, std::uint32_t limit,
                  std::uint32_t& out) {
  const std::size_t start = at;
  std::uint32_t value = 0;
  // The digit cap keeps the sum small: five digits reach 99999 at most, so `value` can't overflow
  // before it meets `limit`.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < max_digits) {
    value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
    ++at;
  }
  const std::size_t digits = at - start;
  if (digits == 0 || (digits > 1 && text[start] == '0') || value > limit) return false;
  // A digit left after the cap means the number is too long: "1234" as an octet stops at 123,
  // within 255, and is refused here.
  if (at < text.size() && text[at] >= '0' && text[at] <= '9') return false;
  out = value;
  return true;
}

}  // namespace

base::Result<SocketAddressV4, std::string> parse_socket_address_v4(std::string_view text) {
  const std::string error = "invalid IPv4 socket address syntax";
  SocketAddressV4 address;
  std::size_t at = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint32_t octet = 0;
    if (!read_decimal(text, at, 3, 255, octet)) return base::Err(error);
    address.octets[i] = static_cast<std::uint8_t>(octet);
    // The fourth octet must end in a colon, so "1.2.3:4" fails after its third number, where a dot
    // is due.
    const char separator = i < 3 ? '.' : ':';
    if (at >= text.size() || text[at] != separator) return base::Err(error);
    ++at;
  }
  std::uint32_t port = 0;
  if (!read_decimal(text, at, 5, 65535, port) || at != text.size()) return base::Err(error);
  address.port = static_cast<std::uint16_t>(port);
  return address;
}

std::string socket_address_text(const SocketAddressV4& a) {
  return fmt::format("{}.{}.{}.{}:{}", a.octets[0], a.octets[1], a.octets[2], a.octets[3], a.port);
}

BackendData default_backend_data() {
  return BackendData{Networking{SocketAddressV4{{127, 0, 0, 1}, 8006}, OscServerState::Disabled}};
}

}  // namespace wrenfold

namespace wrenfold::legacy {

ReadResult<SocketAddressV4> Codec<SocketAddressV4>::read(const json::value& v) {
  if (!v.is_string()) return base::Err(invalid_type(v, "IPv4 socket address"));
  return parse_socket_address_v4(std::string_view(v.get_string().data(), v.get_string().size()));
}

json::value Codec<SocketAddressV4>::write(const SocketAddressV4& address) {
  return json::value(json::string_view(socket_address_text(address)));
}

}  // namespace wrenfold::legacy
