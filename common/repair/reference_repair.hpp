// The reference repair of a current show: every cue category, cue-to-cue destination, timer and
// network-destination reference and every user's category visibility put back in order, in
// place, with a report of whether anything changed.
//
//   auto report = sanitize_references_with_report(show);     // optional<string>
//   if (report) log_warning(*report);                         // kRepairReport
//
// First, cues are told apart: a cue whose identifier an earlier cue already has gets a fresh
// one (version 7, unused in the show), so the first cue keeps it and every reference to it keeps
// naming that first cue. A show whose cues share an identifier cannot be edited, linked or drawn
// cue by cue, and the later copies are the ones nothing can have meant to point at.
// Then the rules, applied to the show's own records in one pass over cues and users:
//   - a cue whose category names no category gets the first category's identifier (a show
//     without categories leaves it as it is: a fresh identifier, which names no category
//     either, mended nothing and made every read and every OSC write of such a show report a
//     repair and rewrite the show);
//   - a cue-to-cue destination goes when no cue has the identifier it names, or when it names
//     the cue itself;
//   - a timer row naming no timer of the show names the default timer
//     "00000000-0000-4000-8000-000000000001" (also when the show has no timers);
//   - an OSC row naming no network destination of the show loses it;
//   - every user's category visibility loses the entries of categories that do not exist and
//     gains `visible` for every category it lacks;
//   - every user's `performanceCueJumpPosition` (a fraction of the view's height) is kept
//     within 0 to 1, and becomes 0 when it is no number (the layered form reads each user back
//     through the V0_12_4 reader, which keeps it so).
// Everything else stays exactly as it was: page destinations with both points, widgets (a
// stopwatch keeps the timer it names), export and window settings, the follow mode, warning
// kinds, destination shapes. These are the rules the repair has always applied by carrying the
// show down through the numbered generations and back (the tests keep that form and check both
// give the same show and the same report); working on the show directly costs one pass instead
// of six conversions.
//
// The report is decided by what the rules changed, not by comparing the show with a copy, so a
// value that never equals itself (a NaN coordinate) does not count as a change. The repair
// cannot fail: every show it is given comes out repaired.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/show/show_file.hpp"

namespace wrenfold {

inline constexpr std::string_view kRepairReport = "Referential integrity issues were found and have been repaired.";

// Gives each cue whose identifier an earlier cue has a fresh one from `new_id` (by default a
// version 7 UUID), drawn again while a cue of the show has it. True when a cue was renamed.
bool give_repeated_cue_ids_fresh_ones(ShowFile& show, const std::function<Uuid()>& new_id = {});

void sanitize_references(ShowFile& show);
// Nothing when the repair changed nothing, else kRepairReport.
std::optional<std::string> sanitize_references_with_report(ShowFile& show);

}  // namespace wrenfold
