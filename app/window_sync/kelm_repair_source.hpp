// The repair's source for an engine document, apart from repair.hpp so that the units that only
// name repairs do not read the engine's document header.
#pragma once

#include "app/window_sync/repair.hpp"
#include "kelm/doc/kelm_doc.hpp"

namespace wrenfold::app::window_sync {

class KelmRepairSource final : public RepairSource {
 public:
  explicit KelmRepairSource(kelm::KelmDoc doc) : doc_(std::move(doc)) {}
  kelm::VersionVector state_vv() const override { return doc_.oplog_vv(); }
  base::Result<kelm::Bytes, std::string> export_updates(const kelm::VersionVector& from) const override;
  base::Result<kelm::Bytes, std::string> export_snapshot() const override;

 private:
  kelm::KelmDoc doc_;
};

}  // namespace wrenfold::app::window_sync
