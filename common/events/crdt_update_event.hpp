// The payload of the event that carries one CRDT update to a document's windows.
//
//   CrdtUpdateEvent e{CrdtUpdateOrigin{BackendOrigin{}}, CrdtDocKind::session, update, vv};
//   crdt_update_event_name(3);        // "crdt_update_3": only document 3's windows listen
//   json::write_json_text(e);         // {"origin":"Backend","docKind":"session","update":[…],"vv":[…],"protocolVersion":1}
//
// The origin is externally tagged: {"Frontend":{"Document":{"document_number":3,"window_type":"Pdf"}}},
// "Backend", or {"External":"peer text"}. A window that receives another protocolVersion than
// kCrdtUpdateProtocolVersion reloads the document from a snapshot instead of importing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/json/codec_fwd.hpp"
#include "common/window_labels/window_labels.hpp"

namespace wrenfold {

enum class CrdtDocKind : std::uint8_t { show, session };

inline constexpr std::uint32_t kCrdtUpdateProtocolVersion = 1;

// The change was made in this window.
struct FrontendOrigin {
  AllWindowLabels window;
  friend bool operator==(const FrontendOrigin&, const FrontendOrigin&) = default;
};
// The core made the change itself (for example to bring a lagging window up to date).
struct BackendOrigin {
  friend bool operator==(const BackendOrigin&, const BackendOrigin&) = default;
};
// The change came from outside this instance (a collaboration peer); the text names the source.
struct ExternalOrigin {
  std::string source;
  friend bool operator==(const ExternalOrigin&, const ExternalOrigin&) = default;
};

struct CrdtUpdateOrigin {
  std::variant<FrontendOrigin, BackendOrigin, ExternalOrigin> kind;
  friend bool operator==(const CrdtUpdateOrigin&, const CrdtUpdateOrigin&) = default;
};

struct CrdtUpdateEvent {
  CrdtUpdateOrigin origin;
  CrdtDocKind docKind = CrdtDocKind::show;
  std::vector<std::uint8_t> update;  // the binary update blob, byte by byte
  std::vector<std::uint8_t> vv;      // the sender's encoded version vector of that document
  std::uint32_t protocolVersion = kCrdtUpdateProtocolVersion;
  friend bool operator==(const CrdtUpdateEvent&, const CrdtUpdateEvent&) = default;
};

WF_JSON_DECLARE(CrdtDocKind)
WF_JSON_DECLARE(CrdtUpdateOrigin)
WF_JSON_DECLARE(CrdtUpdateEvent)

// "crdt_update_" and the document number in decimal.
std::string crdt_update_event_name(std::int32_t document_number);
// The kind as log messages write it: "Show", "Session".
std::string_view crdt_doc_kind_log_name(CrdtDocKind kind);

}  // namespace wrenfold
