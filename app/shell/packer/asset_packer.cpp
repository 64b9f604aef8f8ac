// Writes a C++ source file holding an asset table: every given file one Brotli stream, the
// exact-path perfect-hash index, and the sorted hashes of the scripts.
//
//   wf_asset_packer OUTPUT.cpp FUNCTION_NAME (/asset/path=FILE | --dir FOLDER) ...
//
// `--dir` packs every file below FOLDER under "/" followed by its relative path. The output
// defines `const wrenfold::shell::AssetTable& FUNCTION_NAME()`.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>

#include "app/shell/asset_index.hpp"

namespace {

namespace fs = std::filesystem;
using wrenfold::shell::AssetDisplacement;

struct Asset {
  std::string path;
  std::string file;
  std::vector<unsigned char> compressed;
};

bool read_file(const std::string& name, std::vector<unsigned char>& out) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool compress(const std::vector<unsigned char>& plain, std::vector<unsigned char>& out) {
  // The best quality costs seconds per megabyte; large files take a quicker one (the PDF
  // export's 3.9 MB fallback font took 13.8 s at the best and 1.6 s at 9, for 5 % more bytes).
  int quality = plain.size() > (std::size_t(2) << 20) ? 9 : BROTLI_MAX_QUALITY;
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             plain.data(), &size, out.data()))
    return false;
  out.resize(size);
  return true;
}

bool is_script(const std::string& path) {
  return path.ends_with(".js") || path.ends_with(".mjs");
}

// "'sha256-<base64 of the digest>'" of the text with CR LF and lone CR turned into LF, as a
// browser hashes a script whatever line ends it was saved with.
std::optional<std::string> script_hash(const std::vector<unsigned char>& text) {
  std::vector<unsigned char> normalised;
  normalised.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      normalised.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      normalised.push_back(text[i]);
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  if (!EVP_Digest(normalised.data(), normalised.size(), digest, &digest_size, EVP_sha256(),
                  nullptr))
    return std::nullopt;
  unsigned char base64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  int length = EVP_EncodeBlock(base64, digest, int(digest_size));
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64), std::size_t(length)) + "'";
}

// Finds a key and one displacement pair per bucket that give every path its own slot; the
// assets are then reordered into slot order.
std::optional<std::pair<std::uint64_t, std::vector<AssetDisplacement>>> build_index(
    std::vector<Asset>& assets) {
  const std::size_t n = assets.size();
  if (n == 0) return std::pair{std::uint64_t(0), std::vector<AssetDisplacement>{}};
  const std::size_t buckets = (n + 4) / 5;
  std::uint64_t key = 0x9e3779b97f4a7c15ull;
  for (int attempt = 0; attempt < 64; ++attempt, key = key * 6364136223846793005ull + 1442695040888963407ull) {
    std::vector<std::vector<std::size_t>> members(buckets);
    std::vector<wrenfold::shell::AssetPathHash> hashes;
    for (std::size_t i = 0; i < n; ++i) {
      hashes.push_back(wrenfold::shell::asset_path_hash(key, assets[i].path));
      members[wrenfold::shell::asset_bucket(hashes.back(), buckets)].push_back(i);
    }
    std::vector<std::size_t> order(buckets);
    for (std::size_t b = 0; b < buckets; ++b) order[b] = b;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return members[a].size() > members[b].size();
    });
    std::vector<AssetDisplacement> displacements(buckets, {0, 0});
    std::vector<std::ptrdiff_t> slot_owner(n, -1);
    bool placed_all = true;
    for (std::size_t bucket : order) {
      if (members[bucket].empty()) continue;
      bool placed = false;
      for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
          std::set<std::size_t> taken;
          bool free = true;
          for (std::size_t member : members[bucket]) {
            std::size_t slot = wrenfold::shell::asset_slot(hashes[member], {d1, d2}, n);
            if (slot_owner[slot] >= 0 || !taken.insert(slot).second) {
              free = false;
              break;
            }
          }
          if (!free) continue;
          for (std::size_t member : members[bucket])
            slot_owner[wrenfold::shell::asset_slot(hashes[member], {d1, d2}, n)] =
                std::ptrdiff_t(member);
          displacements[bucket] = {d1, d2};
          placed = true;
        }
      }
      if (!placed) {
        placed_all = false;
        break;
      }
    }
    if (!placed_all) continue;
    std::vector<Asset> in_slot_order;
    for (std::size_t slot = 0; slot < n; ++slot)
      in_slot_order.push_back(std::move(assets[std::size_t(slot_owner[slot])]));
    assets = std::move(in_slot_order);
    return std::pair{key, std::move(displacements)};
  }
  return std::nullopt;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7f || c == '?') {  // '?' could start a trigraph
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

bool collect(int argc, char** argv, std::vector<Asset>& assets) {
  for (int i = 3; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--dir" && i + 1 < argc) {
      fs::path root = argv[++i];
      std::error_code error;
      for (auto it = fs::recursive_directory_iterator(root, error);
           !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file()) continue;
        std::string relative = fs::relative(it->path(), root).generic_string();
        assets.push_back({"/" + relative, it->path().string(), {}});
      }
      if (error) {
        std::fprintf(stderr, "wf_asset_packer: cannot list %s: %s\n", root.c_str(),
                     error.message().c_str());
        return false;
      }
      continue;
    }
    auto equals = argument.find('=');
    if (equals == std::string::npos || argument.empty() || argument[0] != '/') {
      std::fprintf(stderr, "wf_asset_packer: expected /path=FILE or --dir FOLDER, got %s\n",
                   argv[i]);
      return false;
    }
    assets.push_back({argument.substr(0, equals), argument.substr(equals + 1), {}});
  }
  return true;
}

// Reads, compresses and hashes every asset, on one thread per processor: Brotli's best quality
// takes seconds per megabyte, and the build waits for this table. Answers the sorted script
// hashes, or nothing after printing what failed.
std::optional<std::vector<std::string>> pack_all(std::vector<Asset>& assets) {
  std::vector<std::optional<std::string>> script_hashes(assets.size());
  std::vector<char> failed(assets.size(), 0);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < assets.size(); i = next++) {
      std::vector<unsigned char> plain;
      if (!read_file(assets[i].file, plain) || !compress(plain, assets[i].compressed)) {
        failed[i] = 1;
        continue;
      }
      if (is_script(assets[i].path) && !(script_hashes[i] = script_hash(plain))) failed[i] = 2;
    }
  };
  std::vector<std::thread> threads(std::max(1u, std::thread::hardware_concurrency()) - 1);
  for (auto& thread : threads) thread = std::thread(work);
  work();
  for (auto& thread : threads) thread.join();
  std::vector<std::string> hashes;
  for (std::size_t i = 0; i < assets.size(); ++i) {
    if (failed[i]) {
      std::fprintf(stderr, "wf_asset_packer: cannot %s %s\n", failed[i] == 1 ? "pack" : "hash",
                   assets[i].file.c_str());
      return std::nullopt;
    }
    if (script_hashes[i]) hashes.push_back(*script_hashes[i]);
  }
  std::sort(hashes.begin(), hashes.end());
  return hashes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: wf_asset_packer OUTPUT.cpp FUNCTION_NAME (/path=FILE | --dir FOLDER) ...\n");
    return 2;
  }
  std::vector<Asset> assets;
  if (!collect(argc, argv, assets)) return 2;
  std::sort(assets.begin(), assets.end(),
            [](const Asset& a, const Asset& b) { return a.path < b.path; });
  for (std::size_t i = 1; i < assets.size(); ++i) {
    if (assets[i].path == assets[i - 1].path) {
      std::fprintf(stderr, "wf_asset_packer: %s given twice\n", assets[i].path.c_str());
      return 2;
    }
  }
  auto packed = pack_all(assets);
  if (!packed) return 1;
  const std::vector<std::string>& hashes = *packed;
  auto index = build_index(assets);
  if (!index) {
    std::fprintf(stderr, "wf_asset_packer: no perfect hash found for %zu paths\n", assets.size());
    return 1;
  }

  std::ostringstream out;
  out << "// Generated by wf_asset_packer; do not edit.\n"
      << "#include \"app/shell/asset_table.hpp\"\n\nnamespace {\n"
      << "using wrenfold::shell::AssetDisplacement;\n";
  // Each asset is one string literal of octal escapes: the compiler reads a literal many times
  // faster than a list of numbers of the same bytes. Its size leaves out the literal's final NUL.
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out << "const unsigned char asset_" << i << "[] =";
    const auto& bytes = assets[i].compressed;
    for (std::size_t b = 0; b < bytes.size(); ++b) {
      if (b % 40 == 0) out << (b == 0 ? "\n    \"" : "\"\n    \"");
      out << '\\' << char('0' + (bytes[b] >> 6)) << char('0' + ((bytes[b] >> 3) & 7))
          << char('0' + (bytes[b] & 7));
    }
    out << (bytes.empty() ? " \"\";\n" : "\";\n");
  }
  out << "const wrenfold::shell::AssetRecord records[] = {\n";
  for (std::size_t i = 0; i < assets.size(); ++i)
    out << "    {" << quoted(assets[i].path) << ", asset_" << i << ", sizeof asset_" << i
        << " - 1},\n";
  if (assets.empty()) out << "    {\"\", nullptr, 0},\n";
  out << "};\nconst AssetDisplacement displacements[] = {\n";
  for (const auto& d : index->second) out << "    {" << d.d1 << "u, " << d.d2 << "u},\n";
  if (index->second.empty()) out << "    {0u, 0u},\n";
  out << "};\nconst std::string_view script_hashes[] = {\n";
  for (const auto& hash : hashes) out << "    " << quoted(hash) << ",\n";
  if (hashes.empty()) out << "    \"\",\n";
  out << "};\n}  // namespace\n\nconst wrenfold::shell::AssetTable& " << argv[2] << "() {\n"
      << "  static const wrenfold::shell::AssetTable table{\n"
      << "      std::span(records, " << assets.size() << "),\n"
      << "      {" << index->first << "ull, std::span(displacements, " << index->second.size()
      << ")},\n      std::span(script_hashes, " << hashes.size() << ")};\n  return table;\n}\n";

  std::ofstream file(argv[1], std::ios::binary);
  file << out.str();
  return file ? 0 : 1;
}
