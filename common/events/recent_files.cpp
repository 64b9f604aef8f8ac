/*
 * Gives the recent-files entry and its status their JSON names and keys, which the macros at the
 * end turn into codecs.
 */
#include "common/events/recent_files.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<RecentFileStatus> {
  // In enumerator order: exists is 0, missing is 1.
  static constexpr std::string_view names[] = {"exists", "missing"};
};
template <>
struct RecordTraits<RecentFileEntry> {
  static constexpr std::string_view name = "RecentFileEntry";
  static constexpr auto fields =
      std::make_tuple(required("path", &RecentFileEntry::path), required("status", &RecentFileEntry::status));
};
}  // namespace wrenfold::json

namespace wrenfold {
WF_JSON_ENUM(RecentFileStatus)
WF_JSON_RECORD(RecentFileEntry)
}  // namespace wrenfold
