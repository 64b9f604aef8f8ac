// wftool transform KIND ACTION ARGS_JSON: applies one named transform to the state on standard
// input and writes the new state's compact JSON text on standard output.
#include <iostream>

#include "common/transforms/transform_text.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

tools::Subcommand transform_command{
    "transform",
    "KIND ACTION ARGS_JSON  apply a show (KIND show), show-state UI (ui) or session (session) transform to the "
    "state JSON on standard input; ARGS_JSON is the array of positional arguments",
    [](const std::vector<std::string>& args) -> int {
      if (args.size() != 3) {
        std::cerr << "usage: wftool transform KIND ACTION ARGS_JSON\n";
        return 2;
      }
      auto result = wrenfold::transforms::run_transform_on_text(args[0], args[1], tools::read_stdin(), args[2]);
      if (!result) {
        std::cerr << result.error() << '\n';
        return 1;
      }
      std::cout << *result;
      return 0;
    }};

}  // namespace
