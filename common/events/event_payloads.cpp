/*
 * Defines the JSON form of the event payloads through tables that pair each key with a struct
 * member or each enumerator with a name. The macros after the tables turn most of them into
 * readers and writers. PdfOptimizationProgress is the exception: it reads through its table but
 * has its own write functions, because an empty source must vanish from the output and not appear
 * as null.
 */
#include "common/events/event_payloads.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct RecordTraits<SaveSuccessPayload> {
  static constexpr std::string_view name = "SaveSuccessPayload";
  static constexpr auto fields = std::make_tuple(required("filePath", &SaveSuccessPayload::filePath),
                                                 required("fileName", &SaveSuccessPayload::fileName));
};
// Names are matched to enumerators by position, so this list has to follow the declaration order
// of CollaborationRole.
template <>
struct EnumTraits<CollaborationRole> {
  static constexpr std::string_view names[] = {"none", "host", "client"};
};
template <>
struct RecordTraits<FoundCollabServerPayload> {
  static constexpr std::string_view name = "FoundCollabServerPayload";
  static constexpr auto fields =
      std::make_tuple(required("name", &FoundCollabServerPayload::name), required("ip", &FoundCollabServerPayload::ip),
                      required("port", &FoundCollabServerPayload::port));
};
template <>
struct RecordTraits<OpenPdfImportPayload> {
  static constexpr std::string_view name = "OpenPdfImportPayload";
  static constexpr auto fields = std::make_tuple(required("path", &OpenPdfImportPayload::path));
};
template <>
struct RecordTraits<PdfOptimizationProgress> {
  using T = PdfOptimizationProgress;
  static constexpr std::string_view name = "PdfOptimizationProgress";
  // write_json below repeats these keys by hand in the same order. A field added here is read at
  // once but is missing from the written text until it is added there too.
  static constexpr auto fields = std::make_tuple(
      required("jobId", &T::jobId), required("fileName", &T::fileName), required("phase", &T::phase),
      required("completedImages", &T::completedImages), required("totalImages", &T::totalImages),
      defaulted("source", &T::source));
};
// The same positional rule holds here: inserting a stage in the middle of the enum without its
// name would shift the later ones.
template <>
struct EnumTraits<PdfMigrationStage> {
  static constexpr std::string_view names[] = {"extracting", "aligning", "matching", "done"};
};
template <>
struct RecordTraits<PdfMigrationProgress> {
  static constexpr std::string_view name = "PdfMigrationProgress";
  static constexpr auto fields = std::make_tuple(required("stage", &PdfMigrationProgress::stage),
                                                 required("progress", &PdfMigrationProgress::progress));
};
// totalSize may be null, so a reader of this payload can't count on a total to work out a
// percentage.
template <>
struct RecordTraits<DownloadProgress> {
  static constexpr std::string_view name = "DownloadProgress";
  static constexpr auto fields = std::make_tuple(required("progressedSize", &DownloadProgress::progressedSize),
                                                 nullable("totalSize", &DownloadProgress::totalSize));
};
template <>
struct RecordTraits<OscLogEntry> {
  static constexpr std::string_view name = "OscLogEntry";
  static constexpr auto fields =
      std::make_tuple(required("message", &OscLogEntry::message), required("sourceAddress", &OscLogEntry::sourceAddress),
                      required("timestamp", &OscLogEntry::timestamp), required("status", &OscLogEntry::status));
};
// errorMessage is the one field that may be null; the other four must be present with a value.
template <>
struct RecordTraits<OscSendLogEntry> {
  using T = OscSendLogEntry;
  static constexpr std::string_view name = "OscSendLogEntry";
  static constexpr auto fields = std::make_tuple(required("message", &T::message), required("destination", &T::destination),
                                                 required("timestamp", &T::timestamp), required("status", &T::status),
                                                 nullable("errorMessage", &T::errorMessage));
};
}  // namespace wrenfold::json

namespace wrenfold {

// PdfOptimizationProgress is left out of this list, as its four functions are written out below.
WF_JSON_RECORD(SaveSuccessPayload)
WF_JSON_ENUM(CollaborationRole)
WF_JSON_RECORD(FoundCollabServerPayload)
WF_JSON_RECORD(OpenPdfImportPayload)
WF_JSON_ENUM(PdfMigrationStage)
WF_JSON_RECORD(PdfMigrationProgress)
WF_JSON_RECORD(DownloadProgress)
WF_JSON_RECORD(OscLogEntry)
WF_JSON_RECORD(OscSendLogEntry)

// Read by the common field rules; written without `source` when the job has none.
json::JsonStatus read_json(json::TextIn in, PdfOptimizationProgress& out) { return json::read_record_fields(in, out); }
json::JsonStatus read_json(json::ValueIn in, PdfOptimizationProgress& out) { return json::read_record_fields(in, out); }

// Without a source the object ends after totalImages. An empty but present string is still
// written, as the test is for presence and not for content.
void write_json(json::JsonWriter& w, const PdfOptimizationProgress& v) {
  w.begin_object();
  w.key("jobId");
  w.string(v.jobId);
  w.key("fileName");
  w.string(v.fileName);
  w.key("phase");
  w.string(v.phase);
  w.key("completedImages");
  w.u64(v.completedImages);
  w.key("totalImages");
  w.u64(v.totalImages);
  if (v.source) {
    w.key("source");
    w.string(*v.source);
  }
  w.end_object();
}

// Starts from the table's full object, where an empty source still has a key, and then removes
// that key so that the result matches write_json.
boost::json::value to_json_value(const PdfOptimizationProgress& v) {
  boost::json::value out = json::record_fields_value(v);
  // Boost.JSON's erase fills the gap with the object's last element, so a field listed after
  // source in the table would jump into its place and change the key order.
  if (!v.source) out.get_object().erase("source");  // the last key: erasing it moves nothing
  return out;
}

}  // namespace wrenfold
