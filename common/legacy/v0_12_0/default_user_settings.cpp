/*
 * Builds the default users by lifting each V0_11_0 default user into this generation, which adds
 * the default export settings.
 */
#include "common/legacy/v0_12_0/types.hpp"

namespace wrenfold::legacy::v0_12_0 {

std::map<std::string, UserSettings> default_user_settings_by_username() {
  auto users = v0_11_0::default_user_settings_by_username();
  std::map<std::string, UserSettings> out;
  for (auto& [name, user] : users) out.emplace(name, user_from_v0_11_0<CsvExportSettings>(std::move(user)));
  return out;
}

}  // namespace wrenfold::legacy::v0_12_0
