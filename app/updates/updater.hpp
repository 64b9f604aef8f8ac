// The updater: the release manifest of one HTTPS feed, and the download and signature check of
// the offered package against the configured minisign public key.
//
// Manifest (JSON): {"version": "1.4.0", "notes": "..." (optional),
//   "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<base64 of the .minisig>"}}}
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/updates/https_client.hpp"
#include "app/updates/minisign.hpp"
#include "base/result.hpp"

namespace wrenfold::updates {

struct UpdaterSettings {
  std::string endpoint;    // the feed's manifest address
  std::string public_key;  // base64 of the two-line minisign public-key file
  HttpsOptions https;
};

struct UpdateError {
  enum class Kind { Io, Http, InvalidManifest, Other } kind = Kind::Other;
  std::string text;
};

struct UpdateOffer {
  std::string version;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;
};

// The verified package, ready for the install step.
struct VerifiedPackage {
  std::string version;
  std::string bytes;
};

// "linux-x86_64" and the like; nothing on a platform the feed cannot serve.
base::Result<std::string, UpdateError> running_platform();

// -1, 0, 1 by dotted numeric parts ("1.10.0" > "1.9.2"); a pre-release suffix ("-beta") sorts
// before the release. Nothing for a text that is no version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

class Updater {
 public:
  static base::Result<Updater, UpdateError> create(UpdaterSettings settings, std::string running_version);

  // No update, an offer newer than the running version, or a failure.
  base::Result<std::optional<UpdateOffer>, UpdateError> check() const;
  // Downloads the package, reporting each chunk, and calls `on_finish` after the last one; then
  // verifies its signature and that it was signed for the offered version, newer than the
  // running one.
  base::Result<VerifiedPackage, UpdateError> download_and_verify(const UpdateOffer& offer, const ChunkCallback& on_chunk,
                                                                 const std::function<void()>& on_finish) const;

  const UpdaterSettings& settings() const { return settings_; }

 private:
  Updater(UpdaterSettings settings, MinisignPublicKey key, std::string running_version)
      : settings_(std::move(settings)), key_(key), running_version_(std::move(running_version)) {}

  UpdaterSettings settings_;
  MinisignPublicKey key_;
  std::string running_version_;
};

}  // namespace wrenfold::updates
