// Files dragged from the desktop onto a window's web view. WebKitGTK would hand the page a File
// without its path and, on a drop outside any drop target, load the file in place of the page;
// the shell takes such drags itself and reports them instead. Drags that start inside the page
// stay WebKit's own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "app/shell/shell.hpp"

namespace wrenfold::shell {

using FileDragReport = std::function<void(FileDragPhase, std::vector<std::string> paths, Position)>;

// Connects the view's drag signals; `report` is called on the main thread.
void catch_file_drops(GtkWidget* view, FileDragReport report);

}  // namespace wrenfold::shell
