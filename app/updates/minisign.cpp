/*
 * Reads minisign key and signature files and verifies a message against them with libsodium. Both
 * parsers decode base64, split the text into lines and check the sizes before copying fixed ranges
 * into arrays. verify_minisign then checks the message and the trusted comment in turn.
 * signed_version reads a version out of that comment, so its answer carries weight only after
 * verification has succeeded.
 */
#include "app/updates/minisign.hpp"

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include <sodium.h>

namespace wrenfold::updates {

namespace {

bool sodium_ready() {
  // sodium_init returns 1 when the library was already initialized, which is success too.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The lines are views into `text`, so its buffer must outlive them. "a\r\nb\n" gives "a" and "b":
// the last newline adds no empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Copies N bytes from `at` without a bounds check; callers compare the total size first.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, const std::string& bytes, std::size_t at) {
  std::memcpy(out.data(), bytes.data() + at, N);
}

}  // namespace

std::optional<std::string> base64_decode_standard(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  if (!sodium_ready()) return std::nullopt;
  // Three bytes for each four characters, with room to spare: 56 characters give a 45-byte buffer
  // for the 42 bytes of a public key.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character and may still return
  // success. Comparing `end` with the end of the text refuses such input.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

base::Result<MinisignPublicKey, std::string> parse_public_key_setting(std::string_view base64_file) {
  auto file = base64_decode_standard(base64_file);
  if (!file) return base::Err(std::string("The update public key is not base64 text"));
  auto lines = lines_of(*file);
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:"))
    return base::Err(std::string("The update public key is not a minisign public key file"));
  auto key = base64_decode_standard(lines[1]);
  // 2 + 8 + 32 = 42 bytes; the check makes both copies below stay inside the string.
  if (!key || key->size() != 42 || key->substr(0, 2) != "Ed")
    return base::Err(std::string("The update public key is not an Ed25519 minisign key"));
  MinisignPublicKey out;
  copy_into(out.key_id, *key, 2);
  copy_into(out.key, *key, 10);
  return out;
}

base::Result<MinisignSignature, std::string> parse_signature(std::string_view text) {
  std::string decoded;
  if (!text.starts_with("untrusted comment:")) {
    auto from_base64 = base64_decode_standard(text);
    if (!from_base64)
      return base::Err("failed to decode the signature " + std::string(text.substr(0, 64)) +
                       ": expected the contents of the signature file as base64");
    decoded = std::move(*from_base64);
    // `text` and the lines cut from it now point into `decoded`, which is why that string is
    // declared outside this block.
    text = decoded;
  }
  auto lines = lines_of(text);
  auto bad = [] { return base::Err(std::string("The update signature is not a minisign signature file")); };
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with("trusted comment: "))
    return bad();
  auto sig = base64_decode_standard(lines[1]);
  auto global = base64_decode_standard(lines[3]);
  // 74 is 2 + 8 + 64: algorithm, key id and signature.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return bad();
  MinisignSignature out;
  if (sig->substr(0, 2) == "ED") out.prehashed = true;
  else if (sig->substr(0, 2) != "Ed") return bad();
  copy_into(out.key_id, *sig, 2);
  copy_into(out.signature, *sig, 10);
  out.trusted_comment = std::string(lines[2].substr(std::strlen("trusted comment: ")));
  copy_into(out.global_signature, *global, 0);
  return out;
}

base::Result<void, std::string> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                                std::string_view message) {
  if (!sodium_ready()) return base::Err(std::string("The signature library could not start"));
  // The key id is no proof, but comparing it first gives a clearer error than a failed signature
  // would.
  if (key.key_id != signature.key_id)
    return base::Err(std::string("The update was signed with a key other than the configured public key"));
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  const unsigned char* signed_bytes = reinterpret_cast<const unsigned char*>(message.data());
  unsigned long long signed_length = message.size();
  if (signature.prehashed) {
    crypto_generichash(hash.data(), hash.size(), signed_bytes, signed_length, nullptr, 0);
    signed_bytes = hash.data();
    signed_length = hash.size();
  }
  if (crypto_sign_verify_detached(signature.signature.data(), signed_bytes, signed_length, key.key.data()) != 0)
    return base::Err(std::string("The update package does not match its signature"));
  // The second signature covers the 64 signature bytes followed by the comment. It ties the
  // comment to this signature, so one from another signature file does not pass.
  std::string global(signature.signature.begin(), signature.signature.end());
  global += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key.key.data()) != 0)
    return base::Err(std::string("The trusted comment of the update signature was altered"));
  return {};
}

std::optional<std::string> signed_version(const MinisignSignature& signature) {
  std::string_view rest = signature.trusted_comment;
  while (!rest.empty()) {
    auto space = rest.find_first_of(" \t");
    std::string_view token = rest.substr(0, space);
    // "version:" has 8 characters, and a token with nothing after it is skipped. "file:a
    // version:9.0.0" gives "9.0.0".
    if (token.starts_with("version:") && token.size() > 8) return std::string(token.substr(8));
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return std::nullopt;
}

}  // namespace wrenfold::updates
