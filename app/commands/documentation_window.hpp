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

#include <cstdint>
#include <optional>
#include <string>

#include "app/state/app_handle.hpp"
#include "common/json/codec_fwd.hpp"

namespace wrenfold::app {

// Logical pixels: the outer frame's top left corner and the inner size. All four keys are
// required when read; others are ignored.
struct DocumentationWindowGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const DocumentationWindowGeometry&, const DocumentationWindowGeometry&) = default;
};
WF_JSON_DECLARE(DocumentationWindowGeometry)

std::optional<DocumentationWindowGeometry> read_documentation_window_geometry(App& app);
std::optional<std::string> read_documentation_last_page(App& app);

}  // namespace wrenfold::app
