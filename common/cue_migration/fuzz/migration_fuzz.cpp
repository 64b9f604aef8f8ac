// Any three texts handed to the one-call migration (old model, new model, cue list), split at
// NUL bytes: it reports an error or a report whose counts agree with its cues, never aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/cue_migration/migration_engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view parts[3];
  for (auto& part : parts) {
    const auto end = input.find('\0');
    part = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  const auto report = wrenfold::migrate_cue_positions(parts[0], parts[1], parts[2]);
  if (report && (report->totalCues != report->cues.size() || report->successfullyMapped > report->totalCues)) std::abort();
  if (report) (void)wrenfold::write_migration_report_json(*report);
  return 0;
}
