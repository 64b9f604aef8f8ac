// The state the start-up shares through the shell (by type, see shell/state_registry.hpp):
// the files the command line named and whether the set-up task finished.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace wrenfold::app {

// The show files given on the command line, as text, in argument order.
struct OpenedUrls {
  std::vector<std::string> take_copy() const {
    std::lock_guard lock(mutex);
    return urls;
  }
  void replace(std::vector<std::string> given) {
    std::lock_guard lock(mutex);
    urls = std::move(given);
  }

  mutable std::mutex mutex;
  std::vector<std::string> urls;
};

// Set once the set-up task opened every given file, or the welcome window (also after telling
// the user it could not); stays unset when a file failed to open.
struct SetupCompleteState {
  bool complete() const {
    std::lock_guard lock(mutex);
    return done;
  }
  void set_complete() {
    std::lock_guard lock(mutex);
    done = true;
  }

  mutable std::mutex mutex;
  bool done = false;
};

// Runs in every page before the page's own scripts: inside the shell, F5 and Ctrl+R (Cmd+R)
// would reload the page and lose its unsaved state, so those keys do nothing there.
inline constexpr const char* kDisableReloadScript = R"JS((function () {
  if (!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.wrenfold)) return;
  window.addEventListener("keydown", function (event) {
    var key = String(event.key || "").toLowerCase();
    if (key === "f5" || (key === "r" && (event.ctrlKey || event.metaKey))) {
      event.preventDefault();
      event.stopPropagation();
    }
  }, true);
})();)JS";

}  // namespace wrenfold::app
