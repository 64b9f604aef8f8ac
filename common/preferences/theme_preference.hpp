// The two appearance choices kept in the settings file, travelling as their names.
//
//   json::write_json_text(UserThemePreference::dark)          "\"dark\"" (the "ThemeChange" payload)
//   json::read_json_text<PdfContentThemePreference>("\"followAppTheme\"")
//   theme_preference_name(UserThemePreference::system)       "system"
//
// Each is read with its own names: "light" is value 1 of UserThemePreference but value 0 of
// PdfContentThemePreference. Value 0 is the default of each.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/json/codec_fwd.hpp"

namespace wrenfold {

enum class UserThemePreference : std::uint8_t { system, light, dark };
enum class PdfContentThemePreference : std::uint8_t { light, followAppTheme, dark };

WF_JSON_DECLARE(UserThemePreference)
WF_JSON_DECLARE(PdfContentThemePreference)

std::string_view theme_preference_name(UserThemePreference value);
std::string_view theme_preference_name(PdfContentThemePreference value);

}  // namespace wrenfold
