#include "common/wfx_codec/wfx_codec.hpp"

#include <cstring>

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
    // Runs of ASCII (the base64 text of the PDF is most of a show file) eight bytes at a time.
    std::uint64_t word;
    if (at + 8 <= text.size() && (std::memcpy(&word, text.data() + at, 8), (word & 0x8080808080808080ULL) == 0)) {
      at += 8;
      continue;
    }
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
  // The PDF's base64 text stays in `text`: a view, decoded straight into the PDF's bytes.
  std::optional<std::string_view> pdf_text;
  auto raw = json::parse_json_text(text, "pdf", pdf_text);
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
  if (repair_report != nullptr) *repair_report = std::move(report);
  auto pdf = base64_decode(pdf_text ? *pdf_text : std::string_view(envelope->pdf_base64));
  if (!pdf) return failure(ShowFileReadError::Kind::Io, "Error decoding PDF: " + pdf.error());
  return DecodedWfxFile{std::move(envelope->show), std::move(*pdf), envelope->backend_data, version};
}

void write_wfx_text(const DecodedWfxFile& file, std::string_view app_version,
                    const std::function<void(std::string_view)>& sink) {
  // The text around the PDF is small; the PDF's base64 (which needs no JSON escaping) goes
  // to the sink in pieces, never built whole.
  std::string head;
  json::JsonWriter writer(head);
  writer.begin_object();
  writer.key("showFile");
  write_json(writer, file.show_file);
  writer.key("pdf");
  head += '"';
  sink(head);
  base64_encode_pieces(file.pdf, sink);
  // The members after "pdf", written as an object of their own whose opening brace becomes
  // the comma after the PDF's closing quote.
  std::string rest;
  json::JsonWriter rest_writer(rest);
  rest_writer.begin_object();
  rest_writer.key("backendData");
  rest_writer.value(legacy::write_value(file.backend_data));
  rest_writer.key("appVersion");
  rest_writer.string(app_version);
  rest_writer.key("schemaVersion");
  rest_writer.string(schema_version_name(kCurrentSchemaVersion));
  rest_writer.end_object();
  const std::string tail = "\"," + rest.substr(1);
  sink(tail);
}

std::string encode_wfx_text(const DecodedWfxFile& file, std::string_view app_version) {
  std::string out;
  out.reserve(file.pdf.size() / 3 * 4 + 4096);
  write_wfx_text(file, app_version, [&out](std::string_view piece) { out.append(piece); });
  return out;
}

}  // namespace wrenfold
