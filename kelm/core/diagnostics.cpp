/*
 * Delivers diagnostic events to one process-wide sink and keeps a per-thread stack of open spans.
 * The emit functions for each level share one helper, which takes the current sink under the lock,
 * then calls it with the message and a copy of the calling thread's stack. Opening a span pushes
 * onto that stack and notifies the observer in the same lock-then-call way; closing pops it.
 */
#include "kelm/core/diagnostics.hpp"

#include <atomic>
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

std::shared_ptr<const DiagnosticSpanObserver>& current_observer() {
  static std::shared_ptr<const DiagnosticSpanObserver> observer;
  return observer;
}

std::vector<DiagnosticSpanRecord>& open_spans() {
  thread_local std::vector<DiagnosticSpanRecord> spans;
  return spans;
}

void emit(DiagnosticLevel level, std::string_view target, std::string message, DiagnosticFields fields) {
  std::shared_ptr<const DiagnosticSink> sink;
  {
    std::lock_guard lock(sink_mutex());
    // Sharing ownership keeps the function alive through the call even if another thread installs
    // a new sink meanwhile.
    sink = current_sink();
  }
  // Called outside the lock: the sink may log, or even replace itself.
  if (sink) (*sink)(DiagnosticEvent{target, std::move(message), level, std::move(fields), open_spans()});
}

}  // namespace

DiagnosticSink set_diagnostic_sink(DiagnosticSink sink) {
  auto next = sink ? std::make_shared<const DiagnosticSink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sink_mutex());
  // Stored under the same lock as the pointer swap, so two racing installs can't leave the flag
  // describing one sink and the pointer holding another.
  detail::diagnostic_sink_installed.store(next != nullptr, std::memory_order_release);
  std::shared_ptr<const DiagnosticSink> previous = std::exchange(current_sink(), std::move(next));
  return previous ? *previous : DiagnosticSink{};
}

DiagnosticSpanObserver set_diagnostic_span_observer(DiagnosticSpanObserver observer) {
  auto next = observer ? std::make_shared<const DiagnosticSpanObserver>(std::move(observer)) : nullptr;
  std::lock_guard lock(sink_mutex());
  std::shared_ptr<const DiagnosticSpanObserver> previous = std::exchange(current_observer(), std::move(next));
  return previous ? *previous : DiagnosticSpanObserver{};
}

void DiagnosticSpan::open(DiagnosticSpanRecord record) {
  open_spans().push_back(std::move(record));
  // Only a span that was pushed may pop, so one created without a sink leaves the stack alone.
  open_ = true;
  std::shared_ptr<const DiagnosticSpanObserver> observer;
  {
    std::lock_guard lock(sink_mutex());
    observer = current_observer();
  }
  if (observer) (*observer)(open_spans());
}

void DiagnosticSpan::close() {
  if (!open_spans().empty()) open_spans().pop_back();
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
