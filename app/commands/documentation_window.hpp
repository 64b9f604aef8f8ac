// What the documentation window opens with: the geometry it was last given and the topic shown
// last, both from the settings file.
//
//   read_documentation_window_geometry(app)  -> {x, y, width, height}, or nothing
//   read_documentation_last_page(app)        -> "Widgets", or nothing
//
// Each read opens the settings store itself, and a store that cannot be opened shows the store
// error once per read. A stored value that does not decode is logged with the reason, naming the
// field ("Could not read documentation window geometry from settings: missing field `height`"),
// and counts as none: the window then opens at 500 x 500, on the overview or the given topic.
#pragma once

#include <optional>
#include <string>

#include "app/state/app_handle.hpp"
#include "common/preferences/documentation_pages.hpp"

namespace wrenfold::app {

// The geometry (common/preferences): x, y, width and height, all four required when read,
// other keys ignored.

std::optional<DocumentationWindowGeometry> read_documentation_window_geometry(App& app);
std::optional<std::string> read_documentation_last_page(App& app);

}  // namespace wrenfold::app
