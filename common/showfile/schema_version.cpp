/*
 * Maps versions to names and back by using the enumerator's value as index into the name table, so
 * enum and table must keep the same order.
 */
#include "common/showfile/schema_version.hpp"

namespace wrenfold {

std::string_view schema_version_name(FileSchemaVersion version) {
  return kFileSchemaVersionNames[schema_version_ordinal(version)];
}

std::size_t schema_version_ordinal(FileSchemaVersion version) { return static_cast<std::size_t>(version); }

base::Result<FileSchemaVersion, std::string> parse_file_schema_version(std::string_view text) {
  for (std::size_t i = 0; i < kFileSchemaVersionCount; ++i) {
    if (kFileSchemaVersionNames[i] == text) return static_cast<FileSchemaVersion>(i);
  }
  return base::Err("Unknown schema version: " + std::string(text));
}

std::string schema_version_display(std::string_view text) {
  // Later V's stay: "VV1_2" becomes "V1.2". Dropping the prefix moves the local view, not the
  // caller's text.
  if (!text.empty() && text.front() == 'V') text.remove_prefix(1);
  std::string out(text);
  for (char& c : out)
    if (c == '_') c = '.';
  return out;
}

}  // namespace wrenfold
