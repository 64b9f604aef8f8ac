// The update task, the updates window and the install. A repair of ours: a verified package is
// not installed as soon as it has arrived but once the exit handshake has agreed (the page's
// "Restart to Update", or any quit), by install_pending. The package replaces the folder the
// program runs from, pages and all: swapped in while the application runs, a window opened
// afterwards would load the new version's pages against the old core. So an install that fails
// is logged, not shown: it happens as the process ends.
#include "app/updates/update_service.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <fstream>

#include <boost/json/value.hpp>

#include "app/logging/log_setup.hpp"

namespace wrenfold::updates {

namespace json = boost::json;
namespace fs = std::filesystem;
using boost::asio::awaitable;

namespace {

std::string host_of(const std::string& url) {
  std::string_view rest = url;
  if (auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  return std::string(rest.substr(0, rest.find('/')));
}

}  // namespace

std::string form_encode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

shell::ShellResult<void> open_updates_window(app::App& app, const std::string& changelog) {
  if (app.shell.has_window(kUpdateWindowLabel)) {
    (void)app.shell.focus(kUpdateWindowLabel);
    return {};
  }
  shell::WindowOptions options;
  options.label = kUpdateWindowLabel;
  options.page = "update.html?changelog=" + form_encode(changelog);
  options.title = "Update Wrenfold";
  options.inner_size = shell::Size{500, 400};
  options.min_inner_size = shell::Size{400, 300};
  if (auto built = app.shell.create_window(options); !built)
    return base::Err("Failed to build update window: " + built.error());
  return {};
}

UpdateService::UpdateService(std::shared_ptr<app::App> app, UpdaterSettings settings, Installer installer)
    : app_(std::move(app)), settings_(std::move(settings)), installer_(std::move(installer)) {}

void UpdateService::check_updates(bool user_initiated) {
  if (app_->shell.has_window(kUpdateWindowLabel)) {
    (void)app_->shell.focus(kUpdateWindowLabel);
    return;
  }
  // One task at a time: a second check while one runs would ask, download and install twice.
  if (running_.exchange(true)) return;
  auto self = shared_from_this();
  app_->spawn([self, user_initiated]() -> awaitable<void> {
    co_await self->run_task(user_initiated);
    self->running_.store(false);
  });
}

void UpdateService::check_updates_at_startup() {
  auto self = shared_from_this();
  app_->spawn([self]() -> awaitable<void> {
    auto store = self->app_->open_store();
    if (!store) {
      self->app_->store_error(store.error());
      co_return;
    }
    auto value = (*store)->get("auto_update");
    if (value && value->is_bool() && value->get_bool()) self->check_updates(false);
  });
}

awaitable<bool> UpdateService::ask(const shell::MessageDialog& dialog) {
  return app::await_callback<bool>([this, dialog](std::function<void(bool)> done) {
    app_->shell.show_message(dialog, std::move(done));
  });
}

// Waited for, as every dialog of the task: the task ends when the person has closed it.
awaitable<void> UpdateService::report_check_failure(const UpdateError& error) {
  // Texts named first: GCC 12 must not build an object that owns memory inside a co_await.
  const std::string title = "Unable to fetch update";
  if (error.kind == UpdateError::Kind::InvalidManifest) {
    const std::string text = "Unable to connect to update service. Check that you are connected to the internet";
    co_await app_->titled_error_until_closed(title, text);
  } else if (error.kind == UpdateError::Kind::Http) {
    const std::string text = "Unable to reach update server. Please check that you can access https://" +
                             host_of(app_->config.website) + " on your network and try again";
    co_await app_->titled_error_until_closed(title, text);
  } else {
    co_await app_->error_message_until_closed(error.text);
  }
}

// Waits until the person has dismissed the dialog: the updates window stays until then.
awaitable<void> UpdateService::report_install_failure(const UpdateError& error) {
  // Texts named first: GCC 12 must not build an object that owns memory inside a co_await.
  if (error.kind == UpdateError::Kind::Io) {
    const std::string title = "Error installing update: IO Error.";
    const std::string text = "Please ensure you have installed Wrenfold to your Applications folder and you have "
                             "enough space on your disk for the update";
    co_await app_->titled_error_until_closed(title, text);
  } else if (error.kind == UpdateError::Kind::Http) {
    const std::string title = "Error installing update: Request Error.";
    const std::string text = "Please check your network connection and ensure that you can access the " +
                             host_of(app_->config.website) + " website, then try again";
    co_await app_->titled_error_until_closed(title, text);
  } else {
    co_await app_->error_message_until_closed(error.text);
  }
}

namespace {

// Runs blocking work (the feed, the download) on a thread of its own; the caller's task waits.
// Not a coroutine: the work is moved into the thread before anything waits.
template <class T>
awaitable<T> on_thread(const std::function<T()>& work) {
  return app::await_callback<T>([work](std::function<void(T)> done) {
    std::thread([work, done = std::move(done)] { done(work()); }).detach();
  });
}

}  // namespace

awaitable<void> UpdateService::run_task(bool user_initiated) {
  auto created = Updater::create(settings_, app_->config.app_version);
  if (!created) co_return;
  const auto updater = std::make_shared<const Updater>(std::move(created).value());
  using Checked = base::Result<std::optional<UpdateOffer>, UpdateError>;
  // Named first: GCC 12 must not build an object that owns memory inside a co_await.
  std::function<Checked()> check = [updater] { return updater->check(); };
  Checked checked = co_await on_thread(check);
  if (!checked) {
    if (user_initiated) co_await report_check_failure(checked.error());
    co_return;
  }
  if (!*checked) {
    const std::string title = "Up to Date";
    const std::string text = "You are already running the latest version of Wrenfold (Version " + app_->config.app_version + ")";
    if (user_initiated) co_await app_->info_message_until_closed(title, text);
    co_return;
  }
  const UpdateOffer& offer = **checked;
  co_await offer_update(updater, offer);
}

awaitable<void> UpdateService::offer_update(const std::shared_ptr<const Updater>& updater, const UpdateOffer& offer) {
  const shell::MessageDialog offer_dialog{"Update Available", "New Version: " + offer.version + "\nDownload and Install Now?",
                                          shell::MessageKind::Info, shell::MessageButtons::OkCancel, "Update", "Cancel"};
  if (!co_await ask(offer_dialog)) {
    logging::target("app_lib::updates::check_updates")->info("Update Denied");
    co_return;
  }
  if (auto window = open_updates_window(*app_, offer.notes.value_or("")); !window) {
    app_->error_message(window.error());
    co_return;
  }
  if (!app_->shell.has_window(kUpdateWindowLabel)) {
    app_->error_message("Failed to get update window after creation");
    co_return;
  }
  using Downloaded = base::Result<VerifiedPackage, UpdateError>;
  std::function<Downloaded()> download = [updater, offer, app = app_] {
    std::uint64_t progressed = 0;
    auto on_chunk = [&](std::size_t chunk, std::optional<std::uint64_t> total) {
      progressed += chunk;
      app->shell.emit(FrontendEvent::DownloadProgress, json::object{{"progressedSize", progressed},
                                                       {"totalSize", total ? json::value(*total) : json::value(nullptr)}});
    };
    auto on_finish = [&] {
      app->shell.emit_to(kUpdateWindowLabel, FrontendEvent::DownloadFinish, nullptr);
      (void)app->shell.request_user_attention(kUpdateWindowLabel);
    };
    return updater->download_and_verify(offer, on_chunk, on_finish);
  };
  Downloaded downloaded = co_await on_thread(download);
  if (!downloaded) {
    co_await report_install_failure(downloaded.error());
    auto shell = &app_->shell;
    app_->shell.post([shell] { (void)shell->close_window(kUpdateWindowLabel); });
    co_return;
  }
  // The install waits for the exit handshake: the page's "Restart to Update" asks for it, and
  // only an exit every document agreed to replaces the program.
  std::lock_guard lock(mutex_);
  pending_ = std::move(*downloaded);
}

bool UpdateService::has_pending_install() const {
  std::lock_guard lock(mutex_);
  return pending_.has_value();
}

bool UpdateService::install_pending() {
  std::optional<VerifiedPackage> package;
  {
    std::lock_guard lock(mutex_);
    package.swap(pending_);
  }
  if (!package) return false;
  auto installed = installer_(*package);
  if (!installed) {
    logging::target("app_lib::updates::check_updates")->error("Failed to install the update: {}", installed.error());
    return false;
  }
  logging::target("app_lib::updates::check_updates")->info("Installed update {}", package->version);
  return true;
}

namespace {

base::Result<void, std::string> run_tar(const fs::path& archive, const fs::path& into) {
  pid_t pid = fork();
  if (pid < 0) return base::Err(std::string("Failed to install package"));
  if (pid == 0) {
    std::string a = archive.string(), d = into.string();
    execlp("tar", "tar", "-xzf", a.c_str(), "-C", d.c_str(), "--no-same-owner", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return base::Err(std::string("invalid updater binary format"));
  return {};
}

}  // namespace

base::Result<void, std::string> install_into_folder(const VerifiedPackage& package, const std::string& install_dir,
                                                    const std::string& program_name) {
  fs::path target = fs::absolute(install_dir);
  fs::path parent = target.parent_path();
  std::error_code ec;
  // Unpacked beside the target, on its file system, so the swap is two renames.
  fs::path staging = parent / (target.filename().string() + ".update-" + std::to_string(::getpid()));
  fs::path archive = parent / (target.filename().string() + ".update-" + std::to_string(::getpid()) + ".tar.gz");
  fs::remove_all(staging, ec);
  if (!fs::create_directories(staging, ec) || ec) return base::Err(std::string("failed to create temporary directory"));
  auto cleanup = [&] {
    fs::remove_all(staging, ec);
    fs::remove(archive, ec);
  };
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(package.bytes.data(), std::streamsize(package.bytes.size()));
    if (!out) {
      cleanup();
      return base::Err(std::string("Failed to install package"));
    }
  }
  if (auto unpacked = run_tar(archive, staging); !unpacked) {
    cleanup();
    return unpacked;
  }
  if (!fs::is_regular_file(staging / program_name)) {
    cleanup();
    return base::Err(std::string("binary for the current target not found in the archive"));
  }
  fs::path old = parent / (target.filename().string() + ".old-" + std::to_string(::getpid()));
  bool had_target = fs::exists(target);
  if (had_target) fs::rename(target, old, ec);
  if (ec) {
    cleanup();
    return base::Err(std::string("Failed to install package"));
  }
  fs::rename(staging, target, ec);
  if (ec) {
    std::error_code restore;
    if (had_target) fs::rename(old, target, restore);
    cleanup();
    if (restore) return base::Err("failed to install the update and to restore the previous app, which was left at " + old.string());
    return base::Err(std::string("Failed to install package"));
  }
  fs::remove(archive, ec);
  fs::remove_all(old, ec);
  return {};
}

}  // namespace wrenfold::updates
