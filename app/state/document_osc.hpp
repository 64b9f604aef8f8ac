// The OSC control interface of one open document: its server, both OSC logs and the
// subscriptions (`OscExtension`), reading and writing the show and session through the document
// actor's own state, exactly as the windows' commands do. Everything runs on the document actor's
// task; what the server reports from its own thread comes back as an `OscServerEvent` message.
//
//   attach_document_osc(*state, document);                       // once the actor runs
//   document.tell(RestoreSavedOscServerState{true});             // a show opened from a file
//   co_await document.ask(GetOscMessageLog{});                   // the incoming log
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/json/array.hpp>

#include "app/osc/document/osc_transport.hpp"
#include "app/state/app_handle.hpp"

namespace wrenfold::app {

struct DocumentState;
class DocumentOsc;

// The document actor's OSC messages.
// Starts a saved Enabled server. For a show opened from a file (`from_file`) whose server would
// listen beyond loopback the user is asked first: a show received from someone else must not
// open a network listener unasked. The reply comes before the answer: the server starts once
// the user agreed.
struct RestoreSavedOscServerState { bool from_file = false; using Reply = void; };
struct StartOscServerThread { using Reply = void; };
struct TerminateOscServer { using Reply = void; };
struct GetOscServerEnabled { using Reply = bool; };
struct GetOscServerActiveStatus { using Reply = osc::OscServerStatus; };
struct GetOscMessageLog { using Reply = boost::json::array; };
struct ClearOscMessageLog { using Reply = void; };
struct GetOscSendLog { using Reply = boost::json::array; };
struct ClearOscSendLog { using Reply = void; };
// A message that a command sent on its own task, for the outgoing log.
struct RecordOscSend {
  osc::OscMessage message;
  std::optional<std::string> failure;
  osc::OscEndpoint destination;
  using Reply = void;
};
// What the server reported (a status, a log line, datagrams waiting in the queue), applied on
// the document's task.
struct OscServerEvent { std::function<void()> apply; using Reply = void; };

// Gives the document its OSC interface; reports of its server go to `self`. Every way of creating
// a document calls it once the document's actor runs.
void attach_document_osc(DocumentState& state, DocumentRef self);

// After any change of the show or session that did not come through OSC: every subscription
// hears of a changed value.
void notify_osc_subscriptions(DocumentState& state);

// The document's shutdown: the server stops (its saved state is kept) and the actor reference
// is let go.
void shutdown_document_osc(DocumentState& state);

// The address and port stored in the backend data changed: the OSC interface takes them over
// (the server is not touched).
void adopt_osc_network_settings(DocumentState& state);

}  // namespace wrenfold::app
