// The documentation window remembers where it was: each move or resize replaces a pending save
// that writes the geometry to the settings file 250 ms after the last one; a close request saves
// at once and drops the pending save.
//
//   auto saver = std::make_shared<DocumentationGeometrySaver>(app);
//   shell.set_window_event_handler([saver](const WindowEvent& e) { saver->on_window_event(e); ... });
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include <boost/asio/steady_timer.hpp>
#include <boost/json/value.hpp>

#include "app/state/app_handle.hpp"

namespace wrenfold::app {

inline constexpr std::chrono::milliseconds kDocumentationGeometrySaveDelay{250};

// {x, y, width, height} in logical pixels measured from the live window (sizes raised to 300),
// or nothing (with a warning) when it cannot be measured.
std::optional<boost::json::value> current_documentation_window_geometry(shell::Shell& shell);

class DocumentationGeometrySaver : public std::enable_shared_from_this<DocumentationGeometrySaver> {
 public:
  explicit DocumentationGeometrySaver(std::weak_ptr<App> app,
                                      std::chrono::steady_clock::duration delay = kDocumentationGeometrySaveDelay)
      : app_(std::move(app)), delay_(delay) {}

  // Events of other windows are ignored.
  void on_window_event(const shell::WindowEvent& event);

 private:
  void save_now(App& app, const boost::json::value& geometry);

  std::weak_ptr<App> app_;
  std::chrono::steady_clock::duration delay_;
  std::mutex mutex_;
  std::shared_ptr<boost::asio::steady_timer> pending_;
};

}  // namespace wrenfold::app
