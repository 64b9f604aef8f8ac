// What the asset table tests share: reading files, running a peer tool, and the script hash
// as the openssl tool computes it.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wrenfold::shell::testing {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The command's standard output.
inline std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// "'sha256-…'" of the file with CR LF and lone CR made LF, by perl and openssl.
inline std::string openssl_script_hash(const std::string& path) {
  std::string digest = run("perl -pe 's/\\r\\n?/\\n/g' '" + path +
                           "' | openssl dgst -sha256 -binary | base64");
  while (!digest.empty() && digest.back() == '\n') digest.pop_back();
  return "'sha256-" + digest + "'";
}

}  // namespace wrenfold::shell::testing
