/*
 * Connects a collaboration session to the document it shares. Each call that needs the document
 * looks up its actor by number and talks to it through awaited messages. Peer frames come in
 * through forward_peer_frame, while vv_sync_task sends the version vectors of both CRDT documents
 * out through a sink. The other functions pass events to a document's windows and settle user and
 * client names.
 */
#include "app/collab/session_support.hpp"

#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "app/state/crdt_relay.hpp"
#include "app/state/document_windows.hpp"
#include "app/state/global_state_actor.hpp"

namespace wrenfold::app::collab {

// Null stands for a missing actor, a failed ask or a null answer alike, so a caller cannot tell
// them apart.
asio::awaitable<std::shared_ptr<CrdtDocument>> get_window_crdt_state(const App& app, DocumentNumber number,
                                                                    CrdtDocKind kind) {
  auto document = co_await get_document_instance_actor(app, number);
  if (!document) co_return nullptr;
  auto doc = co_await document->ask(GetCrdtDocument{kind});
  if (!doc) co_return nullptr;
  co_return *doc;
}

asio::awaitable<bool> forward_peer_frame(const App& app, DocumentNumber number, const std::string& origin,
                                         const std::string& data) {
  auto frame = decode_collaboration_frame(data);
  if (!frame) co_return false;
  auto document = co_await get_document_instance_actor(app, number);
  if (!document) co_return false;
  if (auto* update = std::get_if<CrdtUpdateFrame>(&*frame)) {
    ProcessExternalCrdtUpdate request{origin, std::move(update->vv), std::move(update->update),
                                      static_cast<CrdtDocKind>(update->doc_kind)};
    (void)co_await document->ask(std::move(request));
  } else if (auto* vv = std::get_if<CrdtVvFrame>(&*frame)) {
    ProcessExternalCrdtVv request{origin, std::move(vv->vv), static_cast<CrdtDocKind>(vv->doc_kind)};
    (void)co_await document->ask(std::move(request));
  }
  // True means that the frame decoded and the actor was found; the results of the asks above are
  // dropped.
  co_return true;
}

void emit_to_document(App& app, DocumentNumber number, FrontendEvent event, const boost::json::value& payload) {
  for (const auto& label : app.shell.window_labels()) {
    auto of = document_number_of_any_window(label);
    if (of && static_cast<DocumentNumber>(*of) == number) app.shell.emit_to(label, event, payload);
  }
}

base::Result<std::string, std::string> get_collaboration_username(const App& app) {
  WF_TRY(auto store, app.open_store());
  (void)store;
  if (auto name = settings_username(app)) return *name;
  return base::Err(std::string("Enter a username before using collaboration."));
}

std::string suggest_collaborator_username(const std::string& requested, const std::set<std::string>& taken) {
  // The requested name gets its suffix even if it already ends in a number: "Mina 2" becomes "Mina
  // 2 2" when that is free.
  for (std::uint64_t n = 2;; ++n) {
    std::string candidate = requested + " " + std::to_string(n);
    if (!taken.contains(candidate)) return candidate;
  }
}

std::string default_client_name() {
  char name[256] = {};
  // The buffer starts zeroed and its last byte is withheld from the call, so a name cut to fit
  // still ends in a null.
  if (gethostname(name, sizeof name - 1) != 0) return "unknown_hostname";
  std::string text(name);
  if (text.empty() || !is_valid_text(text)) return "unknown_hostname";
  return text;
}

asio::awaitable<void> vv_sync_task(std::shared_ptr<App> app, DocumentNumber number, PeerSink sink, CancelToken token) {
  auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor);
  // The timer is not safe to use from two threads, so the cancel is posted to its executor. The
  // callback shares ownership, as it may run after the task has ended.
  token.on_cancel([timer] { asio::post(timer->get_executor(), [timer] { timer->cancel(); }); });
  // The actor lookup reports its failure as text, so a full mailbox is recognised by how that text
  // ends.
  const std::string busy = actor::ActorSendError::mailbox_full().text;
  while (!token.cancelled()) {
    // The task ends once the document is gone; a mailbox full for the moment (the document or
    // the application state busy) only skips this round, or the session would go unrepaired.
    for (CrdtDocKind kind : {CrdtDocKind::Show, CrdtDocKind::Session}) {
      auto document = co_await get_document_instance_actor(*app, number);
      // Leaves the loop over the kinds, not the task: if Show was sent and Session meets a full
      // mailbox, both are tried again after the wait.
      if (!document && document.error().ends_with(busy)) break;
      if (!document) co_return;
      auto doc = co_await document->ask(GetCrdtDocument{kind});
      if (!doc && doc.error().kind == actor::ActorSendError::Kind::MailboxFull) break;
      if (!doc || !*doc) co_return;
      (void)sink({PeerMessage::Kind::Binary, encode_vv_frame(collab_doc_kind(kind), encoded_state_vv(**doc))});
    }
    timer->expires_after(kVvSyncPeriod);
    (void)co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
  }
}

}  // namespace wrenfold::app::collab
