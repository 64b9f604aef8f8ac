/*
 * Supplies the V0_12_4 defaults: its own PDF settings, placed in the user map that the shared
 * V0_12_2 template builds.
 */
#include "common/legacy/v0_12_4/records.hpp"

namespace wrenfold::legacy::v0_12_4 {

PdfExportSettings default_pdf_export_settings() { return {PrintCueOptions::landscapePages, true, true}; }

std::map<std::string, UserSettings> default_user_settings_by_username() {
  return v0_12_2::default_users_with<UserSettings>(default_pdf_export_settings());
}

}  // namespace wrenfold::legacy::v0_12_4
