/*
 * Serves the repair from an engine document, either the changes beyond a version or a whole
 * snapshot, and turns engine errors into text.
 */
#include "app/window_sync/kelm_repair_source.hpp"

namespace wrenfold::app::window_sync {

base::Result<kelm::Bytes, std::string> KelmRepairSource::export_updates(const kelm::VersionVector& from) const {
  // Empty bytes are a success: plan_vv_repair answers them with a version announcement.
  if (doc_.oplog_vv().ops_beyond(from) == 0) return kelm::Bytes{};
  auto blob = doc_.export_updates(from);
  if (!blob) return base::Err(blob.error().to_string());
  return std::move(blob).value();
}

base::Result<kelm::Bytes, std::string> KelmRepairSource::export_snapshot() const {
  auto blob = doc_.export_blob(kelm::ExportSnapshot{});
  if (!blob) return base::Err(blob.error().to_string());
  return std::move(blob).value();
}

}  // namespace wrenfold::app::window_sync
