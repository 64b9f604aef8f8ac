// Identifier migration: a show's identifiers between numbers (schemas up to V0_12_4) and UUID
// text (the current schema), on the show as a generic JSON value.
//
// Kinds, each named after the member that holds its list: "cues" (top level; referred to by
// cueDestination.cueId), "cueCategories" (top level; cueCategory and the member names of every
// user's viewSettings.cueCategoryVisibility), "timers" (settings.timers; timer.timerId of
// extension rows and widgetType.stopwatch.timerId of widgets), "networkDestinations"
// (settings.networkDestinations; osc.networkDestinationId of extension rows) and "widgets"
// (performanceLayout.widgets and widgetsWindowLayout.widgets of every user). A missing member or
// one of an unexpected JSON type is skipped, at every level; nothing here fails.
//
//   migrate_show_ids(show, uuids);                  // old file: every number gets a new UUID
//   IdMaps maps = downgrade_uuids_to_numeric_ids(show);   // number every UUID, remember them
//   upgrade_synthetic_ids_to_uuids(show, maps, uuids);    // and give them back
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace wrenfold {

// Where new identifiers come from: version 7 UUIDs in the application, a fixed sequence in
// tests.
using UuidSource = std::function<std::string()>;
// Process-wide time-ordered UUIDs (RFC 9562 version 7) that increase also within one millisecond.
std::string new_uuid_v7_text();
UuidSource default_uuid_source();

inline constexpr std::string_view kDefaultTimerUuid = "00000000-0000-4000-8000-000000000001";
inline constexpr std::string_view kDefaultNetworkDestinationUuid = "00000000-0000-4000-8000-000000000002";

class IdMaps {
 public:
  // The UUID text that stood for `number` in the given kind, if any.
  std::optional<std::string> get(std::string_view kind, std::int64_t number) const;
  void set(std::string_view kind, std::int64_t number, std::string uuid);

 private:
  std::map<std::int64_t, std::string>* map_of(std::string_view kind);
  const std::map<std::int64_t, std::string>* map_of(std::string_view kind) const;
  std::map<std::int64_t, std::string> cues_, categories_, timers_, destinations_, widgets_;
};

void migrate_show_ids(boost::json::value& show, const UuidSource& new_uuid);
IdMaps downgrade_uuids_to_numeric_ids(boost::json::value& show);
void upgrade_synthetic_ids_to_uuids(boost::json::value& show, const IdMaps& maps, const UuidSource& new_uuid);

// False only for the OSC log widget ("oscLog" as a string or as the first member of an object).
bool is_downgradable_widget(const boost::json::value& widget);

// Applies `rewrite(kind, reference)` to timer.timerId ("timers") and osc.networkDestinationId
// ("networkDestinations") of every row, in the array form or in the grouped object form.
using ReferenceRewrite = std::function<void(std::string_view kind, boost::json::value& reference)>;
void rewrite_extension_rows(boost::json::value& cue_extensions, const ReferenceRewrite& rewrite);

// flatten: grouped object form -> array of rows (groups in byte order of their names);
// otherwise array -> object grouped by each row's first member (groups in order of appearance).
void reshape_all_cue_extensions(boost::json::value& show, bool flatten);

}  // namespace wrenfold
