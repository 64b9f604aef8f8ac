/*
 * Ties the enumerators of both theme choices to their names, for JSON and for
 * theme_preference_name.
 */
#include "common/preferences/theme_preference.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<UserThemePreference> {
  // A name's position is its enumerator's number, so this order must follow the enum's.
  static constexpr std::string_view names[] = {"system", "light", "dark"};
};
template <>
struct EnumTraits<PdfContentThemePreference> {
  static constexpr std::string_view names[] = {"light", "followAppTheme", "dark"};
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_ENUM(UserThemePreference)
WF_JSON_ENUM(PdfContentThemePreference)

std::string_view theme_preference_name(UserThemePreference value) { return json::enum_name(value); }
std::string_view theme_preference_name(PdfContentThemePreference value) { return json::enum_name(value); }

}  // namespace wrenfold
