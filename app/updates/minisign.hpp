// Minisign signatures (Ed25519 through libsodium): the public key of the configuration and the
// signature file published beside each update package.
//
// Public key file: "untrusted comment: ...", then base64 of "Ed" + key id (8) + key (32).
// Signature file: "untrusted comment: ...", base64 of algorithm ("Ed": the message itself,
// "ED": its BLAKE2b-512 hash) + key id + signature (64), "trusted comment: ...", base64 of the
// global signature over the signature and the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace wrenfold::updates {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The configuration's key: base64 of the whole two-line public-key file.
base::Result<MinisignPublicKey, std::string> parse_public_key_setting(std::string_view base64_file);
// The contents of a signature file, or base64 of them.
base::Result<MinisignSignature, std::string> parse_signature(std::string_view text);

// Checks the signature of `message` and of its trusted comment; the error says which failed.
base::Result<void, std::string> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                                std::string_view message);

// The value of "version:X" in a trusted comment, if it names one.
std::optional<std::string> signed_version(const MinisignSignature& signature);

// Standard base64 with padding, as minisign writes it.
std::optional<std::string> base64_decode_standard(std::string_view text);

}  // namespace wrenfold::updates
