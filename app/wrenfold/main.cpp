// The wrenfold program: the desktop application, or with --headless the same application on the
// headless shell, driven by JSON lines (app/headless/headless_mode.hpp).
//
// The automatic update check starts here, as soon as the set-up task has been started, rather
// than from that task after the recent files are loaded: it needs nothing the set-up makes, and
// runs beside it either way. A headless run never checks by itself (tests drive it).
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <spdlog/spdlog.h>

#include "app/headless/headless_mode.hpp"
#include "app/logging/log_setup.hpp"
#include "app/menus/events/menu_router.hpp"
#include "app/resource_shortage/resource_shortage.hpp"
#include "app/files/settings_store/user_settings_keys.hpp"
#include "app/shell/headless_shell.hpp"
#include "app/shell/shell_context.hpp"
#include "app/startup/startup.hpp"
#include "app/updates/update_service.hpp"
#ifdef WF_HAVE_DESKTOP
#include "app/shell/desktop/desktop_shell.hpp"
const wrenfold::shell::AssetTable& ui_assets();
#endif

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace wrenfold;

// The settings accessors at start-up: errors are shown, there is no calling window.
class StartupSettings final : public SettingsHost {
 public:
  explicit StartupSettings(app::App& app) : app_(app) {}
  base::Result<std::shared_ptr<SettingsStore>, std::string> open_store() override { return app_.open_store(); }
  void store_error(const std::string& error) override { app_.store_error(error); }
  void apply_theme(UserThemePreference theme) override { app_.apply_theme(theme); }
  void emit_to_caller(std::string_view, const boost::json::value&) override {}

 private:
  app::App& app_;
};

// Runs a desktop helper program from its arguments (never a shell string); its exit status.
base::Result<void, std::string> run_program(std::vector<std::string> argv) {
  pid_t pid = fork();
  if (pid < 0) return base::Err(std::string("Failed to start ") + argv[0]);
  if (pid == 0) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return base::Err(argv[0] + " failed");
}

std::string file_uri(const fs::path& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : fs::absolute(path).string()) {
    if (std::isalnum(c) || std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) out += c;
    else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

void install_desktop_services(app::App& app) {
  app.reveal_in_folder = [](const fs::path& path) -> base::Result<void, std::string> {
    auto shown = run_program({"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
                              "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems",
                              "['" + file_uri(path) + "']", ""});
    if (shown) return {};
    return run_program({"gio", "open", file_uri(path.parent_path())});
  };
  app.open_url = [](const std::string& url) { return run_program({"gio", "open", url}); };
}

void install_headless_services(app::App& app, headless::JsonLinesDriver& driver) {
  app.reveal_in_folder = [&driver](const fs::path& path) -> base::Result<void, std::string> {
    driver.write(boost::json::object{{"kind", "reveal"}, {"path", path.string()}});
    return {};
  };
  app.open_url = [&driver](const std::string& url) -> base::Result<void, std::string> {
    driver.write(boost::json::object{{"kind", "open-url"}, {"url", url}});
    return {};
  };
  app.save_hold.set_observer([&driver](const std::string& label) {
    driver.write(boost::json::object{{"kind", "save-held"}, {"window", label}});
  });
  driver.set_save_hold([&app](bool hold) { app.save_hold.set_held(hold); });
}

// The folder an update replaces: the one the program runs from, or the install folder a build
// from source was configured with.
std::string install_folder() {
#ifdef WF_INSTALL_DIR
  return WF_INSTALL_DIR;
#else
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
#endif
}

// The updater of the configuration, installing into `install_dir`.
std::shared_ptr<updates::UpdateService> make_update_service(const std::shared_ptr<app::App>& app,
                                                            const std::string& install_dir) {
  shell::AppConfiguration config = shell::app_configuration();
  updates::UpdaterSettings settings;
  if (!config.updater.endpoints.empty()) settings.endpoint = config.updater.endpoints.front();
  settings.public_key = config.updater.pubkey;
  return std::make_shared<updates::UpdateService>(app, std::move(settings), [install_dir](const updates::VerifiedPackage& p) {
    return updates::install_into_folder(p, install_dir, "wrenfold");
  });
}

constexpr const char* kUsage =
    "Usage: wrenfold [--headless] [SHOW.wfx | SCRIPT.pdf | file:// URL]...\n"
    "Wrenfold keeps a theatre show's marked-up script and runs the show from it.\n"
    "Each file given opens in a window of its own; with none, the welcome window opens.\n"
    "\n"
    "  --headless   run without windows, driven by JSON lines on standard input (for tests)\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n";

std::set<std::string> comma_separated(std::string_view text) {
  std::set<std::string> items;
  while (!text.empty()) {
    auto comma = text.find(',');
    if (auto item = text.substr(0, comma); !item.empty()) items.emplace(item);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return items;
}

// The built-in web interface's pages, or none in a build without the desktop shell.
const shell::AssetTable& interface_assets() {
#ifdef WF_HAVE_DESKTOP
  return ui_assets();
#else
  static const shell::AssetTable none({}, {}, {});
  return none;
#endif
}

// A worker of the async runtime. The system running out of memory or threads under one of its
// tasks ends the program with a message, not an abort.
void run_worker(asio::io_context& io) {
  app::exiting_on_resource_shortage([&io] { io.run(); });
}

// The async runtime's worker threads. Without the memory for one (a thread is refused, not
// thrown at the user as an abort) the ones already running are stopped and joined.
base::Result<void, std::string> start_workers(asio::io_context& io, std::vector<std::thread>& workers) {
  unsigned count = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
  try {
    for (unsigned i = 0; i < count; ++i) workers.emplace_back([&io] { run_worker(io); });
  } catch (const std::system_error& error) {
    io.stop();
    for (auto& worker : workers) worker.join();
    workers.clear();
    return base::Err(std::string(error.what()));
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // A shortage met where nothing catches it (this thread, a command thread, a destructor, a
  // library's thread) ends the program as one met by a worker does.
  app::exit_on_uncaught_resource_shortage();
  // A write past the file-size limit then fails with EFBIG and the save reports it, instead of the
  // signal ending the process with the user's edits.
  std::signal(SIGXFSZ, SIG_IGN);
  bool headless = false;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--headless") {
      headless = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version" || arg == "-V") {
      std::printf("wrenfold %s\n", shell::application_version().c_str());
      return 0;
    }
    if (arg.size() > 1 && arg.front() == '-') {
      std::fprintf(stderr, "wrenfold: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
    if (auto file = app::startup_file(arg)) files.push_back(*file);
  }

  // The shell's fixed configuration, assets and page permissions, built on a thread with a large
  // stack before any window exists.
  auto context = shell::create_shell_context(interface_assets());
  if (!context) {
    std::fprintf(stderr, "wrenfold: creating the application context failed: %s\n", context.error().c_str());
    // Ended without the exit handlers, as is every start-up that ran short: a library's clean-up
    // at exit allocates (GIO's resources take a lock made on first use), and aborts without memory.
    std::_Exit(101);
  }

  logging::start_logging();
  logging::trim_log_directory(logging::log_folder());

  std::unique_ptr<shell::Shell> shell;
  std::unique_ptr<headless::JsonLinesDriver> driver;
  if (headless) {
    auto headless_shell = std::make_unique<shell::HeadlessShell>();
    if (const char* refused = std::getenv("WF_HEADLESS_REFUSED_WINDOWS"))
      headless_shell->refuse_windows(comma_separated(refused));
    driver = std::make_unique<headless::JsonLinesDriver>(*headless_shell, std::cout);
    shell = std::move(headless_shell);
  } else {
#ifdef WF_HAVE_DESKTOP
    auto desktop = shell::DesktopShell::create(*context->assets);
    if (!desktop) {
      std::fprintf(stderr, "wrenfold: %s\n", desktop.error().c_str());
      return 1;
    }
    shell = std::move(desktop).value();
#else
    std::fprintf(stderr, "wrenfold: built without the desktop shell; run with --headless\n");
    return 1;
#endif
  }
  shell->set_permissions(*context->permissions);

  // Started once nothing can end start-up early: a running worker must be joined before exit.
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  std::vector<std::thread> workers;
  if (auto started = start_workers(io, workers); !started) {
    std::fprintf(stderr, "wrenfold: starting the application's worker threads failed: %s\n", started.error().c_str());
    spdlog::default_logger()->flush();
    std::_Exit(1);
  }

  auto app = std::make_shared<app::App>(*shell, io.get_executor());
  if (driver) install_headless_services(*app, *driver);
  else install_desktop_services(*app);
  app::install_shell_handlers(app);
  menus::install_menu_routing(app);
  // Read before an update may move the running program's folder away.
  const std::string install_dir = install_folder();
  auto updates = make_update_service(app, install_dir);
  app->check_updates = [updates](bool user_initiated) { updates->check_updates(user_initiated); };
  {
    StartupSettings settings(*app);
    initialize_persistent_store(settings);
  }
  // Without any window the application still runs: a file opened from the system, or a later
  // exit request, finds it there.
  app::start_setup(app, files, [driver = driver.get()](bool ok) {
    if (!ok) std::fprintf(stderr, "wrenfold: no window could be opened\n");
    if (driver) driver->ready();
  });
  // Headless runs are driven by tests: they never reach out to the maker's feed by themselves.
  if (!driver) updates->check_updates_at_startup();
  if (driver) {
    if (auto reading = driver->start(std::cin); !reading) {
      std::fprintf(stderr, "wrenfold: starting the command reader failed: %s\n", reading.error().c_str());
      spdlog::default_logger()->flush();
      std::_Exit(1);  // the workers are running, and nothing was opened that a command could save
    }
  }

  int code = shell->run();
  spdlog::default_logger()->flush();
  if (driver) {
    driver->write(boost::json::object{{"kind", "exit"}, {"code", code}});
    std::cout.flush();
    std::_Exit(code);  // command threads may still wait on calls that will never be answered
  }
  work.reset();
  io.stop();
  for (auto& w : workers) w.join();
  // The loop ends only after every document agreed to the exit: a verified update goes in now.
  bool installed = updates->install_pending();
  if (app->restart_requested.load()) {
    // After an install the new program starts; /proc/self/exe still names the replaced one.
    std::string program = installed ? install_dir + "/wrenfold" : "/proc/self/exe";
    execv(program.c_str(), argv);
    return 1;
  }
  return code;
}
