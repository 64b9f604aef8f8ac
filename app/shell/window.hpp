// What a window is made from, and what the shell tells about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/menu.hpp"

namespace wrenfold::shell {

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Position {
  double x = 0;
  double y = 0;
  bool operator==(const Position&) const = default;
};

struct WindowOptions {
  std::string label;  // unique among open windows
  // The page, relative to the embedded assets: "welcome.html", "documentation.html#Cues".
  std::string page;
  std::string title;
  std::optional<Size> inner_size;      // logical pixels; the shell's default when absent
  std::optional<Size> min_inner_size;  // logical pixels
  std::optional<Position> position;    // outer position, logical pixels
  bool decorations = true;             // false: no native frame, the page draws its title bar
  std::optional<Menu> menu;            // a menu bar of its own
};

enum class WindowEventKind { CloseRequested, Destroyed, Resized, Moved, Focused, Unfocused };

struct WindowEvent {
  WindowEventKind kind;
  std::string label;
};

// The physical geometry of a live window.
struct WindowGeometry {
  Position outer_position;
  Size inner_size;
  double scale_factor = 1;
  bool operator==(const WindowGeometry&) const = default;
};

// What a live window is: the flags pages read and its sizes beyond the inner one (physical).
struct WindowState {
  bool minimized = false;
  bool fullscreen = false;
  bool visible = true;
  bool resizable = true;
  bool always_on_top = false;
  Position inner_position;
  Size outer_size;
  bool dark_theme = false;  // the theme the window is drawn in
  bool operator==(const WindowState&) const = default;
};

}  // namespace wrenfold::shell
