// Error-level diagnostic events of the engine: a failure it reports to its caller and also wants
// seen in the log (the application routes them into its own logger).
//
//   kelm::set_diagnostic_sink([](const kelm::DiagnosticEvent& e) { log_error(e.target, e.message); });
//   kelm::emit_error("kelm_internal::handler", "pos=3 len=5 len=4");
//
// Without a sink installed the events are dropped.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kelm {

struct DiagnosticEvent {
  std::string_view target;
  std::string message;
};
using DiagnosticSink = std::function<void(const DiagnosticEvent&)>;

// Replaces the process-wide sink and gives back the previous one; an empty sink drops events.
DiagnosticSink set_diagnostic_sink(DiagnosticSink sink);
void emit_error(std::string_view target, std::string message);

}  // namespace kelm
