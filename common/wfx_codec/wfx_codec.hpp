// The show file as text: decoding any schema version into the current show, and encoding the
// current layout.
//
// Decoding (`decode_wfx_text`), in order: the bytes must be UTF-8 (else Io); the text must be
// one JSON value (else Parse); the declared version is the string under "schemaVersion", or
// only when that key is absent under "schema_version"; none, or a non-string, means V0_7_1; a
// string that names no version is NewerVersion with the text as written; the envelope of that
// version is read and its show carried to the current schema (a failure is Parse); V0_10_0 and
// V0_10_1 files get their category-visibility fix-up; the show's references are repaired, and
// when that changed something the report text is handed to `repair_report` (the caller logs
// it); last the PDF's base64 text is decoded strictly (a failure is Io, "Error decoding
// PDF: ..."). The PDF's base64 is read as a view into `text` and decoded straight into the
// PDF's bytes, so a large show costs its text and its PDF in memory, little more.
//
// Encoding (`encode_wfx_text`) writes compact JSON with the keys showFile, pdf, backendData,
// appVersion, schemaVersion, the schema version always "V0_13_0", no trailing newline.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "common/showfile/backend_data.hpp"
#include "common/showfile/schema_version.hpp"
#include "common/show/show_file.hpp"
#include "common/showfile_read/read_generation.hpp"

namespace wrenfold {

struct DecodedWfxFile {
  ShowFile show_file;
  std::string pdf;  // the PDF's bytes
  BackendData backend_data = default_backend_data();
  FileSchemaVersion schema_version = kCurrentSchemaVersion;  // as the file declared it
};

struct ShowFileReadError {
  enum class Kind {
    Io,            // detail: the system's or the decoder's text
    Parse,         // detail: the reader's error (not shown)
    NewerVersion,  // detail: the version text as written in the file
  };
  Kind kind = Kind::Parse;
  std::string detail;

  std::string display() const;
};

// The declared version text, when the file names one as a string.
std::optional<std::string> declared_version_text(const boost::json::value& raw);

base::Result<DecodedWfxFile, ShowFileReadError> decode_wfx_text(std::string_view text,
                                                                std::optional<std::string>* repair_report = nullptr);

std::string encode_wfx_text(const DecodedWfxFile& file, std::string_view app_version);
// The same text handed to `sink` in pieces (the PDF's base64 in pieces of a few hundred KB).
void write_wfx_text(const DecodedWfxFile& file, std::string_view app_version,
                    const std::function<void(std::string_view)>& sink);

}  // namespace wrenfold
