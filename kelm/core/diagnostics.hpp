// Diagnostic events of the engine at error, warning or information level: a failure it reports
// to its caller and also wants seen in the log, input it passes over, or a state it meets and
// explains (the application routes them into its own logger).
//
//   kelm::set_diagnostic_sink([](const kelm::DiagnosticEvent& e) { log(e.level, e.target, e.message); });
//   kelm::emit_error("kelm_internal::handler", "pos=3 len=5 len=4");
//   kelm::emit_warning("kelm_internal::state", "... is not in arena. ...");
//   kelm::emit_info("kelm_internal::state", "Missing parent - container is deleted", {{"id", "cid:3@12:List"}});
//
//   kelm::DiagnosticSpan span("kelm_internal::oplog::change_store", "change_store insert_change",
//                             kelm::DiagnosticLevel::Info, [&] { return kelm::DiagnosticFields{{"id", "3@7"}}; });
//   // every event emitted on this thread until `span` ends carries it in `spans`
//
// Without a sink installed the events are dropped, and a span neither builds its fields nor
// records itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelm {

enum class DiagnosticLevel : std::uint8_t { Error, Warning, Info, Debug };

// Named values beside the message, in the order given (an id, an error text).
using DiagnosticFields = std::vector<std::pair<std::string_view, std::string>>;

// A named stretch of work that the events emitted inside it belong to.
struct DiagnosticSpanRecord {
  std::string_view target;
  std::string_view name;
  DiagnosticLevel level = DiagnosticLevel::Info;
  DiagnosticFields fields;
};

struct DiagnosticEvent {
  std::string_view target;
  std::string message;
  DiagnosticLevel level = DiagnosticLevel::Error;
  DiagnosticFields fields;
  std::vector<DiagnosticSpanRecord> spans;  // the spans open on the emitting thread, outermost first
};
using DiagnosticSink = std::function<void(const DiagnosticEvent&)>;

// Replaces the process-wide sink and gives back the previous one; an empty sink drops events.
DiagnosticSink set_diagnostic_sink(DiagnosticSink sink);
void emit_error(std::string_view target, std::string message, DiagnosticFields fields = {});
void emit_warning(std::string_view target, std::string message, DiagnosticFields fields = {});
void emit_info(std::string_view target, std::string message, DiagnosticFields fields = {});

namespace detail {
// Set while a sink is installed; read inline, so that a span with no sink costs one load.
inline std::atomic<bool> diagnostic_sink_installed{false};
}  // namespace detail

// Whether a sink is installed (a cheap test for work done only to be reported).
inline bool diagnostics_enabled() { return detail::diagnostic_sink_installed.load(std::memory_order_acquire); }

// Called on the opening thread each time a span opens while a sink is installed, with the spans
// then open, the new one last (what an event emitted at that moment would carry). Gives back the
// previous observer; an empty one observes nothing. Meant for tests and profilers.
using DiagnosticSpanObserver = std::function<void(const std::vector<DiagnosticSpanRecord>&)>;
DiagnosticSpanObserver set_diagnostic_span_observer(DiagnosticSpanObserver observer);

// Opens a span on the calling thread for its own lifetime; spans nest and end in reverse order.
class DiagnosticSpan {
 public:
  template <class MakeFields>
  DiagnosticSpan(std::string_view target, std::string_view name, DiagnosticLevel level, MakeFields&& make_fields) {
    if (diagnostics_enabled()) open(DiagnosticSpanRecord{target, name, level, make_fields()});
  }
  DiagnosticSpan(std::string_view target, std::string_view name, DiagnosticLevel level)
      : DiagnosticSpan(target, name, level, [] { return DiagnosticFields{}; }) {}
  // Inline: a span that never opened (no sink) ends with one test.
  ~DiagnosticSpan() {
    if (open_) close();
  }
  DiagnosticSpan(const DiagnosticSpan&) = delete;
  DiagnosticSpan& operator=(const DiagnosticSpan&) = delete;

 private:
  void open(DiagnosticSpanRecord record);
  void close();
  bool open_ = false;
};

}  // namespace kelm
