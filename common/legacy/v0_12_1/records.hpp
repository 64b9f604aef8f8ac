// How the V0_12_1 records are read and written.
#pragma once

#include "common/legacy/v0_12_0/records.hpp"
#include "common/legacy/v0_12_1/types.hpp"

namespace wrenfold::legacy {

template <>
struct EnumNames<v0_12_1::CsvExportFormat> {
  static constexpr std::array<std::string_view, 2> names{"standardTable", "etcEos"};
};

// The function given for selectedColumns supplies all five columns when the key is absent, where a
// value-initialized vector would be empty. An absent visibilityOption needs no function: it
// becomes allCues, the first enumerator.
template <>
struct Record<v0_12_1::StandardTableCsvExportSettings> {
  static constexpr std::string_view name = "StandardTableCsvExportSettings";
  static auto fields() {
    using T = v0_12_1::StandardTableCsvExportSettings;
    return field_table(defaulted("selectedColumns", &T::selected_columns, &v0_12_0::all_csv_columns),
                       defaulted("visibilityOption", &T::visibility_option));
  }
};

// Either key may be absent: the cue list number then comes from default_cue_list_number, which
// gives "1", not an empty string.
template <>
struct Record<v0_12_1::EtcEosCsvExportSettings> {
  static constexpr std::string_view name = "EtcEosCsvExportSettings";
  static auto fields() {
    using T = v0_12_1::EtcEosCsvExportSettings;
    return field_table(defaulted("cueListNumber", &T::cue_list_number, &v0_12_1::default_cue_list_number),
                       defaulted("visibilityOption", &T::visibility_option));
  }
};

// Accepts the form with "format", the form with only the layouts, and the older single-layout
// form; written with its three members.
template <>
struct Codec<v0_12_1::CsvExportSettings> {
  static ReadResult<v0_12_1::CsvExportSettings> read(const json::value& v);
  static json::value write(const v0_12_1::CsvExportSettings& settings);
};

// The jump position stands fifth, ahead of the destinations, and this order counts when the
// settings are stored as an array. The six-element V0_10_2 array therefore fails here, as its
// destination list lands where a number is expected. As an object the older form still reads,
// because the jump position may be absent.
template <>
struct Record<v0_12_1::ShowFileSettings> {
  static constexpr std::string_view name = "ShowFileSettings";
  static auto fields() {
    using T = v0_12_1::ShowFileSettings;
    return field_table(
        required("cueScale", &T::cue_scale), required("cueDestinationScale", &T::cue_destination_scale),
        required("independantNumbersForCueCategories", &T::independant_numbers_for_cue_categories),
        required("performanceCueFollowMode", &T::performance_cue_follow_mode),
        defaulted("performanceCueJumpPosition", &T::performance_cue_jump_position),
        required("networkDestinations", &T::network_destinations), required("timers", &T::timers));
  }
};

template <>
inline std::map<std::string, v0_12_1::UserSettings> default_users_for<v0_12_1::UserSettings>() {
  return v0_12_1::default_user_settings_by_username();
}

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_12_1_COMPILED_CODECS(X) X(v0_12_1::ShowFile)
// A type in this list goes with an explicit instantiation of CompiledRecordCodec, as
// show_file_codec.cpp has for ShowFile; keep the two in step.
WF_LEGACY_V0_12_1_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
