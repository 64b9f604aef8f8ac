/*
 * Reads just enough of a PNG to confirm its header and size, keeping a copy of all its bytes; for
 * the compiled-in icon a failure is logged and gives no icon.
 */
#include "app/shell/app_icon.hpp"

#include <spdlog/spdlog.h>

namespace wrenfold::shell {

namespace {

// Needs at least four bytes. Each is widened before its shift: 00 00 00 20 in hex gives 32.
std::uint32_t big_endian(std::span<const std::uint8_t> bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

base::Result<WindowIcon, std::string> decode_window_icon(std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Signature, then the IHDR chunk: length, type, width, height.
  if (png.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
    return base::Err(std::string("not a PNG image"));
  // An IHDR chunk holds 13 bytes of data. Width and height follow its type at offsets 16 and 20,
  // so the 24 bytes checked above cover every read.
  if (big_endian(png.subspan(8, 4)) != 13 || std::string(png.begin() + 12, png.begin() + 16) != "IHDR")
    return base::Err(std::string("the PNG image has no header chunk"));
  WindowIcon icon{{png.begin(), png.end()}, big_endian(png.subspan(16, 4)), big_endian(png.subspan(20, 4))};
  if (icon.width == 0 || icon.height == 0) return base::Err(std::string("the PNG image is empty"));
  return icon;
}

std::optional<WindowIcon> default_window_icon() {
  auto icon = decode_window_icon(application_icon_png());
  if (icon) return std::move(icon).value();
  spdlog::warn("{}{}", kIconLoadWarning, icon.error());
  return std::nullopt;
}

}  // namespace wrenfold::shell
