// Diagnostic events of the engine at error or warning level: a failure it reports to its caller
// and also wants seen in the log, or input it passes over (the application routes them into its
// own logger).
//
//   kelm::set_diagnostic_sink([](const kelm::DiagnosticEvent& e) { log(e.level, e.target, e.message); });
//   kelm::emit_error("kelm_internal::handler", "pos=3 len=5 len=4");
//   kelm::emit_warning("kelm_internal::state", "... is not in arena. ...");
//
// Without a sink installed the events are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelm {

enum class DiagnosticLevel : std::uint8_t { Error, Warning };

struct DiagnosticEvent {
  std::string_view target;
  std::string message;
  DiagnosticLevel level = DiagnosticLevel::Error;
};
using DiagnosticSink = std::function<void(const DiagnosticEvent&)>;

// Replaces the process-wide sink and gives back the previous one; an empty sink drops events.
DiagnosticSink set_diagnostic_sink(DiagnosticSink sink);
void emit_error(std::string_view target, std::string message);
void emit_warning(std::string_view target, std::string message);

}  // namespace kelm
