// An in-process document for the OSC tests: it holds a real show and session as the document's
// JSON form, writes them as the document writes its CRDT state (scalars into "root"), and
// records what the OSC subsystem did to it (unsaved marks, distributions, events, log lines).
//
//   FakeOscDocument doc(make_test_show(3));
//   RecordingSender sender;  NoServerLauncher launcher;
//   OscExtension osc(doc, sender, launcher, default_backend_data().networking);
//   osc.handle_packet(OscPacket{OscMessage{"/wrenfold/cues/get", {}}}, client);
//   sender.sent.back().message   // "/wrenfold/reply/cues/get" with the cue list
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "app/osc/document/osc_document_host.hpp"
#include "app/osc/document/osc_transport.hpp"

namespace wrenfold::osc::testing {

inline constexpr const char* kCategoryLx = "00000000-0000-4000-8000-0000000000c1";
inline constexpr const char* kCategorySd = "00000000-0000-4000-8000-0000000000c2";
inline constexpr const char* kDefaultTimer = "00000000-0000-4000-8000-000000000001";
inline constexpr const char* kSecondTimer = "00000000-0000-4000-8000-0000000000b2";
inline constexpr const char* kDestination = "00000000-0000-4000-8000-0000000000d1";
// The id of the n-th cue (1-based) of make_test_show.
std::string test_cue_id(std::size_t n);

// A show of `cues` cues numbered 1, 2, … alternating between the categories LX ("Lighting")
// and SD ("Sound"), the default timer and "Second", one destination "Desk" at
// destination_ip:destination_port, and the default user "ann"; in the document's JSON form.
boost::json::value make_test_show(std::size_t cues, const std::string& destination_ip = "127.0.0.1",
                                  std::uint16_t destination_port = 9);
boost::json::value make_test_session();

struct RecordedEvent {
  std::string target;  // "" for the document's windows, else the window label
  std::string name;
  boost::json::value payload;
};
struct RecordedLog {
  OscLogLevel level;
  std::string target;
  std::string text;
};

class FakeOscDocument : public OscDocumentHost {
 public:
  explicit FakeOscDocument(boost::json::value show, boost::json::value session = make_test_session());

  std::uint32_t document_number() const override { return number; }
  OscResult<StateText> state_json(CrdtDocKind kind) override;
  OscStatus write_state(CrdtDocKind kind, const boost::json::value& state) override;
  void mark_unsaved() override { ++unsaved_marks; }
  OscStatus distribute(CrdtDocKind kind) override;
  void emit_to_document_windows(std::string_view event, const boost::json::value& payload) override;
  void emit_log_to_document_windows(std::string_view event, OscLogEntries entries) override;
  bool has_window(std::string_view label) override { return windows.contains(std::string(label)); }
  OscStatus emit_to_window(std::string_view label, std::string_view event, const boost::json::value& payload) override;
  std::optional<std::string> collaboration_username() override { return collaboration_user; }
  std::optional<std::string> settings_username() override { return settings_user; }
  std::string version_text() override { return WF_APP_VERSION; }
  void log(OscLogLevel level, std::string_view target, std::string_view text) override;
  std::chrono::system_clock::time_point now() override { return clock; }
  bool confirm_listen_on(const SocketAddressV4& address) override;
  DocumentPoster document_poster() override;

  // Call after editing `show` or `session` directly, so the next read sees the edit.
  void touch() { cached_text_[0].reset(), cached_text_[1].reset(); }
  // Runs what was posted (when no poster is set), until nothing is left.
  void run_posted();
  std::vector<RecordedEvent> events_named(std::string_view name) const;
  bool logged(std::string_view text) const;

  boost::json::value show;
  boost::json::value session;
  std::uint32_t number = 1;
  std::set<std::string> windows;
  std::optional<std::string> collaboration_user;
  std::optional<std::string> settings_user;
  std::chrono::system_clock::time_point clock = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000000));
  bool listen_answer = true;
  std::vector<SocketAddressV4> listen_questions;
  // Failure switches: a state that cannot be read, a write that fails, a window emit that fails.
  bool show_unreadable = false;
  int fail_session_writes = 0;
  bool fail_window_emit = false;
  std::function<void(std::function<void()>)> poster;
  // Benchmarks keep the names of the log events only, not their (large) payloads.
  bool keep_log_payloads = true;

  int unsaved_marks = 0;
  int show_writes = 0;
  int session_writes = 0;
  std::vector<CrdtDocKind> distributions;
  std::vector<RecordedEvent> events;
  std::vector<RecordedLog> logs;

 private:
  // The texts of show and session, made again after a write or touch().
  StateText cached_text_[2];
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
};

struct SentMessage {
  OscMessage message;
  OscEndpoint target;
};

// Captures what would go out; can be told to fail.
class RecordingSender : public OscSender {
 public:
  OscSendOutcome send(const OscMessage& message, const OscEndpoint& target) override;
  std::vector<SentMessage> sent;
  std::optional<OscSendError> fail_with;
};

// For tests that never start a server: launching records the request.
class NoServerLauncher : public OscServerLauncher {
 public:
  struct Handle : OscServerHandle {
    void cancel() override { cancelled = true; }
    bool cancelled = false;
  };
  std::shared_ptr<OscServerHandle> launch(const SocketAddressV4& address, std::shared_ptr<OscPacketQueue> queue,
                                          OscServerEvents events) override;
  std::vector<SocketAddressV4> launched;
  std::vector<OscServerEvents> events;
  std::vector<std::shared_ptr<Handle>> handles;
};

}  // namespace wrenfold::osc::testing
