// The core half of the bridge demonstration, shared by the desktop and the headless test: two
// commands the page calls, an event sent back once the page has reported, and what was heard.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/json.hpp>

#include "app/shell/shell.hpp"

namespace wrenfold::shell::testing {

class DemoCore {
 public:
  struct Heard {
    std::optional<boost::json::object> report;   // what the page reported
    std::optional<boost::json::object> event;    // what the page said it heard
    std::string report_label;                    // the window the report came from
  };

  DemoCore(Shell& shell, std::function<void()> on_event_heard)
      : shell_(shell), on_event_heard_(std::move(on_event_heard)) {
    shell.set_command_handler([this](Invocation call, CommandResponder reply) {
      handle(std::move(call), std::move(reply));
    });
  }

  Heard heard() {
    std::lock_guard lock(mutex_);
    return heard_;
  }

 private:
  void handle(Invocation call, CommandResponder reply) {
    if (call.command == "demo_add") {
      auto a = call.args.if_contains("a"), b = call.args.if_contains("b");
      if (!a || !b || !a->is_number() || !b->is_number())
        return reply.reject("a and b must be numbers");
      return reply.resolve(a->to_number<double>() + b->to_number<double>());
    }
    if (call.command == "report") {
      {
        std::lock_guard lock(mutex_);
        heard_.report = call.args;
        heard_.report_label = call.window_label;
      }
      reply.resolve(nullptr);
      shell_.emit_to("Nobody", "DemoEvent", boost::json::object{{"n", -1}});
      // As JSON text made once, the way large payloads go out: the page hears the same event.
      shell_.emit_json_text_to(call.window_label, "DemoEvent", std::make_shared<const std::string>(R"({"n":7})"));
      return;
    }
    if (call.command == "report_event") {
      {
        std::lock_guard lock(mutex_);
        heard_.event = call.args;
      }
      reply.resolve(nullptr);
      on_event_heard_();
      return;
    }
    reply.reject("Unknown command: " + call.command);
  }

  Shell& shell_;
  std::function<void()> on_event_heard_;
  std::mutex mutex_;
  Heard heard_;
};

}  // namespace wrenfold::shell::testing
