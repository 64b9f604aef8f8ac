// Whatever a page posts to the bridge, the shell answers or ignores it without failing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/shell/headless_shell.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wrenfold::shell;
  HeadlessShell shell;
  WindowOptions options;
  options.label = "Document:1-Pdf";
  options.page = "wrenfold.html";
  if (!shell.create_window(options)) return 0;
  shell.set_command_handler([](Invocation call, CommandResponder reply) {
    if (call.args.empty()) reply.reject("no arguments");
    else reply.resolve(boost::json::value(call.args));
  });
  shell.page_post(options.label, std::string(reinterpret_cast<const char*>(data), size));
  shell.run_until_idle();
  return 0;
}
