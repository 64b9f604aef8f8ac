/*
 * Turns JSON lines from an input stream into calls on the headless shell, and writes what the
 * shell reports back as JSON lines. One reader thread takes the lines in order, while each command
 * gets a further thread that waits for its answer, so output comes from several threads and meets
 * at one mutex. Dialog answers are queued as they arrive and taken when the shell asks for one.
 * The shell's observers share ownership of the state, but the threads and the answer source use
 * the driver itself, which must outlive them, as must both streams.
 */
#include "app/headless/headless_mode.hpp"

#include <cmath>
#include <deque>
#include <istream>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <system_error>
#include <thread>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace wrenfold::headless {

namespace json = boost::json;

namespace {

// The parser reads 1e999 as infinity, which no JSON text can carry on to the bridge.
bool holds_non_finite(const json::value& value) {
  // Walks arrays and objects to any depth; values that are neither doubles nor containers fall
  // through to false.
  if (value.is_double()) return !std::isfinite(value.get_double());
  if (value.is_array()) {
    for (const auto& item : value.get_array())
      if (holds_non_finite(item)) return true;
  }
  if (value.is_object()) {
    for (const auto& member : value.get_object())
      if (holds_non_finite(member.value())) return true;
  }
  return false;
}

constexpr const char* kNonFinite = "Invalid JSON: a number is out of range (not finite)";

// A page record up to its message, which is written after it as it is: a large show's snapshot
// is never copied into a record first.
std::string page_record_head(const std::string& label) {
  // The object is left open: whoever uses this head must add the message and a closing brace. The
  // label goes through the serializer so that quotes in it are escaped.
  return R"({"kind":"page","label":)" + json::serialize(json::value(label)) + R"(,"message":)";
}

}  // namespace

// Each mutex guards the fields that follow it, up to the next mutex. No two of them are held at
// once, so there is no lock order to keep.
struct JsonLinesDriver::State {
  std::mutex out_mutex;
  std::ostream* out = nullptr;
  std::mutex answers_mutex;
  std::deque<json::value> answers;
  std::mutex pages_mutex;
  std::set<std::string> attached_pages;
  std::mutex start_mutex;
  bool ready = false;
  bool input_ended = false;
};

JsonLinesDriver::JsonLinesDriver(shell::HeadlessShell& shell, std::ostream& out)
    : state_(std::make_shared<State>()), shell_(shell) {
  state_->out = &out;
  shell_.keep_records(false);  // every record is written out below
  shell_.set_observer([state = state_](const json::value& record) {
    std::lock_guard lock(state->out_mutex);
    *state->out << json::serialize(record) << '\n' << std::flush;
  });
  shell_.set_page_observer([state = state_](const std::string& label, const json::value& message) {
    {
      // This lock ends before the output lock is taken, and the message is serialized between the
      // two, so a large page message does not hold up other writers.
      std::lock_guard lock(state->pages_mutex);
      if (!state->attached_pages.contains(label)) return;
    }
    const std::string line = page_record_head(label) + json::serialize(message) + "}\n";
    std::lock_guard lock(state->out_mutex);
    *state->out << line << std::flush;
  });
  // Payloads that are JSON text already are written out around their text, never copied.
  shell_.set_event_text_observers(
      [state = state_](const std::string& target, const std::string& event, const std::string& payload_json) {
        // Event and target are escaped as JSON strings, but the payload is inserted as it stands.
        // It must therefore be one complete JSON value without raw line breaks, or the record
        // would no longer be one valid line.
        const std::string head = R"({"kind":"event","event":)" + json::serialize(json::value(event)) +
                                 R"(,"target":)" + json::serialize(json::value(target)) + R"(,"payload":)";
        std::lock_guard lock(state->out_mutex);
        *state->out << head << payload_json << "}\n" << std::flush;
      },
      [state = state_](const std::string& label, const std::string& event, const std::string& payload_json) {
        {
          std::lock_guard lock(state->pages_mutex);
          if (!state->attached_pages.contains(label)) return;
        }
        const auto message = shell::bridge_event_message_text(event, label);
        const std::string head = page_record_head(label);
        std::lock_guard lock(state->out_mutex);
        *state->out << head << message.head << payload_json << message.tail << "}\n" << std::flush;
      });
  shell_.set_answer_source([this](const shell::RecordedDialog& dialog) { return next_answer(dialog); });
}

// The reader thread uses this function without a lock, so it has to be set before start().
void JsonLinesDriver::set_save_hold(std::function<void(bool)> hold) { save_hold_ = std::move(hold); }

// A line that names a window and a command gets a failed result rather than an input error, so a
// caller waiting for that id still receives its reply.
void JsonLinesDriver::refuse_non_finite(const std::string& line, const json::object& fields) {
  auto window = fields.find("window");
  auto command = fields.find("command");
  if (window == fields.end() || !window->value().is_string() || command == fields.end() ||
      !command->value().is_string()) {
    write(json::object{{"kind", "input-error"}, {"line", line}, {"error", kNonFinite}});
    return;
  }
  // The id may itself be the bad number: for "id": 1e999 the reply carries null, since infinity
  // could not be written back.
  json::value id = fields.contains("id") && !holds_non_finite(fields.at("id")) ? fields.at("id") : json::value(nullptr);
  write(json::object{{"kind", "result"}, {"id", id}, {"window", window->value()}, {"command", command->value()},
                     {"ok", false}, {"error", kNonFinite}});
}

void JsonLinesDriver::write(const json::value& record) {
  // The lock covers the record and its newline, so lines from different threads never mix; the
  // flush lets a reading process see each record at once.
  std::lock_guard lock(state_->out_mutex);
  *state_->out << json::serialize(record) << '\n' << std::flush;
}

// Takes the oldest queued answer and shapes it for the kind of dialog. An outer nullopt means that
// no answer was waiting, which differs from an answer that means cancel. An answer is used up even
// when its type does not fit the dialog.
std::optional<shell::DialogAnswer> JsonLinesDriver::next_answer(const shell::RecordedDialog& dialog) {
  json::value answer;
  {
    std::lock_guard lock(state_->answers_mutex);
    if (state_->answers.empty()) return std::nullopt;
    answer = std::move(state_->answers.front());
    state_->answers.pop_front();
  }
  if (std::holds_alternative<shell::MessageDialog>(dialog)) {
    if (answer.is_null()) return shell::DialogAnswer(shell::MessageAnswer::Closed);
    // Only a literal true counts as OK; a string or a number gives false.
    return shell::DialogAnswer(answer.is_bool() && answer.get_bool());
  }
  if (std::holds_alternative<shell::SaveDialogShown>(dialog)) {
    if (answer.is_string()) return shell::DialogAnswer(std::optional<std::string>(std::string(answer.get_string())));
    // The empty inner optional is the cancel of a save dialog, for null and for any other value
    // that is not a string.
    return shell::DialogAnswer(std::optional<std::string>());
  }
  // Non-string items are skipped, so ["/a", 3, "/b"] gives two paths, while [] and [3] leave none
  // and count as cancel.
  std::vector<std::string> paths;
  if (answer.is_string()) paths.emplace_back(answer.get_string());
  if (answer.is_array())
    for (const auto& p : answer.get_array())
      if (p.is_string()) paths.emplace_back(p.get_string());
  if (paths.empty()) return shell::DialogAnswer(std::optional<std::vector<std::string>>());
  return shell::DialogAnswer(std::optional<std::vector<std::string>>(std::move(paths)));
}

// The first key found in the order tested below decides what a line is, so one with both "answer"
// and "command" is taken as an answer. Blank lines are ignored without a record.
void JsonLinesDriver::handle_line(const std::string& line) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  boost::system::error_code ec;
  json::value message = json::parse(line, ec);
  if (ec || !message.is_object()) {
    write(json::object{{"kind", "input-error"}, {"line", line}, {"error", ec ? ec.message() : "not an object"}});
    return;
  }
  const json::object& fields = message.get_object();
  // Checked before any key is looked at, so no queued answer, sync token or command argument can
  // hold an infinity.
  if (holds_non_finite(message)) return refuse_non_finite(line, fields);
  if (auto answer = fields.find("answer"); answer != fields.end()) {
    {
      // The lock must end before the held dialogs are answered: next_answer takes the same
      // non-recursive mutex and would deadlock if called from there.
      std::lock_guard lock(state_->answers_mutex);
      state_->answers.push_back(answer->value());
    }
    shell_.answer_held_dialogs();
    return;
  }
  if (auto sync = fields.find("sync"); sync != fields.end()) {
    write(json::object{{"kind", "sync"}, {"token", sync->value()}});
    return;
  }
  if (auto hold = fields.find("holdDialogs"); hold != fields.end()) {
    shell_.hold_unanswered_dialogs(hold->value().is_bool() && hold->value().get_bool());
    return;
  }
  if (auto hold = fields.find("holdSaves"); hold != fields.end()) {
    if (save_hold_) save_hold_(hold->value().is_bool() && hold->value().get_bool());
    else write(json::object{{"kind", "input-error"}, {"line", line}, {"error", "saves cannot be held"}});
    return;
  }
  if (auto exit = fields.find("exit"); exit != fields.end()) {
    // Anything but an integer exits with 0, including 3.0, which parses as a double.
    shell_.request_exit(exit->value().is_int64() ? static_cast<int>(exit->value().get_int64()) : 0);
    return;
  }
  for (const char* op : {"attach", "detach"}) {
    auto page = fields.find(op);
    if (page == fields.end()) continue;
    if (!page->value().is_string()) {
      write(json::object{{"kind", "input-error"}, {"line", line}, {"error", "expected a window label"}});
      return;
    }
    std::lock_guard lock(state_->pages_mutex);
    std::string label(page->value().get_string());
    // The string_view makes this compare characters; two plain pointers would compare addresses.
    if (op == std::string_view("attach")) state_->attached_pages.insert(label);
    else state_->attached_pages.erase(label);
    return;
  }
  // May be end(): each form below has to check it before use.
  auto window = fields.find("window");
  if (auto post = fields.find("post"); post != fields.end()) {
    if (window == fields.end() || !window->value().is_string() || !post->value().is_string()) {
      write(json::object{{"kind", "input-error"}, {"line", line}, {"error", "expected window and post text"}});
      return;
    }
    shell_.page_post(std::string(window->value().get_string()), std::string(post->value().get_string()));
    return;
  }
  if (auto drag = fields.find("drag"); drag != fields.end()) {
    // As if the user dragged files from the desktop over that window's page and let go.
    static const std::map<std::string, shell::FileDragPhase, std::less<>> phases{
        {"enter", shell::FileDragPhase::Enter}, {"over", shell::FileDragPhase::Over},
        {"leave", shell::FileDragPhase::Leave}, {"drop", shell::FileDragPhase::Drop}};
    // A phase that is not a string and one that is unknown both end up as end(), so a single test
    // refuses them.
    auto phase = drag->value().is_string() ? phases.find(drag->value().get_string()) : phases.end();
    if (window == fields.end() || !window->value().is_string() || phase == phases.end()) {
      write(json::object{{"kind", "input-error"}, {"line", line}, {"error", "expected window and drag phase"}});
      return;
    }
    std::vector<std::string> paths;
    if (auto listed = fields.find("paths"); listed != fields.end() && listed->value().is_array())
      for (const auto& p : listed->value().get_array())
        if (p.is_string()) paths.emplace_back(p.get_string());
    shell_.file_drag(std::string(window->value().get_string()), phase->second, paths, shell::Position{});
    return;
  }
  if (auto menu = fields.find("menu"); menu != fields.end()) {
    // As if the user chose the item in that window's menu bar.
    bool chosen = window != fields.end() && window->value().is_string() && menu->value().is_string() &&
                  shell_.activate_menu_item(std::string(window->value().get_string()),
                                            std::string(menu->value().get_string()));
    if (!chosen) write(json::object{{"kind", "input-error"}, {"line", line}, {"error", "no enabled menu item"}});
    return;
  }
  auto command = fields.find("command");
  if (window == fields.end() || !window->value().is_string() || command == fields.end() || !command->value().is_string()) {
    write(json::object{{"kind", "input-error"}, {"line", line}, {"error", "expected window and command"}});
    return;
  }
  json::object args;
  if (auto a = fields.find("args"); a != fields.end() && a->value().is_object()) args = a->value().get_object();
  // The id is echoed whatever its JSON type, and is null when the line has none.
  json::value id = fields.contains("id") ? fields.at("id") : json::value(nullptr);
  std::string label(window->value().get_string());
  std::string name(command->value().get_string());
  // Called on the reader thread, so commands are handed to the shell in the order of their lines.
  auto answer = shell_.page_invoke(label, name, std::move(args));
  // Waiting here instead would stop the reading of input, and a command held up by a dialog could
  // then never receive its "answer" line. Results may therefore come out in a different order from
  // the commands, and the id tells them apart.
  std::thread([this, answer = std::move(answer), id, label, name]() mutable {
    shell::CommandResult result = answer.get();
    json::object record{{"kind", "result"}, {"id", id}, {"window", label}, {"command", name}, {"ok", result.ok()}};
    if (result) record["value"] = std::move(result).value();
    else record["error"] = std::move(result).error();
    write(record);
  }).detach();
}

void JsonLinesDriver::ready() {
  bool ended;
  {
    // Both sides set their own flag and read the other's under one lock. Whichever comes second
    // sees both set and asks for the exit, so it is asked once, whether input ends before or after
    // start-up.
    std::lock_guard lock(state_->start_mutex);
    state_->ready = true;
    ended = state_->input_ended;
  }
  // Written before the exit is requested, so even a run with empty input reports that it was
  // ready.
  write(json::object{{"kind", "ready"}});
  if (ended) shell_.request_exit(0);
}

base::Result<void, std::string> JsonLinesDriver::start(std::istream& in) {
  try {
    // Returns while the thread is still reading, so the stream must stay alive after this call. A
    // last line without a newline is still handled.
    std::thread([this, &in] {
      std::string line;
      while (std::getline(in, line)) handle_line(line);
      bool ready;
      {
        std::lock_guard lock(state_->start_mutex);
        state_->input_ended = true;
        ready = state_->ready;
      }
      if (ready) shell_.request_exit(0);
    }).detach();
  } catch (const std::system_error& error) {
    return base::Err(std::string(error.what()));
  }
  return {};
}

}  // namespace wrenfold::headless
