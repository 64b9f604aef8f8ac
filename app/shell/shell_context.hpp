// The fixed record the window shell is built from: the application's configuration, its
// package information, the asset provider over the embedded web interface and the
// permissions of the pages. Nothing in it is read from disk.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/shell/app_icon.hpp"
#include "app/shell/asset_table.hpp"
#include "app/shell/permissions.hpp"
#include "base/result.hpp"

namespace wrenfold::shell {

struct SemanticVersion {
  int major = 0, minor = 0, patch = 0;
  bool operator==(const SemanticVersion&) const = default;
};

// "MAJOR.MINOR.PATCH" with plain decimal parts (no leading zeros, no pre-release).
std::optional<SemanticVersion> parse_semantic_version(const std::string& text);

// The application's own version, "MAJOR.MINOR.PATCH", set by the build.
std::string application_version();

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // one HTTPS address ending "/updater.json"
  std::string pubkey;                  // base64 of the two-line minisign public-key file
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  // Only in builds made for working on the interface: release builds have none and never
  // load a page from anywhere but the asset table.
  std::optional<std::string> development_server_address;
  std::string built_interface_folder;
  std::vector<std::string> package_icons;
  std::vector<std::string> package_resources;
  std::optional<std::string> content_security_policy;  // none configured: the shell builds one per page
  std::vector<std::string> capabilities;
  UpdaterSettings updater;
  // Shown in the About box when present.
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
};

struct PackageInformation {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct ShellContext {
  AppConfiguration configuration;
  const AssetTable* assets;
  std::optional<WindowIcon> default_window_icon;  // none when the icon could not be read
  PackageInformation package;
  const PermissionAuthority* permissions;
};

AppConfiguration app_configuration();

ShellContext build_generated_context(const AssetTable& assets);

// Builds the context on a thread of its own with an 8 MiB stack, as start-up does before the
// shell exists; the error is "unable to create thread with 8MiB stack" or the failure's text.
base::Result<ShellContext, std::string> create_shell_context(const AssetTable& assets);

}  // namespace wrenfold::shell
