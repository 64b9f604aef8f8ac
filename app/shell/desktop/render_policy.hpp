#pragma once
// How the pages are drawn. Without a GPU, WebKit's compositing runs on a software GL driver: under
// a virtual display that spent several processor cores on every frame (and the X server's time
// on showing it), and a page that keys were typed into fell seconds behind them. Drawn without
// compositing, the same page costs a fraction of that.
#include <filesystem>

namespace wrenfold::shell {

/// Whether `dri` (the kernel's folder of display devices) holds a render node, a GPU that
/// programs may draw with.
bool has_gpu_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace wrenfold::shell
