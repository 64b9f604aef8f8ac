// The document actor's side of OSC: its host for the extension (state, windows, log events) and
// the actor's OSC messages.
//
// Log events to the windows are gathered for 100 ms rather than sent once per message: every
// event carries the whole log, a reply's record the whole reply, so a client sending faster than
// the windows take the events would pile up copies of the log without bound.
//
// A safe form of ours: a show opened from a file whose OSC server is enabled on an address
// beyond loopback asks "OSC Server" before it listens. The show may come from someone else, and
// a server on the network lets any host there read, change and delete the cues unasked.

#include "app/state/document_osc.hpp"

#include <chrono>
#include <map>
#include <mutex>

#include <boost/asio/steady_timer.hpp>
#include <spdlog/spdlog.h>

#include "app/logging/log_setup.hpp"
#include "app/osc/document/osc_extension.hpp"
#include "app/osc/net/udp_osc.hpp"
#include "app/state/document_actor.hpp"
#include "app/state/document_osc_log_writer.hpp"
#include "app/state/document_windows.hpp"
#include "common/window_labels/window_labels.hpp"

namespace wrenfold::app {

namespace json = boost::json;

namespace {

// Hands the server's reports to the document actor from any thread. The reference is let go at
// shutdown: the actor's state holds this object, so keeping it would keep the actor alive.
struct DocumentMailbox {
  std::mutex mutex;
  std::optional<DocumentRef> self;
  asio::any_io_executor executor;
};

void post_to(const std::shared_ptr<DocumentMailbox>& mailbox, std::function<void()> fn) {
  std::optional<DocumentRef> self;
  {
    std::lock_guard lock(mailbox->mutex);
    self = mailbox->self;
  }
  if (!self) return;
  auto sent = self->tell(OscServerEvent{fn});
  if (sent || sent.error().kind != actor::ActorSendError::Kind::MailboxFull) return;
  // A lost report of waiting datagrams would leave the queue undrained for good: try again soon.
  auto timer = std::make_shared<asio::steady_timer>(mailbox->executor, std::chrono::milliseconds(10));
  timer->async_wait([mailbox, fn = std::move(fn), timer](const boost::system::error_code& ec) mutable {
    if (!ec) post_to(mailbox, std::move(fn));
  });
}

spdlog::level::level_enum spdlog_level(osc::OscLogLevel level) {
  switch (level) {
    case osc::OscLogLevel::Debug: return spdlog::level::debug;
    case osc::OscLogLevel::Info: return spdlog::level::info;
    case osc::OscLogLevel::Warning: return spdlog::level::warn;
    case osc::OscLogLevel::Error: break;
  }
  return spdlog::level::err;
}

// The OSC subsystem's view of the document: the actor's own state, touched on its task only.
class DocumentOscHost final : public osc::OscDocumentHost {
 public:
  DocumentOscHost(DocumentState& state, std::shared_ptr<DocumentMailbox> mailbox)
      : s_(state), mailbox_(std::move(mailbox)) {}

  std::uint32_t document_number() const override { return s_.document_number; }

  osc::OscResult<osc::StateText> state_json(osc::CrdtDocKind kind) override {
    return document(kind).to_json_text();
  }

  osc::OscStatus write_state(osc::CrdtDocKind kind, const json::value& state) override {
    if (!state.is_object()) return osc::osc_fail("CRDT state must be a JSON object");
    auto written = document(kind).write_json(state);
    if (!written) return osc::osc_fail(std::move(written).error());
    // The script window's menu follows the show: the user's view mode, then the categories.
    if (kind == osc::CrdtDocKind::Show) s_.after_show_update();
    return {};
  }

  // As a window's edit marks it: a save that started before this write leaves the document unsaved.
  void mark_unsaved() override {
    ++s_.edit_generation;
    s_.set_document_saved_state(false);
  }

  // The write reaches the open windows and the collaboration peers as an update of the core's.
  osc::OscStatus distribute(osc::CrdtDocKind kind) override {
    auto sent = distribute_document_updates(s_, kind == osc::CrdtDocKind::Show ? CrdtDocKind::Show : CrdtDocKind::Session);
    if (!sent) return osc::osc_fail(std::move(sent).error());
    return {};
  }

  void emit_to_document_windows(std::string_view event, const json::value& payload) override {
    for (const auto& label : listening_windows()) s_.app->shell.emit_to(label, std::string(event), payload);
  }

  // Each log event carries the whole log (up to 20 records, a reply's record holding the whole
  // reply: hundreds of kilobytes for a long cue list), so sending it after every message would
  // cost a busy client far more than its answers. Changes are gathered for kLogEventInterval and
  // then sent as one event with the log as it is by then (the windows put it in place of their
  // list). The document's task keeps only the entries' pointers; the payload is made once as JSON
  // text and written out on the log writer, so that answering never waits for it.
  void emit_log_to_document_windows(std::string_view event, osc::OscLogEntries entries) override {
    if (held_logs_.empty()) hold_log_events();
    held_logs_[std::string(event)] = std::move(entries);
  }

  bool has_window(std::string_view label) override { return s_.app->shell.has_window(std::string(label)); }

  osc::OscStatus emit_to_window(std::string_view label, std::string_view event, const json::value& payload) override {
    const std::string target(label);
    if (!s_.app->shell.has_window(target)) return osc::osc_fail("No window " + target + " is open");
    s_.app->shell.emit_to(target, std::string(event), payload);
    return {};
  }

  std::optional<std::string> collaboration_username() override { return s_.effective_collaboration_username; }

  std::optional<std::string> settings_username() override { return app::settings_username(*s_.app); }

  std::string version_text() override { return s_.app->config.app_version; }

  void log(osc::OscLogLevel level, std::string_view target, std::string_view text) override {
    logging::target(target)->log(spdlog_level(level), "{}", text);
  }

  // The question was put to the user before the start began (a dialog is awaited, and this call
  // cannot wait); without an answer the server stays stopped.
  bool confirm_listen_on(const SocketAddressV4&) override { return std::exchange(listen_answer, false); }

  DocumentPoster document_poster() override {
    return [mailbox = mailbox_](std::function<void()> fn) { post_to(mailbox, std::move(fn)); };
  }

  bool listen_answer = false;

 private:
  static constexpr std::chrono::milliseconds kLogEventInterval{100};

  std::vector<std::string> listening_windows() const {
    std::vector<std::string> labels = s_.open_windows();
    const std::string mobile(global_window_label_text(GlobalWindowLabels::MobileMain));
    if (s_.app->shell.has_window(mobile)) labels.push_back(mobile);
    return labels;
  }

  void hold_log_events() {
    auto timer = std::make_shared<asio::steady_timer>(mailbox_->executor, kLogEventInterval);
    timer->async_wait([this, timer, mailbox = mailbox_](const boost::system::error_code&) {
      post_to(mailbox, [this] { release_log_events(); });
    });
  }

  void release_log_events() {
    auto held = std::exchange(held_logs_, {});
    auto labels = std::make_shared<const std::vector<std::string>>(listening_windows());
    for (auto& [name, entries] : held) {
      log_writer_.submit(name, [app = s_.app, labels, name = name, entries = std::move(entries)] {
        const auto payload = std::make_shared<const std::string>(osc::log_entries_json_text(entries));
        for (const auto& label : *labels) app->shell.emit_json_text_to(label, name, payload);
      });
    }
  }

  CrdtDocument& document(osc::CrdtDocKind kind) {
    return *(kind == osc::CrdtDocKind::Show ? s_.show_doc : s_.session_doc);
  }

  DocumentState& s_;
  std::shared_ptr<DocumentMailbox> mailbox_;
  std::map<std::string, osc::OscLogEntries> held_logs_;  // log events waiting for the next send
  OscLogWriter log_writer_;
};

}  // namespace

class DocumentOsc {
 public:
  DocumentOsc(DocumentState& state, DocumentRef self)
      : state_(state),
        mailbox_(std::make_shared<DocumentMailbox>()),
        host_(state, mailbox_),
        launcher_(state.app->executor),
        extension_(host_, sender_, launcher_, state.backend_data.networking) {
    mailbox_->self = std::move(self);
    mailbox_->executor = state.app->executor;
  }

  // Runs an OSC step; the backend data, which the show file saves, follows the server's stored
  // state, address and port.
  template <class F>
  auto run(F step) {
    struct Sync {
      DocumentOsc& osc;
      ~Sync() { osc.state_.backend_data.networking = osc.extension_.networking(); }
    } sync{*this};
    return step(extension_);
  }

  DocumentOscHost& host() { return host_; }
  // Runs a function on the document actor's task, unless the document has shut down by then;
  // callable from any thread, also after this object is gone.
  std::function<void(std::function<void()>)> poster() { return host_.document_poster(); }

  void release_actor() {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->self.reset();
  }

 private:
  DocumentState& state_;
  std::shared_ptr<DocumentMailbox> mailbox_;
  DocumentOscHost host_;
  osc::UdpOscSender sender_;
  osc::UdpOscServerLauncher launcher_;
  osc::OscExtension extension_;
};

void attach_document_osc(DocumentState& state, DocumentRef self) {
  state.osc = std::make_shared<DocumentOsc>(state, std::move(self));
}

void notify_osc_subscriptions(DocumentState& state) {
  if (state.osc) state.osc->run([](osc::OscExtension& osc) { osc.notify_subscriptions(); });
}

void shutdown_document_osc(DocumentState& state) {
  if (!state.osc) return;
  state.osc->run([](osc::OscExtension& osc) { osc.shutdown(); });
  state.osc->release_actor();
}

void adopt_osc_network_settings(DocumentState& state) {
  if (!state.osc) return;
  const SocketAddressV4 socket = state.backend_data.networking.osc_server_socket;
  std::string address = socket_address_text(socket);
  address.resize(address.rfind(':'));
  state.osc->run([&](osc::OscExtension& osc) { (void)osc.set_network_settings(address, socket.port); });
}

// ---- the document actor's OSC messages ----

void DocumentInstanceActor::handle(RestoreSavedOscServerState m) {
  if (!s_->osc) return;
  const Networking saved = s_->backend_data.networking;
  if (!m.from_file || saved.osc_server_state != OscServerState::Enabled || osc::is_loopback(saved.osc_server_socket)) {
    s_->osc->run([&](osc::OscExtension& osc) { osc.restore_saved_server_state(m.from_file); });
    return;
  }
  // The question waits for a person: it is put on a task of its own, and the answer comes back
  // as a message, so this document and every other keep answering meanwhile.
  const std::string text = s_->display_name() + " has its OSC server set to listen on " +
                           socket_address_text(saved.osc_server_socket) +
                           ", where other computers on the network can reach it. Start the OSC server?";
  s_->app->spawn([app = s_->app, text, post = s_->osc->poster(), document_osc = s_->osc.get()]() -> asio::awaitable<void> {
    const bool answer = co_await app->confirm("OSC Server", text, "Start OSC Server", "Keep Stopped");
    // Runs on the actor's task, so only while the document (which holds its OSC part) lives.
    post([document_osc, answer] {
      document_osc->host().listen_answer = answer;
      document_osc->run([](osc::OscExtension& extension) { extension.restore_saved_server_state(true); });
    });
  });
}

void DocumentInstanceActor::handle(StartOscServerThread) {
  if (s_->osc) s_->osc->run([](osc::OscExtension& osc) { osc.start_server(); });
}

void DocumentInstanceActor::handle(TerminateOscServer) {
  if (s_->osc) s_->osc->run([](osc::OscExtension& osc) { osc.terminate_server(); });
}

bool DocumentInstanceActor::handle(GetOscServerEnabled) {
  return s_->backend_data.networking.osc_server_state == OscServerState::Enabled;
}

osc::OscServerStatus DocumentInstanceActor::handle(GetOscServerActiveStatus) {
  if (!s_->osc) return {};
  return s_->osc->run([](osc::OscExtension& osc) { return osc.server_status(); });
}

json::array DocumentInstanceActor::handle(GetOscMessageLog) {
  if (!s_->osc) return {};
  return s_->osc->run([](osc::OscExtension& osc) { return osc.message_log(); });
}

void DocumentInstanceActor::handle(ClearOscMessageLog) {
  if (s_->osc) s_->osc->run([](osc::OscExtension& osc) { osc.clear_message_log(); });
}

json::array DocumentInstanceActor::handle(GetOscSendLog) {
  if (!s_->osc) return {};
  return s_->osc->run([](osc::OscExtension& osc) { return osc.send_log(); });
}

void DocumentInstanceActor::handle(ClearOscSendLog) {
  if (s_->osc) s_->osc->run([](osc::OscExtension& osc) { osc.clear_send_log(); });
}

void DocumentInstanceActor::handle(RecordOscSend m) {
  if (s_->osc)
    s_->osc->run([&](osc::OscExtension& osc) { osc.record_send(m.message, m.failure, m.destination); });
}

void DocumentInstanceActor::handle(OscServerEvent m) {
  if (s_->osc && m.apply) s_->osc->run([&](osc::OscExtension&) { m.apply(); });
}

}  // namespace wrenfold::app
