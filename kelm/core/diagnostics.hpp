// Diagnostic events of the engine at error, warning or information level: a failure it reports
// to its caller and also wants seen in the log, input it passes over, or a state it meets and
// explains (the application routes them into its own logger).
//
//   kelm::set_diagnostic_sink([](const kelm::DiagnosticEvent& e) { log(e.level, e.target, e.message); });
//   kelm::emit_error("kelm_internal::handler", "pos=3 len=5 len=4");
//   kelm::emit_warning("kelm_internal::state", "... is not in arena. ...");
//   kelm::emit_info("kelm_internal::state", "Missing parent - container is deleted", {{"id", "cid:3@12:List"}});
//
// Without a sink installed the events are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelm {

enum class DiagnosticLevel : std::uint8_t { Error, Warning, Info };

// Named values beside the message, in the order given (an id, an error text).
using DiagnosticFields = std::vector<std::pair<std::string_view, std::string>>;

struct DiagnosticEvent {
  std::string_view target;
  std::string message;
  DiagnosticLevel level = DiagnosticLevel::Error;
  DiagnosticFields fields;
};
using DiagnosticSink = std::function<void(const DiagnosticEvent&)>;

// Replaces the process-wide sink and gives back the previous one; an empty sink drops events.
DiagnosticSink set_diagnostic_sink(DiagnosticSink sink);
void emit_error(std::string_view target, std::string message, DiagnosticFields fields = {});
void emit_warning(std::string_view target, std::string message, DiagnosticFields fields = {});
void emit_info(std::string_view target, std::string message, DiagnosticFields fields = {});

}  // namespace kelm
