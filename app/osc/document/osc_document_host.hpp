// What the OSC subsystem needs of the document it serves. The document actor implements it
// (tests use an in-process document holding a real show); every call is made on the document's
// own task, one at a time, except the poster that document_poster returns, which any thread may call.
//
//   class MyDocument : public OscDocumentHost { ... };
//   OscExtension osc(my_document, sender, launcher);   // the document's OSC state
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "app/osc/api/osc_arguments.hpp"
#include "app/osc/api/osc_log.hpp"
#include "common/showfile/backend_data.hpp"

namespace wrenfold::osc {

enum class CrdtDocKind { Show, Session };
enum class OscLogLevel { Debug, Info, Warning, Error };

using StateText = std::shared_ptr<const std::string>;

class OscDocumentHost {
 public:
  virtual ~OscDocumentHost() = default;

  virtual std::uint32_t document_number() const = 0;
  // The whole current state of the show or session document as JSON text, shared: a host hands
  // out the same text object while the state stays as it is, so a read costs no copy and an
  // unchanged state is seen by the pointer alone.
  virtual OscResult<StateText> state_json(CrdtDocKind kind) = 0;
  // Writes a JSON object into the document and commits it ("CRDT state must be a JSON object"
  // for anything else); a failed write leaves the document as it was.
  virtual OscStatus write_state(CrdtDocKind kind, const boost::json::value& state) = 0;
  virtual void mark_unsaved() = 0;
  // Exports the document's changes since the last export and hands them to the windows and
  // collaboration peers; returns once they have them. Nothing to do when nothing changed.
  virtual OscStatus distribute(CrdtDocKind kind) = 0;

  virtual void emit_to_document_windows(std::string_view event, const boost::json::value& payload) = 0;
  // One of the two logs changed (`event` is "osc_log_message" or "osc_send_log_message"). The
  // event's payload is `log_entries_json(entries)`, which the host builds when and where it sends
  // the event: a log may hold hundreds of kilobytes of replies.
  virtual void emit_log_to_document_windows(std::string_view event, OscLogEntries entries) = 0;
  virtual bool has_window(std::string_view label) = 0;
  virtual OscStatus emit_to_window(std::string_view label, std::string_view event, const boost::json::value& payload) = 0;

  virtual std::optional<std::string> collaboration_username() = 0;
  virtual std::optional<std::string> settings_username() = 0;
  virtual std::string version_text() = 0;
  virtual void log(OscLogLevel level, std::string_view target, std::string_view text) = 0;
  virtual std::chrono::system_clock::time_point now() { return std::chrono::system_clock::now(); }

  // Asked before a saved server on a non-loopback address starts for a show opened from a file:
  // a show received from someone else must not open a network listener unasked.
  virtual bool confirm_listen_on(const SocketAddressV4& address) = 0;
  // A function that runs a function on the document's task. It holds nothing of this host: any
  // thread may call it, also after the host and the document are gone (it then runs nothing).
  using DocumentPoster = std::function<void(std::function<void()>)>;
  virtual DocumentPoster document_poster() = 0;
};

}  // namespace wrenfold::osc
