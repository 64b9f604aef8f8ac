/*
 * Installs a recording sink, opens spans around emitted events and compares the recorded text with
 * what was open at each emit. The sink is shared state, so the recorder puts back the one it
 * displaced.
 */
#include "kelm/core/diagnostics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelm::diagnostics_test {
namespace {

// Each event as "message [span{field=value} ...]".
struct Heard {
  // Declared before `previous` because the sink installed by that initializer writes here. The
  // lambda holds `this`, so the object must stay where it was built.
  std::vector<std::string> lines;
  DiagnosticSink previous = set_diagnostic_sink([this](const DiagnosticEvent& e) {
    std::string line = e.message;
    for (const DiagnosticSpanRecord& s : e.spans) {
      line += " " + std::string(s.name) + "{";
      for (const auto& [name, value] : s.fields) line += std::string(name) + "=" + value;
      line += "}";
    }
    lines.push_back(line);
  });
  ~Heard() { set_diagnostic_sink(std::move(previous)); }
};

TEST(DiagnosticSpans, EventsCarryTheSpansOpenAroundThem) {
  Heard heard;
  emit_warning("t", "before");
  {
    DiagnosticSpan outer("t", "outer", DiagnosticLevel::Info, [] { return DiagnosticFields{{"id", "3@7"}}; });
    emit_warning("t", "in outer");
    {
      DiagnosticSpan inner("t", "inner", DiagnosticLevel::Debug);
      emit_error("t", "in both");
    }
    emit_info("t", "outer again");
  }
  emit_warning("t", "after");
  // `inner` was given no field callback and prints as `inner{}`; it is gone from the next event
  // because its scope ended first.
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"before", "in outer outer{id=3@7}", "in both outer{id=3@7} inner{}",
                                                   "outer again outer{id=3@7}", "after"}));
}

TEST(DiagnosticSpans, WithoutASinkASpanBuildsNothingAndRecordsNothing) {
  DiagnosticSink none = set_diagnostic_sink(nullptr);
  bool built = false;
  {
    DiagnosticSpan span("t", "unheard", DiagnosticLevel::Info, [&] {
      built = true;
      return DiagnosticFields{};
    });
    // The sink arrives after the span opened, so the event is heard but lists no span.
    Heard heard;
    emit_warning("t", "inside, heard later");
    EXPECT_EQ(heard.lines, std::vector<std::string>{"inside, heard later"});
  }
  EXPECT_FALSE(built);
  set_diagnostic_sink(std::move(none));
}

}  // namespace
}  // namespace kelm::diagnostics_test
