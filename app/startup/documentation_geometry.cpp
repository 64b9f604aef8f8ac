/*
 * Measures the live documentation window and stores its logical geometry under one settings key.
 * Window events lead to a measurement: a move or resize holds the result behind a restarted timer,
 * while a close request writes it straight away. The pending timer is the state shared between the
 * event handler and the timer's completion, and a mutex guards it.
 */
#include "app/startup/documentation_geometry.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include <boost/json/object.hpp>

#include "app/logging/log_setup.hpp"

namespace wrenfold::app {

namespace json = boost::json;

namespace {

constexpr const char* kLabel = "Documentation";

// The range is tested while the value is still a double, because converting an out-of-range double
// to an integer is undefined. For a signed 32-bit target -2.5 becomes -3 and 1e12 becomes
// 2147483647; for an unsigned one, negative values become 0.
template <class Int>
Int saturated(double value) {
  double rounded = std::round(value);  // halves away from zero
  if (rounded <= double(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (rounded >= double(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(rounded);
}

auto warn_target() { return logging::target("app_lib::global_windows::open_documentation_window"); }

}  // namespace

std::optional<json::value> current_documentation_window_geometry(shell::Shell& shell) {
  auto position = shell.outer_position(kLabel);
  if (!position) {
    warn_target()->warn("Could not read documentation window position: {}", position.error());
    return std::nullopt;
  }
  auto size = shell.inner_size(kLabel);
  if (!size) {
    warn_target()->warn("Could not read documentation window size: {}", size.error());
    return std::nullopt;
  }
  auto scale_factor = shell.scale_factor(kLabel);
  if (!scale_factor) {
    warn_target()->warn("Could not read documentation window scale factor: {}", scale_factor.error());
    return std::nullopt;
  }
  const double scale = *scale_factor;
  // Dividing by a zero, negative, infinite or NaN scale would give a useless geometry, so nothing
  // is returned and the stored one stays.
  if (!std::isfinite(scale) || !(scale > 0)) {
    warn_target()->warn("Could not save documentation window geometry with scale factor {}", scale);
    return std::nullopt;
  }
  json::object geometry;
  // Positions are signed, since a window may stand left of or above the origin. At scale 1.5 a
  // physical x of 150 is stored as 100.
  geometry["x"] = saturated<std::int32_t>(position->x / scale);
  geometry["y"] = saturated<std::int32_t>(position->y / scale);
  // The minimum applies after scaling: 400 physical pixels at scale 2 are 200 logical ones, stored
  // as 300.
  geometry["width"] = saturated<std::uint32_t>(std::max(std::round(size->width / scale), 300.0));
  geometry["height"] = saturated<std::uint32_t>(std::max(std::round(size->height / scale), 300.0));
  return json::value(std::move(geometry));
}

void DocumentationGeometrySaver::save_now(App& app, const json::value& geometry) {
  auto store = app.open_store();
  // Starts as the error of opening the store, or as success that the result of save() then
  // replaces, so both failures reach the one report below.
  base::Result<void, std::string> saved = store ? base::Result<void, std::string>{} : base::Err(store.error());
  if (store) {
    (*store)->set("documentation_window_geometry", geometry);
    saved = (*store)->save();
  }
  if (!saved) app.store_error(saved.error());
}

void DocumentationGeometrySaver::on_window_event(const shell::WindowEvent& event) {
  if (event.label != kLabel) return;
  const bool moved = event.kind == shell::WindowEventKind::Moved || event.kind == shell::WindowEventKind::Resized;
  if (!moved && event.kind != shell::WindowEventKind::CloseRequested) return;
  auto app = app_.lock();
  if (!app) return;
  // Measured now and not when the timer fires, so the delayed save does not need the window to
  // exist any more.
  auto geometry = current_documentation_window_geometry(app->shell);
  // A move that cannot be measured leaves the pending save of the last one that could.
  if (moved && !geometry) return;
  if (!moved && geometry) save_now(*app, *geometry);
  std::lock_guard lock(mutex_);
  // From here a move replaces the waiting timer, and a close request only removes it, so that an
  // older geometry cannot be written after the one saved above.
  if (pending_) pending_->cancel();
  pending_.reset();
  if (!moved) return;
  auto timer = std::make_shared<boost::asio::steady_timer>(app->executor, delay_);
  pending_ = timer;
  // The completion holds the saver and the timer, so both live until it has run;
  // shared_from_this() requires the saver to be owned by a shared_ptr.
  timer->async_wait([self = shared_from_this(), timer, geometry = std::move(*geometry)](boost::system::error_code ec) {
    if (ec) return;  // replaced by a later move, or the window closed
    {
      std::lock_guard lock(self->mutex_);
      // Cancelling cannot recall a completion that was already queued with success. Comparing the
      // timers catches that case, and only the newest one goes on to save.
      if (self->pending_ != timer) return;
      self->pending_.reset();
    }
    // The lock is released by now, so writing the store does not block incoming window events. If
    // the application is gone, the save is dropped.
    if (auto app = self->app_.lock()) self->save_now(*app, geometry);
  });
}

}  // namespace wrenfold::app
