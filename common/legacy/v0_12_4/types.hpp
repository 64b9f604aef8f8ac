// Schema V0_12_4: PDF exports gain landscape pages; everything else is V0_12_2's.
#pragma once

#include "common/legacy/v0_12_2/types.hpp"

namespace wrenfold::legacy::v0_12_4 {

enum class PrintCueOptions { seperatePageOdd, pageLabelsOnly, seperatePageEven, none, landscapePages };
using PdfExportSettings = v0_12_0::PdfExportSettingsOf<PrintCueOptions>;
using UserSettings = v0_12_2::UserSettingsOf<PdfExportSettings>;
using ShowFile = v0_12_2::ShowFileOf<UserSettings>;

PdfExportSettings default_pdf_export_settings();
std::map<std::string, UserSettings> default_user_settings_by_username();

}  // namespace wrenfold::legacy::v0_12_4
