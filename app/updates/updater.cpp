/*
 * Asks an https endpoint for a JSON release manifest, decides whether it announces something newer
 * for this machine, and downloads and verifies the package. An Updater comes from create, which
 * has checked the endpoint and parsed the public key. check turns the manifest into an
 * UpdateOffer, and download_and_verify turns that offer into a VerifiedPackage held in memory.
 * Both are const and block while they wait for the network, so the update task runs them off its
 * own thread. The error kind chosen here decides which dialog text the person sees.
 */
#include "app/updates/updater.hpp"

#include <sys/utsname.h>

#include <charconv>

#include <boost/json/parse.hpp>

namespace wrenfold::updates {

namespace json = boost::json;

namespace {

// Callers take Status failures out first, so the Http kind stands for a request that failed
// without an error status from the server.
UpdateError http_error(const HttpFailure& failure) {
  return {UpdateError::Kind::Http, failure.text};
}

// A missing key and a value of another type look the same to the caller: "version": 2 counts as no
// version.
std::optional<std::string> text_member(const json::object& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->value().is_string()) return std::nullopt;
  return std::string(it->value().get_string());
}

}  // namespace

// Gives the key looked up in the manifest's `platforms` object, such as "linux-x86_64".
base::Result<std::string, UpdateError> running_platform() {
  utsname name{};
  if (uname(&name) != 0) return base::Err(UpdateError{UpdateError::Kind::Io, "uname failed"});
  std::string machine = name.machine;
  // Order matters: "arm64" also starts with "arm", so the exact 64-bit names are tested first.
  // "armv7l" becomes "arm" and "i686" becomes "x86"; an unknown machine leaves the text empty.
  std::string arch = machine == "x86_64" || machine == "amd64" ? "x86_64"
                     : machine == "aarch64" || machine == "arm64" ? "aarch64"
                     : machine.starts_with("arm") ? "arm"
                     : machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86" ? "x86"
                     : "";
  if (arch.empty())
    return base::Err(UpdateError{UpdateError::Kind::Other,
                                 "Unsupported application architecture, expected one of `x86`, `x86_64`, `arm` or `aarch64`."});
  return "linux-" + arch;
}

// Negative, zero or positive as a is older than, equal to or newer than b; nullopt when either
// cannot be read, which callers must treat as a refusal and not as equal.
std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto split = [](std::string_view v) -> std::optional<std::pair<std::vector<unsigned long>, std::string_view>> {
    std::string_view pre;
    // Cut at the first dash, before the dots are split: "1.3.0-beta.2" gives the numbers 1, 3, 0
    // and the text "beta.2".
    if (auto dash = v.find('-'); dash != std::string_view::npos) {
      pre = v.substr(dash + 1);
      v = v.substr(0, dash);
    }
    std::vector<unsigned long> parts;
    while (true) {
      auto dot = v.find('.');
      std::string_view part = v.substr(0, dot);
      // Nine digits at most fit any unsigned long, so the from_chars result needs no check. An
      // empty part ("1..2"), a leading "v" or a "+" suffix makes the whole version unreadable.
      if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
      unsigned long number = 0;
      std::from_chars(part.data(), part.data() + part.size(), number);
      parts.push_back(number);
      if (dot == std::string_view::npos) break;
      v.remove_prefix(dot + 1);
    }
    return std::pair{parts, pre};
  };
  auto x = split(a), y = split(b);
  if (!x || !y) return std::nullopt;
  auto& [xs, xpre] = *x;
  auto& [ys, ypre] = *y;
  for (std::size_t i = 0; i < std::max(xs.size(), ys.size()); ++i) {
    // The shorter version is padded with zeros: "1.4" equals "1.4.0" and is older than "1.4.1".
    unsigned long l = i < xs.size() ? xs[i] : 0, r = i < ys.size() ? ys[i] : 0;
    if (l != r) return l < r ? -1 : 1;
  }
  if (xpre == ypre) return 0;
  // With equal numbers the one without a suffix is newer: "1.3.0" follows "1.3.0-beta".
  if (xpre.empty()) return 1;
  if (ypre.empty()) return -1;
  return xpre < ypre ? -1 : 1;
}

base::Result<Updater, UpdateError> Updater::create(UpdaterSettings settings, std::string running_version) {
  if (settings.endpoint.empty())
    return base::Err(UpdateError{UpdateError::Kind::Other, "Updater does not have any endpoints set."});
  if (!settings.endpoint.starts_with("https://"))
    return base::Err(
        UpdateError{UpdateError::Kind::Other, "The configured updater endpoint must use a secure protocol like `https`."});
  // Parsed here so that a bad key stops the task before any request is made.
  auto key = parse_public_key_setting(settings.public_key);
  if (!key) return base::Err(UpdateError{UpdateError::Kind::Other, key.error()});
  return Updater(std::move(settings), *key, std::move(running_version));
}

base::Result<std::optional<UpdateOffer>, UpdateError> Updater::check() const {
  auto body = https_get(settings_.endpoint, "application/json", settings_.https);
  if (!body) {
    // A reply with an error status counts as a bad manifest, not as a network failure.
    if (body.error().kind == HttpFailure::Kind::Status)
      return base::Err(UpdateError{UpdateError::Kind::InvalidManifest, "Could not fetch a valid release JSON from the remote"});
    return base::Err(http_error(body.error()));
  }
  boost::system::error_code ec;
  json::value manifest = json::parse(*body, ec);
  const json::object* object = manifest.if_object();
  std::optional<std::string> version = object ? text_member(*object, "version") : std::nullopt;
  // Also refuses when the running version itself cannot be compared. Past this point `object` is
  // not null, since a version was found in it.
  if (ec || !version || !compare_versions(*version, running_version_))
    return base::Err(UpdateError{UpdateError::Kind::InvalidManifest, "Could not fetch a valid release JSON from the remote"});
  // An empty optional is a success that means up to date. It comes before the platform lookup, so
  // a machine or manifest without a matching platform is an error only when there is something
  // newer.
  if (*compare_versions(*version, running_version_) <= 0) return std::optional<UpdateOffer>();
  WF_TRY(std::string platform, running_platform());
  auto platforms = object->find("platforms");
  const json::object* entry = nullptr;
  if (platforms != object->end() && platforms->value().is_object())
    if (auto it = platforms->value().get_object().find(platform); it != platforms->value().get_object().end())
      entry = it->value().if_object();
  if (!entry)
    return base::Err(UpdateError{UpdateError::Kind::Other,
                                 "the platform `" + platform + "` was not found in the response `platforms` object"});
  auto url = text_member(*entry, "url");
  auto signature = text_member(*entry, "signature");
  if (!url || !signature)
    return base::Err(UpdateError{UpdateError::Kind::InvalidManifest, "Could not fetch a valid release JSON from the remote"});
  // Notes are optional; without them the updates window opens with an empty changelog.
  return std::optional(UpdateOffer{*version, text_member(*object, "notes"), *url, *signature});
}

base::Result<VerifiedPackage, UpdateError> Updater::download_and_verify(const UpdateOffer& offer,
                                                                        const ChunkCallback& on_chunk,
                                                                        const std::function<void()>& on_finish) const {
  // Read before the download, so a malformed signature costs no transfer.
  auto signature = parse_signature(offer.signature);
  if (!signature) return base::Err(UpdateError{UpdateError::Kind::Other, signature.error()});
  auto body = https_get(offer.url, "application/octet-stream", settings_.https, on_chunk);
  if (!body) {
    // Kind Other makes the dialog show this text with its status; Http would show the general
    // advice about the network.
    if (body.error().kind == HttpFailure::Kind::Status)
      return base::Err(UpdateError{UpdateError::Kind::Other,
                                   "`Download request failed with status: " + body.error().text + "`"});
    return base::Err(http_error(body.error()));
  }
  // The download is finished once its last chunk is in: the page shows it whole before the
  // checks below give their verdict, and only a package that passes them is ever installed.
  if (on_finish) on_finish();
  // Verification comes before the version is read from the signature, so the checks below rest on
  // a signature that matched the key and these bytes.
  if (auto verified = verify_minisign(key_, *signature, *body); !verified)
    return base::Err(UpdateError{UpdateError::Kind::Other, verified.error()});
  auto version = signed_version(*signature);
  if (!version)
    return base::Err(UpdateError{UpdateError::Kind::Other,
                                 "The update signature does not specify the version it was signed for, which "
                                 "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
                                 "`requireSignedVersion`."});
  // Compared as text, stricter than compare_versions: a package signed for "1.4" is refused when
  // "1.4.0" was announced.
  if (*version != offer.version)
    return base::Err(UpdateError{UpdateError::Kind::Other,
                                 "The update was signed for version " + *version + " but the update endpoint announced version " +
                                     offer.version +
                                     ". The endpoint response may have been tampered with to force installing a different "
                                     "release."});
  // Repeats the test made in check, this time on the signed version, so this method refuses an
  // older or equal release whatever offer it is given.
  auto newer = compare_versions(*version, running_version_);
  if (!newer || *newer <= 0)
    return base::Err(UpdateError{UpdateError::Kind::Other, "The signed update " + *version +
                                                               " is not newer than the running version " + running_version_});
  return VerifiedPackage{*version, std::move(*body)};
}

}  // namespace wrenfold::updates
