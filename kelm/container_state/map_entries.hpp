// MapEntries: a map container's present entries where they are held (a decoded state's, or its
// record's value part), for readers that go through them without building the map value.
//
//   kelm::MapEntries entries(map_state);
//   entries.for_each([](std::string_view key, const kelm::KelmValue& value) { ... });  // key order
//   if (const kelm::KelmMap* built = entries.built()) ...  // built already: its order is the one read
//
// Entries read afresh from a record are kept by the view; the others stay where they are, so a
// view lasts only while its container is left unchanged.
#pragma once

#include <memory>
#include <string_view>

#include "kelm/container/map/map_state.hpp"
#include "kelm/container_state/lazy_value.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

class MapEntries {
 public:
  explicit MapEntries(const MapState& state) : state_(&state) {}
  explicit MapEntries(const LazyMap& map) : lazy_(&map) {}
  explicit MapEntries(std::unique_ptr<const LazyMap> decoded) : lazy_(decoded.get()), decoded_(std::move(decoded)) {}

  // The value readers were given already, when it was built.
  const KelmMap* built() const {
    return lazy_ && lazy_->built && lazy_->built->is_map() ? &lazy_->built->as_map() : nullptr;
  }
  // Present entries in ascending key order (unsigned bytes).
  template <class Visit>
  void for_each(Visit&& visit) const {
    if (lazy_) {
      for (const auto& [key, value] : lazy_->entries) visit(std::string_view(key), value);
      return;
    }
    state_->for_each_entry([&](const InternalString& key, const MapValue& entry) {
      if (entry.value) visit(key.view(), *entry.value);
    });
  }

 private:
  const MapState* state_ = nullptr;
  const LazyMap* lazy_ = nullptr;
  std::unique_ptr<const LazyMap> decoded_;
};

}  // namespace kelm
