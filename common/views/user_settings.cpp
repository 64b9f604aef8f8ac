/*
 * Maps UserSettings and its cue-follow mode to and from JSON through compile-time tables of names
 * and members, and builds the starting settings that a new user gets.
 */
#include "common/views/user_settings.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<PerformanceCueFollowMode> {
  // The texts stand in the enumerators' order, so alwaysFollow, whose value is 3, has its text at
  // index 3; keep both lists in step.
  static constexpr std::string_view names[] = {"manualScrolling", "jumpWhenOffScreen", "pageByPage", "alwaysFollow"};
};
template <>
struct RecordTraits<UserSettings> {
  static constexpr std::string_view name = "UserSettings";
  // Both snapping switches must be in the file; the other members may be absent.
  static constexpr auto fields = std::make_tuple(
      defaulted("viewSettings", &UserSettings::viewSettings),
      defaulted("performanceLayout", &UserSettings::performanceLayout),
      defaulted("widgetsWindowLayout", &UserSettings::widgetsWindowLayout),
      defaulted("pdfExportSettings", &UserSettings::pdfExportSettings),
      defaulted("csvExportSettings", &UserSettings::csvExportSettings),
      required("disableHorizontalSnapping", &UserSettings::disableHorizontalSnapping),
      required("disableVerticalSnapping", &UserSettings::disableVerticalSnapping),
      defaulted("performanceCueFollowMode", &UserSettings::performanceCueFollowMode),
      defaulted("performanceCueJumpPosition", &UserSettings::performanceCueJumpPosition),
      defaulted("activeSettingsSection", &UserSettings::activeSettingsSection));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_ENUM(PerformanceCueFollowMode)
WF_JSON_RECORD(UserSettings)

UserSettings default_user_settings() {
  UserSettings s;
  // performanceLayout already gets the default widgets from its member initializer, while this
  // layout starts empty and has to be filled here.
  s.widgetsWindowLayout = default_performance_layout();
  return s;
}

std::map<std::string, UserSettings> default_user_settings_by_username() {
  return {{std::string(kDefaultUsername), default_user_settings()}};
}

}  // namespace wrenfold
