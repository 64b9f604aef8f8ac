// UserSettings: one user's settings of a show, the values of ShowFile's userSettingsByUsername.
//
// Reading an absent key gives its reading default (an absent widgetsWindowLayout gives an empty
// layout); default_user_settings() is the record a new user gets (both layouts hold the
// default widgets).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "common/json/codec_fwd.hpp"
#include "common/views/export_settings.hpp"
#include "common/views/performance_layout.hpp"
#include "common/views/view_settings.hpp"

namespace wrenfold {

enum class PerformanceCueFollowMode : std::uint8_t { manualScrolling, jumpWhenOffScreen, pageByPage, alwaysFollow };

struct UserSettings {
  ViewSettings viewSettings;
  PerformanceLayout performanceLayout = default_performance_layout();
  PerformanceLayout widgetsWindowLayout;  // empty when absent on reading
  PdfExportSettings pdfExportSettings;
  CsvExportSettings csvExportSettings;
  bool disableHorizontalSnapping = false;
  bool disableVerticalSnapping = false;
  PerformanceCueFollowMode performanceCueFollowMode = PerformanceCueFollowMode::alwaysFollow;
  double performanceCueJumpPosition = 0;
  std::optional<std::string> activeSettingsSection;
  friend bool operator==(const UserSettings&, const UserSettings&) = default;
};

WF_JSON_DECLARE(PerformanceCueFollowMode)
WF_JSON_DECLARE(UserSettings)

inline constexpr std::string_view kDefaultUsername = "__default__";

UserSettings default_user_settings();
// One entry: "__default__" -> default_user_settings().
std::map<std::string, UserSettings> default_user_settings_by_username();

}  // namespace wrenfold
