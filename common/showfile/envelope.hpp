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

#include <string>

#include "common/legacy/engine/engine.hpp"
#include "common/showfile/backend_data.hpp"
#include "common/showfile/schema_version.hpp"

namespace wrenfold {

enum class EnvelopeKeys { V0_7_1, V0_7_5, Camel };

template <class Show, EnvelopeKeys Keys = EnvelopeKeys::Camel>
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

template <class Show, EnvelopeKeys Keys>
struct Record<EncodedWfxFile<Show, Keys>> {
  using T = EncodedWfxFile<Show, Keys>;
  static constexpr std::string_view name = "EncodedWfxFile";
  static auto fields() {
    if constexpr (Keys == EnvelopeKeys::V0_7_1) {
      return std::make_tuple(required("show_file", &T::show_file), required("pdf", &T::pdf),
                             defaulted("app_version", &T::app_version),
                             defaulted("schema_version", &T::schema_version, &current_schema_version));
    } else if constexpr (Keys == EnvelopeKeys::V0_7_5) {
      return std::make_tuple(required("show_file", &T::show_file), required("pdf", &T::pdf),
                             defaulted("backend_data", &T::backend_data, &default_backend_data),
                             required("app_version", &T::app_version),
                             defaulted("schema_version", &T::schema_version, &current_schema_version));
    } else {
      return std::make_tuple(required("showFile", &T::show_file), required("pdf", &T::pdf),
                             defaulted("backendData", &T::backend_data, &default_backend_data),
                             required("appVersion", &T::app_version),
                             defaulted("schemaVersion", &T::schema_version, &current_schema_version));
    }
  }
};

}  // namespace wrenfold::legacy
