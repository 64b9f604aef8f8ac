// FileSchemaVersion: the nineteen layouts a show file has ever been written in, newest first.
//
// The ordinal is the position in the list (0 for V0_13_0, 18 for V0_7_1). The JSON form of a
// value is its name ("V0_13_0").
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "common/legacy/engine/enumeration.hpp"

namespace wrenfold {

enum class FileSchemaVersion {
  V0_13_0,
  V0_12_4,
  V0_12_2,
  V0_12_1,
  V0_12_0,
  V0_11_0,
  V0_10_3,
  V0_10_2,
  V0_10_1,
  V0_10_0,
  V0_9_6,
  V0_9_5,
  V0_9_4,
  V0_9_3,
  V0_9_2,
  V0_8_5,
  V0_8_3,
  V0_7_5,
  V0_7_1,
};

inline constexpr std::size_t kFileSchemaVersionCount = 19;
inline constexpr FileSchemaVersion kCurrentSchemaVersion = FileSchemaVersion::V0_13_0;

inline constexpr std::array<std::string_view, kFileSchemaVersionCount> kFileSchemaVersionNames{
    "V0_13_0", "V0_12_4", "V0_12_2", "V0_12_1", "V0_12_0", "V0_11_0", "V0_10_3", "V0_10_2", "V0_10_1", "V0_10_0",
    "V0_9_6",  "V0_9_5",  "V0_9_4",  "V0_9_3",  "V0_9_2",  "V0_8_5",  "V0_8_3",  "V0_7_5",  "V0_7_1"};

std::string_view schema_version_name(FileSchemaVersion version);
std::size_t schema_version_ordinal(FileSchemaVersion version);

// The version whose name equals `text` exactly, or "Unknown schema version: " and the text.
base::Result<FileSchemaVersion, std::string> parse_file_schema_version(std::string_view text);

// The display form of any version text: one leading "V" dropped, every "_" made "." ("V0_13_0"
// gives 0.13.0).
std::string schema_version_display(std::string_view text);

}  // namespace wrenfold

namespace wrenfold::legacy {
template <>
struct EnumNames<FileSchemaVersion> {
  static constexpr const auto& names = kFileSchemaVersionNames;
};
}  // namespace wrenfold::legacy
