// Payload records of the events the core sends to the web interface, beyond the CRDT update
// (crdt_update_event.hpp) and the recent-files list (recent_files.hpp). Each is sent as its
// compact JSON text, json::write_json_text(payload) (record_codec.hpp), keys in the order below.
//
// Payloads that are a plain value need no record: a string ("WindowTitleChange",
// "SuccessMessage", "FailureMessage"), a string or null ("CollabServerSocketChange"), an
// unsigned count ("CollaborationClientCountChange"), a list of strings
// ("CollaborationPresenceChange"), a category Uuid ("AddCue", "OpenRenumberCuesInCategory"), a
// preference or documentation page name ("ThemeChange", "PdfContentThemeChange",
// "OpenDocumentation"), or null for the menu commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json/codec_fwd.hpp"

namespace wrenfold {

// "SaveSuccess".
struct SaveSuccessPayload {
  std::string filePath;
  std::string fileName;
  friend bool operator==(const SaveSuccessPayload&, const SaveSuccessPayload&) = default;
};

// "CollaborationRoleChange": written as "none", "host" or "client".
enum class CollaborationRole : std::uint8_t { none, host, client };

// "found_collab_server".
struct FoundCollabServerPayload {
  std::string name;
  std::string ip;  // IPv4, dotted decimal
  std::uint16_t port = 0;
  friend bool operator==(const FoundCollabServerPayload&, const FoundCollabServerPayload&) = default;
};

// "OpenPdfImport" while a document is opened with a PDF path; std::nullopt (null) otherwise.
struct OpenPdfImportPayload {
  std::string path;
  friend bool operator==(const OpenPdfImportPayload&, const OpenPdfImportPayload&) = default;
};

// "PdfOptimizationProgress": the `source` key is left out, not written as null, when absent.
struct PdfOptimizationProgress {
  std::string jobId;
  std::string fileName;
  std::string phase;
  std::uint64_t completedImages = 0;
  std::uint64_t totalImages = 0;
  std::optional<std::string> source;
  friend bool operator==(const PdfOptimizationProgress&, const PdfOptimizationProgress&) = default;
};

enum class PdfMigrationStage : std::uint8_t { extracting, aligning, matching, done };

// "PdfMigrationProgress".
struct PdfMigrationProgress {
  PdfMigrationStage stage = PdfMigrationStage::extracting;
  float progress = 0;
  friend bool operator==(const PdfMigrationProgress&, const PdfMigrationProgress&) = default;
};

// "DownloadProgress": totalSize is null until the download reports its size.
struct DownloadProgress {
  std::uint64_t progressedSize = 0;
  std::optional<std::uint64_t> totalSize;
  friend bool operator==(const DownloadProgress&, const DownloadProgress&) = default;
};

// One entry of a document's incoming OSC log ("osc_log_message" carries the whole log).
struct OscLogEntry {
  std::string message;
  std::string sourceAddress;
  std::uint64_t timestamp = 0;
  std::string status;
  friend bool operator==(const OscLogEntry&, const OscLogEntry&) = default;
};

// One entry of a document's outgoing OSC log ("osc_send_log_message").
struct OscSendLogEntry {
  std::string message;
  std::string destination;
  std::uint64_t timestamp = 0;
  std::string status;
  std::optional<std::string> errorMessage;
  friend bool operator==(const OscSendLogEntry&, const OscSendLogEntry&) = default;
};

WF_JSON_DECLARE(SaveSuccessPayload)
WF_JSON_DECLARE(CollaborationRole)
WF_JSON_DECLARE(FoundCollabServerPayload)
WF_JSON_DECLARE(OpenPdfImportPayload)
WF_JSON_DECLARE(PdfOptimizationProgress)
WF_JSON_DECLARE(PdfMigrationStage)
WF_JSON_DECLARE(PdfMigrationProgress)
WF_JSON_DECLARE(DownloadProgress)
WF_JSON_DECLARE(OscLogEntry)
WF_JSON_DECLARE(OscSendLogEntry)

}  // namespace wrenfold
