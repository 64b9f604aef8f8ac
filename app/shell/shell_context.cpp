/*
 * Assembles the shell's context from compiled-in values. create_shell_context runs
 * build_generated_context on a short-lived thread and waits for it; both threads use one
 * ContextJob on the caller's stack, which carries the table in and either a context or an error
 * text out. The finished context holds only a pointer to the asset table, so the table must
 * outlive it.
 */
#include "app/shell/shell_context.hpp"

#include <pthread.h>

#include <cctype>
#include <exception>

namespace wrenfold::shell {

namespace {

// The public half of the update-signing key; the maker's release key replaces it.
constexpr const char* kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQTIxNkY4RDc3NDkxOTkyNgpSV1FtbVpGMDEvZ1dv"
    "aDJCM0xxR1hWN2FlM3VCeUhlWVdGcnlWaEx6VGo0YTVQWStkUzhReDZsRAo=";

// Nine digits at most keep the value within a 32-bit int (999999999 is below 2147483647), so the
// loop needs no overflow check. "0" passes, while "", "07" and "-1" give nullopt.
std::optional<int> decimal(const std::string& text) {
  if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(const std::string& text) {
  auto first = text.find('.');
  // Without a first dot npos is passed on, because npos + 1 would wrap to 0 and search the text
  // from its start.
  auto second = first == std::string::npos ? first : text.find('.', first + 1);
  if (second == std::string::npos) return std::nullopt;
  auto major = decimal(text.substr(0, first));
  auto minor = decimal(text.substr(first + 1, second - first - 1));
  auto patch = decimal(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  return SemanticVersion{*major, *minor, *patch};
}

std::string application_version() { return WF_APP_VERSION; }

AppConfiguration app_configuration() {
  AppConfiguration config;
  config.product_name = "Wrenfold";
  config.version = application_version();
  config.identifier = "app.wrenfold.desktop";
#ifdef WF_DEVELOPMENT_SERVER
  config.development_server_address = WF_DEVELOPMENT_SERVER;
#endif
  config.built_interface_folder = "../dist";
  config.package_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                          "icons/icon.icns", "icons/icon.ico"};
  config.package_resources = {"LICENSE.txt"};
  config.capabilities = {"desktop-capability", "mobile-capability", "ios-share-capability"};
  config.updater.endpoints = {"https://updates.wrenfold.app/desktop/updater.json"};
  config.updater.pubkey = kUpdatePublicKey;
  config.publisher = "The Wrenfold developers";
  return config;
}

ShellContext build_generated_context(const AssetTable& assets) {
  AppConfiguration config = app_configuration();
  // Copies the names out of config, so this must come before config is moved into the result. A
  // version that does not parse becomes 0.0.0 here, while config keeps its text.
  PackageInformation package{config.product_name,
                             parse_semantic_version(config.version).value_or(SemanticVersion{}),
                             "The Wrenfold developers", config.product_name, "wrenfold"};
  std::optional<WindowIcon> icon = default_window_icon();
  return ShellContext{std::move(config), &assets, std::move(icon), std::move(package), &PermissionAuthority::desktop()};
}

namespace {

struct ContextJob {
  const AssetTable* assets;
  std::optional<ShellContext> context;
  std::string error;
};

void* build_on_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    // An exception leaving a thread's start function would end the process, so its text travels
    // back in the job instead.
    job->context = build_generated_context(*job->assets);
  } catch (const std::exception& failure) {
    job->error = failure.what();
  }
  return nullptr;
}

}  // namespace

base::Result<ShellContext, std::string> create_shell_context(const AssetTable& assets) {
  ContextJob job{&assets, std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0)
    return base::Err(std::string("unable to create thread with 8MiB stack"));
  bool started = pthread_attr_setstacksize(&attributes, std::size_t(8) << 20) == 0 &&
                 pthread_create(&thread, &attributes, build_on_thread, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return base::Err(std::string("unable to create thread with 8MiB stack"));
  pthread_setname_np(thread, "wf-context");
  // The join keeps job alive until the thread has stopped writing to it, and lets its fields be
  // read here without a lock.
  pthread_join(thread, nullptr);
  if (!job.context) return base::Err(job.error.empty() ? std::string("context creation failed") : job.error);
  return std::move(*job.context);
}

}  // namespace wrenfold::shell
