// How the V0_12_0 records are read and written.
#pragma once

#include "common/legacy/v0_11_0/records.hpp"
#include "common/legacy/v0_12_0/types.hpp"

namespace wrenfold::legacy {

// The array holds names alone, so position ties each one to its enumerator: a new kind must take
// the same place in both lists.
template <>
struct EnumNames<v0_12_0::WarningType> {
  static constexpr std::array<std::string_view, 5> names{"duplicateCueNumber", "unassignedOscDestination",
                                                         "cueNumberOutOfOrder", "incompatibleLinkedCueExtensions",
                                                         "obscuredCue"};
};

// The required pagePosition is what tells this form apart: {"cueId":3} lacks it, fails here and is
// then read as a CueIdDestination.
template <>
struct Record<v0_12_0::PagePositionDestination> {
  static constexpr std::string_view name = "PagePosition";
  static auto fields() {
    using T = v0_12_0::PagePositionDestination;
    return field_table(required("pagePosition", &T::page_position),
                       optional("highlightPosition", &T::highlight_position));
  }
};
template <>
struct Record<v0_12_0::CueIdDestination> {
  static constexpr std::string_view name = "CueId";
  static auto fields() { return field_table(required("cueId", &v0_12_0::CueIdDestination::cue_id)); }
};

// Untagged: the page-mark form first, then the cue form; each only as an object.
template <>
struct Codec<v0_12_0::CueDestination> {
  static ReadResult<v0_12_0::CueDestination> read(const json::value& v);
  static json::value write(const v0_12_0::CueDestination& destination);
};

// A cue stored without cueDestination, cueExtensions or ignoredWarningTypes still reads, with
// those members empty.
template <>
struct Record<v0_12_0::CueState> {
  static constexpr std::string_view name = "CueState";
  static auto fields() {
    using T = v0_12_0::CueState;
    return field_table(required("id", &T::id), required("cueNumber", &T::cue_number),
                       required("cueCategory", &T::cue_category), optional("cueNotes", &T::cue_notes),
                       defaulted("cueDestination", &T::cue_destination), required("cuePosition", &T::cue_position),
                       required("cueDescription", &T::cue_description),
                       defaulted("cueExtensions", &T::cue_extensions),
                       defaulted("ignoredWarningTypes", &T::ignored_warning_types));
  }
};

// These spellings are the stored text and must stay letter for letter, or existing documents stop
// reading. The first name is also the default, since print_with_cues is value-initialized.
template <>
struct EnumNames<v0_12_0::PrintCueOptions> {
  static constexpr std::array<std::string_view, 4> names{"seperatePageOdd", "pageLabelsOnly", "seperatePageEven",
                                                         "none"};
};

// The member initializers of the struct do not help a partial object:
// {"includeOnlyVisibleCues":true} fails on the absent printWithCues. An array is read by position
// and needs all three elements, as in ["none",false,true].
template <class Print>
struct Record<v0_12_0::PdfExportSettingsOf<Print>> {
  static constexpr std::string_view name = "PdfExportSettings";
  static auto fields() {
    using T = v0_12_0::PdfExportSettingsOf<Print>;
    return field_table(required("printWithCues", &T::print_with_cues),
                       required("includeOnlyVisibleCues", &T::include_only_visible_cues),
                       required("generateTitlePage", &T::generate_title_page));
  }
};

template <>
struct EnumNames<v0_12_0::CsvColumn> {
  static constexpr std::array<std::string_view, 5> names{"cueNumber", "category", "notes", "description",
                                                         "pageNumber"};
};
template <>
struct EnumNames<v0_12_0::CsvVisbilityOption> {
  static constexpr std::array<std::string_view, 2> names{"allCues", "onlyVisibleCues"};
};
// Both fields are required although the struct has defaults, so {} fails on selectedColumns. The
// V0_12_1 reader passes on the same error when it falls back to this form.
template <>
struct Record<v0_12_0::CsvExportSettings> {
  static constexpr std::string_view name = "CsvExportSettings";
  static auto fields() {
    using T = v0_12_0::CsvExportSettings;
    return field_table(required("selectedColumns", &T::selected_columns),
                       required("visibilityOption", &T::visibility_option));
  }
};

// The V0_11_0 table applies as it is because the type derives from those settings. Its eight
// fields must come first: in an array they keep their old positions, and the two export settings
// follow as the ninth and tenth. Both are defaulted, so an eight-element array still reads.
template <class Csv>
struct Record<v0_12_0::UserSettingsOf<Csv>> {
  static constexpr std::string_view name = "UserSettings";
  static auto fields() {
    using T = v0_12_0::UserSettingsOf<Csv>;
    return join_field_tables(Record<v0_11_0::UserSettings>::fields(),
                             field_table(defaulted("pdfExportSettings", &T::pdf_export_settings),
                                         defaulted("csvExportSettings", &T::csv_export_settings)));
  }
};

// Supplies the users of a show stored without any. The specialization must be declared before code
// that would instantiate the general template for this type, and `inline` lets several units
// include the header.
template <>
inline std::map<std::string, v0_12_0::UserSettings> default_users_for<v0_12_0::UserSettings>() {
  return v0_12_0::default_user_settings_by_username();
}

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_12_0_COMPILED_CODECS(X) X(v0_12_0::CueState) X(v0_12_0::ShowFile)
WF_LEGACY_V0_12_0_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
