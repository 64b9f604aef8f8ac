#include "common/wfx_codec/wfx_codec.hpp"

#include "common/json/json_writer.hpp"
#include "common/json/text_reader.hpp"
#include "common/legacy/v0_10_0/category_visibility.hpp"
#include "common/repair/reference_repair.hpp"
#include "common/showfile/base64.hpp"
#include "common/unicode/utf8.hpp"

namespace wrenfold {

namespace {

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto scalar = unicode::decode_scalar(text, at);
    if (!scalar.valid) return false;
    at += scalar.length;
  }
  return true;
}

base::Err<ShowFileReadError> failure(ShowFileReadError::Kind kind, std::string detail) {
  return base::Err(ShowFileReadError{kind, std::move(detail)});
}

// The fix-up works on the show's JSON form; reading it back holds for every show it produces.
base::Result<void, std::string> fix_category_visibility(ShowFile& show, const boost::json::value& raw) {
  boost::json::value value = show_file_to_value(show);
  legacy::fix_v0_10_category_visibility(value, raw);
  auto fixed = deserialize_show_file_from_value(value);
  if (!fixed) return base::Err("fixed show file deserializes: " + fixed.error());
  show = std::move(*fixed);
  return {};
}

}  // namespace

std::string ShowFileReadError::display() const {
  switch (kind) {
    case Kind::Io: return "IO error: " + detail;
    case Kind::Parse:
      return "Error parsing the file contents. Please check the file for corruption or incompatibilities";
    case Kind::NewerVersion:
      return "This file was created with a newer version of Wrenfold (schema version: " + detail +
             "). Please update your app to open this file.";
  }
  return detail;
}

std::optional<std::string> declared_version_text(const boost::json::value& raw) {
  const auto* object = raw.if_object();
  if (object == nullptr) return std::nullopt;
  const auto* found = object->if_contains("schemaVersion");
  if (found == nullptr) found = object->if_contains("schema_version");
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return std::string(found->get_string().data(), found->get_string().size());
}

base::Result<DecodedWfxFile, ShowFileReadError> decode_wfx_text(std::string_view text,
                                                                std::optional<std::string>* repair_report) {
  if (!is_utf8(text)) return failure(ShowFileReadError::Kind::Io, "stream did not contain valid UTF-8");
  auto raw = json::parse_json_text(text);
  if (!raw) return failure(ShowFileReadError::Kind::Parse, raw.error().text());

  FileSchemaVersion version = FileSchemaVersion::V0_7_1;
  if (const auto declared = declared_version_text(*raw)) {
    auto parsed = parse_file_schema_version(*declared);
    if (!parsed) return failure(ShowFileReadError::Kind::NewerVersion, *declared);
    version = *parsed;
  }

  auto envelope = read_generation(version, *raw);
  if (!envelope) return failure(ShowFileReadError::Kind::Parse, std::move(envelope).error());

  if (version == FileSchemaVersion::V0_10_0 || version == FileSchemaVersion::V0_10_1) {
    auto fixed = fix_category_visibility(envelope->show, *raw);
    if (!fixed) return failure(ShowFileReadError::Kind::Parse, std::move(fixed).error());
  }
  auto report = sanitize_references_with_report(envelope->show);
  if (!report) return failure(ShowFileReadError::Kind::Parse, std::move(report).error());
  if (repair_report != nullptr) *repair_report = std::move(*report);
  auto pdf = base64_decode(envelope->pdf_base64);
  if (!pdf) return failure(ShowFileReadError::Kind::Io, "Error decoding PDF: " + pdf.error());
  return DecodedWfxFile{std::move(envelope->show), std::move(*pdf), envelope->backend_data, version};
}

std::string encode_wfx_text(const DecodedWfxFile& file, std::string_view app_version) {
  std::string out;
  out.reserve(128);
  json::JsonWriter writer(out);
  writer.begin_object();
  writer.key("showFile");
  write_json(writer, file.show_file);
  writer.key("pdf");
  writer.string(base64_encode(file.pdf));
  writer.key("backendData");
  writer.value(legacy::write_value(file.backend_data));
  writer.key("appVersion");
  writer.string(app_version);
  writer.key("schemaVersion");
  writer.string(schema_version_name(kCurrentSchemaVersion));
  writer.end_object();
  return out;
}

}  // namespace wrenfold
