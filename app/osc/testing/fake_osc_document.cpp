/*
 * Stands in for the OSC document in tests, holding show and session as JSON values and recording
 * what is done to them in public counters and vectors. Reads hand out compact text that is cached
 * until a write or touch drops it. Posted functions go to the test's poster or else into a queue
 * that run_posted empties. Only that queue has a lock, so everything else must be used from one
 * thread or task at a time. The fixture builders, the recording sender and the launcher complete
 * the set.
 */
#include "app/osc/testing/fake_osc_document.hpp"

#include <cstdio>

#include "common/json/json_writer.hpp"
#include "common/show/show_file.hpp"

namespace wrenfold::osc::testing {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// The last group is n in hexadecimal, padded to 12 digits: cue 10 ends in 00000000000a although
// its cue number is "10".
std::string test_cue_id(std::size_t n) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012zx", n);
  return text;
}

value make_test_show(std::size_t cues, const std::string& destination_ip, std::uint16_t destination_port) {
  ShowFile show = default_show_file();
  CueCategory lx;
  lx.id = Uuid::from_literal(kCategoryLx);
  lx.fullName = "Lighting";
  lx.shortHand = "LX";
  lx.color = "#ff0000";
  // Copied from lx, so fields not set below are the same in both categories.
  CueCategory sd = lx;
  sd.id = Uuid::from_literal(kCategorySd);
  sd.fullName = "Sound";
  sd.shortHand = "SD";
  sd.color = "#0000ff";
  show.cueCategories = {lx, sd};
  for (std::size_t i = 1; i <= cues; ++i) {
    CueState cue;
    cue.id = Uuid::from_literal(test_cue_id(i));
    cue.cueNumber = std::to_string(i);
    cue.cueCategory = i % 2 == 1 ? lx.id : sd.id;
    // The page is 1 + i / 10 in whole numbers: cues 1 to 9 are on page 1, cues 10 to 19 on page 2.
    cue.cuePosition = PagePoint{10.0f, static_cast<float>(i), static_cast<std::uint32_t>(1 + i / 10)};
    show.cues.push_back(cue);
  }
  TimerDefinition second = default_timer_definition();
  second.id = Uuid::from_literal(kSecondTimer);
  second.name = "Second";
  show.settings.timers = {default_timer_definition(), second};
  NetworkDestination desk;
  desk.id = Uuid::from_literal(kDestination);
  desk.name = "Desk";
  desk.ipAddress = destination_ip;
  desk.port = destination_port;
  show.settings.networkDestinations = {desk};
  show.defaultUsername = "ann";
  // Renames the first user's settings to "ann". The new map is built before the old one is
  // replaced, and the default show must hold at least one user for begin() to be valid.
  show.userSettingsByUsername = {{"ann", show.userSettingsByUsername.begin()->second}};
  value v = show_file_to_value(show);
  auto& obj = v.as_object();
  // Moves the scalar into "root", the same form that write_state stores.
  obj.erase("defaultUsername");
  obj["root"] = object{{"defaultUsername", "ann"}};
  return v;
}

// "timers" sits inside "root" though it is an object; write_state keeps it there, because members
// of an incoming "root" are copied whatever their type.
value make_test_session() {
  return object{{"selectedCuesEditByUsername", object{}},
                {"selectedCuesPerformanceByUsername", object{}},
                {"cueStandbyStates", object{}},
                {"root", object{{"timers", object{}}}}};
}

FakeOscDocument::FakeOscDocument(value show_state, value session_state)
    : show(std::move(show_state)), session(std::move(session_state)) {}

OscResult<StateText> FakeOscDocument::state_json(CrdtDocKind kind) {
  // The call succeeds and the text is valid JSON, but "cues" is a number, so the trouble starts
  // when the caller interprets it. The cache is left alone, and clearing the switch brings the
  // real show back.
  if (kind == CrdtDocKind::Show && show_unreadable) return std::make_shared<const std::string>("{\"cues\":5}");
  auto& cached = cached_text_[kind == CrdtDocKind::Show ? 0 : 1];
  if (!cached) cached = std::make_shared<const std::string>(json::to_compact_text(kind == CrdtDocKind::Show ? show : session));
  return cached;
}

OscStatus FakeOscDocument::write_state(CrdtDocKind kind, const value& state) {
  if (!state.is_object()) return osc_fail("CRDT state must be a JSON object");
  // Counts down: with 2, the next two session writes fail and the third goes through. A refused
  // write changes neither the state nor the write counters.
  if (kind == CrdtDocKind::Session && fail_session_writes > 0) {
    --fail_session_writes;
    return osc_fail("session document refused the write");
  }
  // As the document stores it: arrays and objects under their names, scalars in "root".
  object stored;
  // Built aside and moved in at the end, so state may refer to show or session itself. For example
  // {"a":1,"b":[2],"root":{"c":3}} becomes {"b":[2],"root":{"a":1,"c":3}}.
  object root;
  for (const auto& [key, member] : state.as_object()) {
    if (key == "root" && member.is_object()) {
      for (const auto& [k, v] : member.as_object()) root[k] = v;
    } else if (member.is_array() || member.is_object()) {
      stored[key] = member;
    } else {
      root[key] = member;
    }
  }
  // "root" is stored even when empty. The whole value is replaced, so a key absent from state is
  // gone afterwards.
  stored["root"] = std::move(root);
  (kind == CrdtDocKind::Show ? show : session) = std::move(stored);
  touch();
  ++(kind == CrdtDocKind::Show ? show_writes : session_writes);
  return {};
}

OscStatus FakeOscDocument::distribute(CrdtDocKind kind) {
  distributions.push_back(kind);
  return {};
}

void FakeOscDocument::emit_to_document_windows(std::string_view event, const value& payload) {
  events.push_back({"", std::string(event), payload});
}

void FakeOscDocument::emit_log_to_document_windows(std::string_view event, OscLogEntries entries) {
  // Without payloads the entries are not even converted to JSON; the event is still recorded, with
  // null.
  events.push_back({"", std::string(event), keep_log_payloads ? value(log_entries_json(entries)) : value(nullptr)});
}

OscStatus FakeOscDocument::emit_to_window(std::string_view label, std::string_view event, const value& payload) {
  // A refused emit leaves no record in events.
  if (fail_window_emit) return osc_fail("window is closing");
  events.push_back({std::string(label), std::string(event), payload});
  return {};
}

void FakeOscDocument::log(OscLogLevel level, std::string_view target, std::string_view text) {
  logs.push_back({level, std::string(target), std::string(text)});
}

bool FakeOscDocument::confirm_listen_on(const SocketAddressV4& address) {
  listen_questions.push_back(address);
  return listen_answer;
}

// The fake outlives the extensions of a test.
OscDocumentHost::DocumentPoster FakeOscDocument::document_poster() {
  return [this](std::function<void()> fn) {
    // Looked up at each call, not when the function is handed out, so a poster set after the
    // extension was built still applies.
    if (poster) {
      poster(std::move(fn));
      return;
    }
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(fn));
  };
}

// The lock is released before fn runs, because fn may post again and would otherwise deadlock on
// the mutex. What it posts is run in this same call.
void FakeOscDocument::run_posted() {
  while (true) {
    std::function<void()> fn;
    {
      std::lock_guard lock(posted_mutex_);
      if (posted_.empty()) return;
      fn = std::move(posted_.front());
      posted_.pop_front();
    }
    fn();
  }
}

std::vector<RecordedEvent> FakeOscDocument::events_named(std::string_view name) const {
  std::vector<RecordedEvent> out;
  for (const auto& e : events)
    if (e.name == name) out.push_back(e);
  return out;
}

// Matches the whole text exactly; level and target are ignored.
bool FakeOscDocument::logged(std::string_view text) const {
  for (const auto& l : logs)
    if (l.text == text) return true;
  return false;
}

OscSendOutcome RecordingSender::send(const OscMessage& message, const OscEndpoint& target) {
  // Stays in force until the test clears it, and failed messages are not added to sent.
  if (fail_with) return base::Err(*fail_with);
  sent.push_back({message, target});
  return {};
}

// Calls none of the events, so no status arrives unless the test invokes one itself. The same
// index in launched, events and handles belongs to one launch.
std::shared_ptr<OscServerHandle> NoServerLauncher::launch(const SocketAddressV4& address,
                                                          std::shared_ptr<OscPacketQueue>, OscServerEvents e) {
  launched.push_back(address);
  events.push_back(std::move(e));
  auto handle = std::make_shared<Handle>();
  handles.push_back(handle);
  return handle;
}

}  // namespace wrenfold::osc::testing
