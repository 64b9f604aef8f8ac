// wftool transform KIND ACTION ARGS_JSON: applies one named transform to the state on standard
// input and writes the new state's compact JSON text on standard output.
#include <algorithm>
#include <iostream>
#include <string_view>

#include "common/transforms/transform_text.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

// Builds the help text from the action tables themselves, so a new action shows up without an edit
// here. It runs while transform_command is initialised, before main, so transform_actions must not
// rely on globals that another source file initialises dynamically.
std::string transform_details() {
  std::string text =
      "KIND is show (the command layer; its actions and every ui action), ui (the show-state UI actions) or\n"
      "session (the session document's transforms). ARGS_JSON is the JSON array of the action's positional\n"
      "arguments; [optional] ones may be left out. Standard input is read up to " +
      tools::size_text(tools::kDefaultInputLimit) + ".\n";
  for (const char* kind : {"show", "ui", "session"}) {
    const auto actions = wrenfold::transforms::transform_actions(kind);
    std::size_t width = 0;
    // The longest name sets the column. With names of 3 and 6 characters the width is 6, and they
    // get 5 and 2 spaces; the subtraction below cannot wrap, as no name exceeds the width.
    for (const auto& action : actions) width = std::max(width, action.name.size());
    text += std::string("\nactions of ") + kind + (std::string_view(kind) == "show" ? " (and every ui action)" : "") +
            ":\n";
    for (const auto& action : actions) {
      text += "  " + std::string(action.name) + std::string(width - action.name.size() + 2, ' ') + "[" +
              std::string(action.arguments) + "]\n";
    }
  }
  return text;
}

tools::Subcommand transform_command{{
    "transform", "KIND ACTION ARGS_JSON < STATE_JSON",
    "apply a show, show-state UI or session transform to the state JSON on standard input", transform_details(),
    [](const std::vector<std::string>& args) -> int {
      if (args.size() != 3) return tools::usage_error("transform");
      auto state = tools::read_stdin();
      if (!state) return tools::file_error("transform", "standard input", state.error());
      // The state goes in before the arguments here, though ARGS_JSON is the last word on the
      // command line.
      auto result = wrenfold::transforms::run_transform_on_text(args[0], args[1], *state, args[2]);
      if (!result) {
        std::cerr << result.error() << '\n';
        return 1;
      }
      std::cout << *result;
      return 0;
    }}};

}  // namespace
