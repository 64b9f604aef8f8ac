// A script window with the document menu bar on the GTK shell, for the accessibility test:
// prints "ready" once the window is up, "menu-event ID" for every menu event; reads
// "performance" (light refresh into performance mode, then "refreshed") and "quit".
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "app/menus/menu_bars.hpp"
#include "app/menus/menu_refresh.hpp"
#include "app/shell/desktop/desktop_shell.hpp"

const wrenfold::shell::AssetTable& menu_probe_assets();

// Handlers are set before the window is created, and the command thread starts before run(), which
// keeps the main thread busy until the exit.
int main() {
  using namespace wrenfold;
  auto created = shell::DesktopShell::create(menu_probe_assets());
  if (!created) {
    std::fprintf(stderr, "%s\n", created.error().c_str());
    return 1;
  }
  shell::DesktopShell& desktop = **created;
  const std::string label = "Document:1-Pdf";
  menus::DocumentMenuInputs inputs;
  // The second category, "Sound", is left out of the visible ones, so the bar holds both enabled
  // and disabled "Add Cue" items in edit mode.
  for (int n = 1; n <= 3; ++n) {
    CueCategory category;
    category.id = Uuid::from_literal("00000000-0000-4000-8000-00000000000" + std::to_string(n));
    category.fullName = n == 1 ? "Lighting" : n == 2 ? "Sound" : "Rail";
    inputs.categories.push_back(category);
    if (n != 2) inputs.visible_category_ids.push_back(category.id);
  }
  inputs.recent_files = {{"/shows/Hamlet.wfx", RecentFileStatus::exists}};
  desktop.set_menu_event_handler([](const std::string&, const std::string& id) {
    std::printf("menu-event %s\n", id.c_str());
    // Output to a pipe is buffered in blocks, so without the flush a waiting reader might not see
    // the line until the program ends.
    std::fflush(stdout);
  });
  desktop.set_exit_request_handler([](std::optional<int>) { return shell::ExitDecision::Allow; });
  shell::WindowOptions options;
  options.label = label;
  options.page = "probe.html";
  options.title = "Menu Probe";
  options.inner_size = shell::Size{900, 600};
  options.menu = menus::build_document_menu_bar(label, inputs);
  if (auto window = desktop.create_window(options); !window) {
    std::fprintf(stderr, "%s\n", window.error().c_str());
    return 1;
  }
  std::thread commands([&] {
    std::printf("ready\n");
    std::fflush(stdout);
    // The end of the input leaves the loop just as "quit" does, so the probe doesn't outlive a
    // test that closes the pipe.
    for (std::string line; std::getline(std::cin, line);) {
      if (line == "performance") {
        // Only this thread uses `inputs` once it has started, so no lock is needed for it.
        inputs.view_mode = ShowViewMode::performanceMode;
        auto refreshed = menus::refresh_menu_enabled_state(desktop, label, inputs);
        std::printf("%s\n", refreshed ? "refreshed" : refreshed.error().c_str());
        std::fflush(stdout);
      } else if (line == "quit") {
        break;
      }
    }
    desktop.request_exit(0);
  });
  int code = desktop.run();
  // The thread refers to locals of main, so it must end before they go; destroying a std::thread
  // that is still joinable would also terminate the program.
  commands.join();
  return code;
}
