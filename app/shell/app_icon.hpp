// The application's icon as the program carries it (icons/32x32.png, compiled in): every
// window's default icon.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace wrenfold::shell {

struct WindowIcon {
  std::vector<std::uint8_t> png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const WindowIcon&, const WindowIcon&) = default;
};

inline constexpr const char* kIconLoadWarning =
    "failed to load the default window icon from the application icon resource: ";

// The compiled-in PNG bytes.
std::span<const std::uint8_t> application_icon_png();

// A PNG icon read far enough to know it is one and its size; the error names what is wrong.
base::Result<WindowIcon, std::string> decode_window_icon(std::span<const std::uint8_t> png);

// The application's icon; when it cannot be read, kIconLoadWarning and the reason are logged
// and windows have no default icon.
std::optional<WindowIcon> default_window_icon();

}  // namespace wrenfold::shell
