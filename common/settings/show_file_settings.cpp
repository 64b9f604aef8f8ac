/*
 * Binds the show-wide settings to JSON through a field table and builds the settings a new value
 * starts from, using the default destination and the default timer.
 */
#include "common/settings/show_file_settings.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct RecordTraits<ShowFileSettings> {
  static constexpr std::string_view name = "ShowFileSettings";
  // The one optional entry stands last, so an array of five elements still reads. Putting a
  // required field after it would break that short form.
  static constexpr auto fields = std::make_tuple(
      required("cueScale", &ShowFileSettings::cueScale),
      required("cueDestinationScale", &ShowFileSettings::cueDestinationScale),
      required("independantNumbersForCueCategories", &ShowFileSettings::independantNumbersForCueCategories),
      required("networkDestinations", &ShowFileSettings::networkDestinations),
      required("timers", &ShowFileSettings::timers),
      defaulted("disabledWarningTypes", &ShowFileSettings::disabledWarningTypes));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_RECORD(ShowFileSettings)

ShowFileSettings default_show_file_settings() {
  ShowFileSettings s;
  // The member initialisers leave both lists empty, so the one destination and one timer are added
  // here.
  s.networkDestinations.push_back(default_network_destination());
  s.timers.push_back(default_timer_definition());
  return s;
}

}  // namespace wrenfold
