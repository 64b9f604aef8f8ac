/*
 * Carries user settings one schema generation forward: the CSV settings are converted, everything
 * else is taken over as it stands, and the default users are the previous generation's put through
 * the same conversion.
 */
#include "common/legacy/v0_12_1/types.hpp"

namespace wrenfold::legacy::v0_12_1 {

UserSettings user_from_v0_12_0(v0_12_0::UserSettings user) {
  UserSettings out;
  out.pdf_export_settings = user.pdf_export_settings;
  out.csv_export_settings = from_v0_12_0(user.csv_export_settings);
  // Moves just the V0_11_0 base part; the PDF and CSV members lie outside it and are set above.
  static_cast<v0_11_0::UserSettings&>(out) = static_cast<v0_11_0::UserSettings&&>(user);
  return out;
}

std::map<std::string, UserSettings> default_user_settings_by_username() {
  std::map<std::string, UserSettings> out;
  for (auto& [name, user] : v0_12_0::default_user_settings_by_username())
    out.emplace(name, user_from_v0_12_0(std::move(user)));
  return out;
}

}  // namespace wrenfold::legacy::v0_12_1
