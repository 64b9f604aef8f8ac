// EncodedWfxFile: the top-level object of a show file, in each of its three key styles.
//
//   layout           keys                                                        required
//   V0_7_1           show_file, pdf, app_version, schema_version                  show_file, pdf
//   V0_7_5           show_file, pdf, backend_data, app_version, schema_version     show_file, pdf, app_version
//   V0_8_3 onwards   showFile, pdf, backendData, appVersion, schemaVersion         showFile, pdf, appVersion
//
// Absent optional members take: backend data the default (127.0.0.1:8006, Disabled), the
// application version the empty text, the schema version V0_13_0. The show member is read by
// the reader of `Show`, the generation that the file's declared version names; the PDF stays
// base64 text here.
//
//   auto file = legacy::read_value<EncodedWfxFile<v0_12_4::ShowFile>>(raw);   // camelCase
//   auto old = legacy::read_value<EncodedWfxFile<v0_7_1::ShowFile, EnvelopeKeys::V0_7_1>>(raw);
#pragma once

#include <stdexcept>
#include <string>

#include "common/legacy/engine/engine.hpp"
#include "common/showfile/backend_data.hpp"
#include "common/showfile/schema_version.hpp"

namespace wrenfold {

enum class EnvelopeKeys { V0_7_1, V0_7_5, Camel };

// A reader of a generation's show compiled in a unit of its own. An envelope given one reads its
// show with it and instantiates no codec of the show, so a unit that reads the envelopes of many
// generations does not compile every show reader again. Such an envelope is read only.
template <class Show>
using ShowReader = legacy::ReadResult<Show> (*)(const boost::json::value&);

template <class Show, EnvelopeKeys Keys = EnvelopeKeys::Camel, ShowReader<Show> ReadShow = nullptr>
struct EncodedWfxFile {
  Show show_file{};
  std::string pdf;
  BackendData backend_data = default_backend_data();
  std::string app_version;
  FileSchemaVersion schema_version = kCurrentSchemaVersion;
};

inline FileSchemaVersion current_schema_version() { return kCurrentSchemaVersion; }

}  // namespace wrenfold

namespace wrenfold::legacy {

template <class Show, EnvelopeKeys Keys, ShowReader<Show> ReadShow>
struct Record<EncodedWfxFile<Show, Keys, ReadShow>> {
  using T = EncodedWfxFile<Show, Keys, ReadShow>;
  static constexpr std::string_view name = "EncodedWfxFile";

  static constexpr Field<T, Show> show_field(std::string_view key) {
    if constexpr (ReadShow == nullptr) {
      return required(key, &T::show_file);
    } else {
      return {key, &T::show_file, Presence::Required, &value_initialised<Show>, ReadShow,
              [](const Show&) -> json::value {
                throw std::logic_error("an envelope read by its show's own reader is read only");
              }};
    }
  }

  static auto fields() {
    if constexpr (Keys == EnvelopeKeys::V0_7_1) {
      return field_table(show_field("show_file"), required("pdf", &T::pdf),
                         defaulted("app_version", &T::app_version),
                         defaulted("schema_version", &T::schema_version, &current_schema_version));
    } else if constexpr (Keys == EnvelopeKeys::V0_7_5) {
      return field_table(show_field("show_file"), required("pdf", &T::pdf),
                         defaulted("backend_data", &T::backend_data, &default_backend_data),
                         required("app_version", &T::app_version),
                         defaulted("schema_version", &T::schema_version, &current_schema_version));
    } else {
      return field_table(show_field("showFile"), required("pdf", &T::pdf),
                         defaulted("backendData", &T::backend_data, &default_backend_data),
                         required("appVersion", &T::app_version),
                         defaulted("schemaVersion", &T::schema_version, &current_schema_version));
    }
  }
};

}  // namespace wrenfold::legacy
