#include "kelm/core/diagnostics.hpp"

#include <memory>
#include <mutex>
#include <utility>

namespace kelm {
namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const DiagnosticSink>& current_sink() {
  static std::shared_ptr<const DiagnosticSink> sink;
  return sink;
}

void emit(DiagnosticLevel level, std::string_view target, std::string message, DiagnosticFields fields) {
  std::shared_ptr<const DiagnosticSink> sink;
  {
    std::lock_guard lock(sink_mutex());
    sink = current_sink();
  }
  // Called outside the lock: the sink may log, or even replace itself.
  if (sink) (*sink)(DiagnosticEvent{target, std::move(message), level, std::move(fields)});
}

}  // namespace

DiagnosticSink set_diagnostic_sink(DiagnosticSink sink) {
  auto next = sink ? std::make_shared<const DiagnosticSink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sink_mutex());
  std::shared_ptr<const DiagnosticSink> previous = std::exchange(current_sink(), std::move(next));
  return previous ? *previous : DiagnosticSink{};
}

void emit_error(std::string_view target, std::string message, DiagnosticFields fields) {
  emit(DiagnosticLevel::Error, target, std::move(message), std::move(fields));
}

void emit_warning(std::string_view target, std::string message, DiagnosticFields fields) {
  emit(DiagnosticLevel::Warning, target, std::move(message), std::move(fields));
}

void emit_info(std::string_view target, std::string message, DiagnosticFields fields) {
  emit(DiagnosticLevel::Info, target, std::move(message), std::move(fields));
}

}  // namespace kelm
