// How the V0_12_4 records are read and written.
#pragma once

#include "common/legacy/v0_12_2/records.hpp"
#include "common/legacy/v0_12_4/types.hpp"

namespace wrenfold::legacy {

template <>
struct EnumNames<v0_12_4::PrintCueOptions> {
  static constexpr std::array<std::string_view, 5> names{"seperatePageOdd", "pageLabelsOnly", "seperatePageEven",
                                                         "none", "landscapePages"};
};
template <>
inline v0_12_4::PdfExportSettings default_pdf_export_settings_for<v0_12_4::PdfExportSettings>() {
  return v0_12_4::default_pdf_export_settings();
}
template <>
inline std::map<std::string, v0_12_4::UserSettings> default_users_for<v0_12_4::UserSettings>() {
  return v0_12_4::default_user_settings_by_username();
}

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_12_4_COMPILED_CODECS(X) X(v0_12_4::ShowFile)
WF_LEGACY_V0_12_4_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
