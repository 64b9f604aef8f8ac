/*
 * Repairs a show by sending it down to the V0_12_4 records, fixing it there and bringing it back
 * up. Control runs through sanitize_references: it sets data aside, downgrades, calls the numbered
 * repair, upgrades, puts the data back, checks the extension rows and only then overwrites the
 * caller's show. The two conversions are tied together by one IdMaps, written on the way down and
 * read on the way up, so a downgraded show must travel with its own maps.
 */
#include "common/repair/tests/layered/layered_repair.hpp"

#include <set>

#include "common/legacy/v0_12_4/records.hpp"
#include "common/repair/reference_repair.hpp"
#include "common/repair/tests/layered/numeric_generation_repair.hpp"

namespace wrenfold::layered {

namespace {

// Walks the users of the show and not the kept ones, so a kept name that has left the show creates
// no user, and a user without a kept entry is passed over.
template <class Apply>
void for_each_kept_user(ShowFile& show, const UserOwnDataMap& kept, Apply apply) {
  for (auto& [name, user] : show.userSettingsByUsername) {
    if (const auto found = kept.find(name); found != kept.end()) apply(user, found->second);
  }
}

// The set is a snapshot: repeated identifiers collapse into one, and an empty list gives a set in
// which every lookup fails.
template <class Items>
std::set<Uuid> ids_of(const Items& items) {
  std::set<Uuid> ids;
  for (const auto& item : items) ids.insert(item.id);
  return ids;
}

DestinationAnnotationsMap preserve_destination_annotations(const std::vector<CueState>& cues) {
  return DestinationAnnotationsMap::preserve(cues, [](const CueState& cue) {
    return DestinationAnnotation{cue.cueDestinationShape, cue.cueDestinationStrikethrough};
  });
}

}  // namespace

SetAsideData set_aside_current_data(const ShowFile& show) {
  SetAsideData kept;
  kept.destination_annotations = preserve_destination_annotations(show.cues);
  kept.cue_extensions = migrations::preserve_cue_extensions(show.cues);
  // Kept for every cue, valid or not; restore_unresolved_categories decides later whether the
  // value is needed.
  kept.categories = CueCategoriesMap::preserve(show.cues, [](const CueState& cue) { return cue.cueCategory; });
  for (const auto& [name, user] : show.userSettingsByUsername) {
    kept.users.emplace(name, UserOwnData{user.activeSettingsSection, user.performanceLayout, user.widgetsWindowLayout});
  }
  return kept;
}

void restore_destination_annotations(ShowFile& show, const DestinationAnnotationsMap& kept) {
  kept.put_back(show.cues, [](CueState& cue, const DestinationAnnotation& own) {
    cue.cueDestinationShape = own.shape;
    cue.cueDestinationStrikethrough = own.strikethrough;
  });
}

void restore_active_settings_section(ShowFile& show, const UserOwnDataMap& kept) {
  for_each_kept_user(show, kept, [](UserSettings& user, const UserOwnData& own) {
    user.activeSettingsSection = own.activeSettingsSection;
  });
}

void restore_widget_layouts(ShowFile& show, const UserOwnDataMap& kept) {
  for_each_kept_user(show, kept, [](UserSettings& user, const UserOwnData& own) {
    user.performanceLayout = own.performanceLayout;
    user.widgetsWindowLayout = own.widgetsWindowLayout;
  });
}

void restore_unresolved_categories(ShowFile& show, const CueCategoriesMap& kept) {
  const std::set<Uuid> categories = ids_of(show.cueCategories);
  kept.put_back(show.cues, [&](CueState& cue, const Uuid& own) {
    // The test is on the category the cue has now, after the numbered repair, not on the kept one.
    // With an empty category list nothing resolves, so each cue with a kept entry gets its old
    // value back.
    if (!categories.count(cue.cueCategory)) cue.cueCategory = own;
  });
}

// Needed because restore_cue_extensions puts rows back as they were before the repair, dangling
// references included, so this must run after it. Rows of other kinds are left alone.
void check_extension_references(ShowFile& show) {
  const std::set<Uuid> timers = ids_of(show.settings.timers);
  const std::set<Uuid> destinations = ids_of(show.settings.networkDestinations);
  for (auto& cue : show.cues) {
    for (auto& row : cue.cueExtensions) {
      if (auto* timer = std::get_if<TimerExtensionData>(&row.kind)) {
        if (!timers.count(timer->timerId)) timer->timerId = default_timer_id();
      } else if (auto* osc = std::get_if<OscExtensionData>(&row.kind)) {
        // An empty destination is tested first, since reading an empty optional is undefined.
        if (osc->networkDestinationId && !destinations.count(*osc->networkDestinationId))
          osc->networkDestinationId.reset();
      }
    }
  }
}

base::Result<DowngradedShow, std::string> downgrade_for_sanitize(const ShowFile& show) {
  boost::json::value value = show_file_to_value(show);
  // Rewrites the identifiers inside the JSON value, and must come before the read because the
  // V0_12_4 records hold numbers.
  IdMaps maps = downgrade_uuids_to_numeric_ids(value);
  auto downgraded = legacy::read_value<legacy::v0_12_4::ShowFile>(value);
  if (!downgraded) return base::Err("downgraded show file deserializes: " + downgraded.error());
  return DowngradedShow{std::move(*downgraded), std::move(maps)};
}

base::Result<ShowFile, std::string> upgrade_from_sanitize(const legacy::v0_12_4::ShowFile& show, const IdMaps& maps,
                                                          const UuidSource& new_uuid) {
  boost::json::value value = legacy::write_value(show);
  upgrade_synthetic_ids_to_uuids(value, maps, new_uuid);
  auto upgraded = deserialize_show_file_from_value(value);
  if (!upgraded) return base::Err("upgraded show file deserializes: " + upgraded.error());
  return std::move(*upgraded);
}

base::Result<void, std::string> sanitize_references(ShowFile& show) {
  const SetAsideData kept = set_aside_current_data(show);
  WF_TRY(DowngradedShow downgraded, downgrade_for_sanitize(show));
  migrations::sanitize_references(downgraded.show);
  WF_TRY(ShowFile repaired, upgrade_from_sanitize(downgraded.show, downgraded.maps));
  restore_destination_annotations(repaired, kept.destination_annotations);
  restore_active_settings_section(repaired, kept.users);
  restore_widget_layouts(repaired, kept.users);
  migrations::restore_cue_extensions(repaired, kept.cue_extensions);
  restore_unresolved_categories(repaired, kept.categories);
  check_extension_references(repaired);
  // The only write to the caller's show, so an error returned by either conversion above leaves it
  // untouched.
  show = std::move(repaired);
  return {};
}

base::Result<std::optional<std::string>, std::string> sanitize_references_with_report(ShowFile& show) {
  const ShowFile before = show;
  WF_TRY_VOID(layered::sanitize_references(show));
  // Compares whole shows, so the report follows from an actual difference and not from which steps
  // ran.
  if (show == before) return std::optional<std::string>();
  return std::optional<std::string>(std::string(kRepairReport));
}

}  // namespace wrenfold::layered
