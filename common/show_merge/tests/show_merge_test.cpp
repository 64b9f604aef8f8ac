/*
 * Merges two small shows built in memory and checks the resulting show, its repair report and the
 * error texts of the JSON entry point. Both fixtures use the same names and addresses under
 * different identifiers, so a match has to come from the name or endpoint. The main test runs a
 * table of choices, each with its own check, and then applies the same identifier and repair
 * checks to every result. Expected cue lists depend on order, because the merge sorts cues by page
 * and then by falling height.
 */
#include "common/show_merge/show_merge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "common/repair/reference_repair.hpp"

namespace wrenfold::show_merge_test {
namespace {

Uuid id(const char* text) { return Uuid::from_literal(text); }

// The open show: Lighting (cues 1 and 2, cue 2 uses timer "Act 1") and Sound (cue 1).
const Uuid kLighting = id("00000000-0000-4000-8000-000000000101");
// The open show's category and console identifiers are those default_show_file gives its items;
// current_show does not assign them, so they must stay equal to the defaults.
const Uuid kSound = id("00000000-0000-4000-8000-000000000102");
const Uuid kAct1 = id("0190a000-0000-7000-8000-0000000000a1");
const Uuid kConsole = id("00000000-0000-4000-8000-000000000002");
// The incoming show: Lighting, Video and Sound, timers "Act 1" and "Act 2", destinations at
// the console's address and at a video server's.
const Uuid kInLighting = id("0190b000-0000-7000-8000-000000000101");
const Uuid kInVideo = id("0190b000-0000-7000-8000-000000000102");
const Uuid kInSound = id("0190b000-0000-7000-8000-000000000103");
const Uuid kInAct1 = id("0190b000-0000-7000-8000-0000000000a1");
const Uuid kInAct2 = id("0190b000-0000-7000-8000-0000000000a2");
const Uuid kInDesk = id("0190b000-0000-7000-8000-0000000000d1");
const Uuid kInVideoServer = id("0190b000-0000-7000-8000-0000000000d2");

// The horizontal position is fixed at 10, since the merge orders cues by page and y alone. Notes,
// extensions and link stay at their defaults until a fixture sets them.
CueState cue(const char* cue_id, const char* number, Uuid category, std::uint32_t page, float y) {
  CueState c;
  c.id = id(cue_id);
  c.cueNumber = number;
  c.cueCategory = category;
  c.cuePosition = {10, y, page};
  return c;
}
CueExtensionData timer_row(Uuid timer) { return {TimerExtensionData{TimerCommand::start, std::nullopt, timer}}; }
CueExtensionData osc_row(Uuid destination) { return {OscExtensionData{"/go", destination}}; }
// Direction, duration and the last flag are the same for every timer built here, so two timers
// differ only in identifier, name and colour.
TimerDefinition timer(Uuid timer_id, const char* name, const char* color) {
  return {timer_id, name, color, TimerDirection::countDown, 60000, false};
}
NetworkDestination destination(Uuid destination_id, const char* name, const char* address, std::uint16_t port) {
  return {destination_id, name, std::string(address), port};
}
CueCategory category(Uuid category_id, const char* name, const char* shorthand, const char* color) {
  CueCategory c;
  c.id = category_id;
  c.fullName = name;
  c.shortHand = shorthand;
  c.color = color;
  return c;
}

// Starts from the default show and keeps its first two categories, which the tests expect to be
// Lighting and Sound. It is built anew on each call, so a check can compare a merged show with an
// untouched one.
ShowFile current_show() {
  ShowFile show = default_show_file();
  show.cueCategories.resize(2);  // Lighting, Sound
  // Replaces the whole visibility map, so no entry is left for a category that the resize removed.
  // A leftover entry would be erased by the merge.
  show.userSettingsByUsername.at(std::string(kDefaultUsername)).viewSettings.cueCategoryVisibility = {
      {kLighting, CueCategoryVisibility::visible}, {kSound, CueCategoryVisibility::hidden}};
  show.settings.timers.push_back(timer(kAct1, "Act 1", "#111111"));
  // The default destination gets the address and port of the incoming "Desk", which makes the two
  // match although their names and identifiers differ.
  show.settings.networkDestinations.at(0).ipAddress = "10.0.0.1";
  show.settings.networkDestinations.at(0).port = 8000;
  // This cue has no notes, which is how the checks tell it from the incoming cue 2. Its height of
  // 300 puts it below that cue, which sits at 650.
  CueState lx2 = cue("0190a000-0000-7000-8000-000000000302", "2", kLighting, 1, 300);
  lx2.cueExtensions = {timer_row(kAct1)};
  show.cues = {cue("0190a000-0000-7000-8000-000000000301", "1", kLighting, 1, 700), lx2,
               cue("0190a000-0000-7000-8000-000000000303", "1", kSound, 2, 500)};
  return show;
}

// Covers both outcomes of each lookup: Lighting, "Act 1" and "Desk" have a counterpart in the open
// show, while Video, "Act 2" and "Video server" have none. Sound also has a counterpart, but no
// test selects it.
ShowFile incoming_show() {
  ShowFile show = default_show_file();
  CueCategory lighting = category(kInLighting, "Lighting", "L", "#00ff00");
  lighting.settings.arrowsHidden = true;
  show.cueCategories = {lighting, category(kInVideo, "Video", "VID", "#0000ff"),
                        category(kInSound, "Sound", "S", "#ffff00")};
  show.settings.timers = {timer(kInAct1, "Act 1", "#a1a1a1"), timer(kInAct2, "Act 2", "#a2a2a2")};
  show.settings.networkDestinations = {destination(kInDesk, "Desk", "10.0.0.1", 8000),
                                       destination(kInVideoServer, "Video server", "10.0.0.9", 9000)};
  show.settings.cueScale = 1.5;
  show.settings.cueDestinationScale = 0.5;
  show.settings.disabledWarningTypes = {WarningType::obscuredCue};
  // Shares its number with a cue of the open show, so the category options give different results
  // for it. At 650 on page 1 it sorts between the open show's cues at 700 and 300.
  CueState lx2 = cue("0190b000-0000-7000-8000-000000000302", "2", kInLighting, 1, 650);
  lx2.cueNotes = "incoming two";
  CueState lx3 = cue("0190b000-0000-7000-8000-000000000303", "3", kInLighting, 3, 400);
  // The rows alternate between timers and destinations, the first of each kind with a counterpart
  // and the second without. The checks address them by index, so their order matters.
  lx3.cueExtensions = {timer_row(kInAct1), osc_row(kInDesk), timer_row(kInAct2), osc_row(kInVideoServer)};
  // Links to the cue built just above, so the link can be followed when both are merged and
  // dangles when favorExisting leaves cue 2 out.
  lx3.cueDestination = CueDestination{CueIdDestination{lx2.id}};
  CueState video = cue("0190b000-0000-7000-8000-000000000304", "1", kInVideo, 2, 800);
  // A link to a cue of a category that is not merged (Sound) dangles after the merge.
  video.cueDestination = CueDestination{CueIdDestination{id("0190b000-0000-7000-8000-000000000305")}};
  show.cues = {lx2, lx3, video, cue("0190b000-0000-7000-8000-000000000305", "5", kInSound, 1, 100)};
  return show;
}

// Version-7 shaped identifiers in sequence, so tests can tell them apart; the first one is
// taken by a cue of the open show, which must make the merge ask again.
UuidSource counting_source() {
  // The counter is shared between copies of the returned function, so copying the source does not
  // restart the sequence. A new call to counting_source does restart it, which lets two merges
  // with equal input produce equal identifiers.
  auto next = std::make_shared<int>(0);
  return [next]() -> std::string {
    // fresh_id compares only with items of the same kind, so the clash arises when a cue is the
    // first thing to get an identifier. In a case that appends a timer or a category first, that
    // item simply takes this one.
    if ((*next)++ == 0) return "0190a000-0000-7000-8000-000000000301";
    char text[40];
    // The counter has already been raised, so the second call yields the identifier ending in 2.
    // Twelve digits complete the 36 characters of an identifier, which fit the buffer with the
    // closing zero.
    std::snprintf(text, sizeof text, "0190c000-0000-7000-8000-%012d", *next);
    return text;
  };
}

// Returns the first category of that name, which after addNew is the open show's own, as the new
// one is appended behind it. The reference points into `show`, so the show must outlive it.
const CueCategory& category_named(const ShowFile& show, const std::string& name) {
  static const CueCategory none;
  auto it = std::find_if(show.cueCategories.begin(), show.cueCategories.end(),
                         [&](const CueCategory& c) { return c.fullName == name; });
  if (it != show.cueCategories.end()) return *it;
  // ADD_FAILURE records the failure and carries on; the ASSERT macros return without a value and
  // cannot be used in a function that returns one. The static empty category gives the caller
  // something valid to refer to.
  ADD_FAILURE() << "no category " << name;
  return none;
}
// Keeps the order of the show's cues, so a comparison with a list checks the sort as well as which
// cues stayed.
std::vector<std::string> numbers_in(const ShowFile& show, Uuid category_id) {
  std::vector<std::string> out;
  for (const auto& c : show.cues) {
    if (c.cueCategory == category_id) out.push_back(c.cueNumber);
  }
  return out;
}
// The cue of that number in that category; a failure (and an empty cue) when there is none.
const CueState& cue_numbered(const ShowFile& show, Uuid category_id, const std::string& number) {
  // Static, so that the reference returned after a failed search stays valid. With two cues of the
  // same number the search stops at the first, which is the higher one when they share a page.
  static const CueState none;
  auto it = std::find_if(show.cues.begin(), show.cues.end(),
                         [&](const CueState& c) { return c.cueCategory == category_id && c.cueNumber == number; });
  if (it != show.cues.end()) return *it;
  ADD_FAILURE() << "no cue " << number << " in category " << category_id.to_string();
  return none;
}

// Selects one category and nothing else. Timers and destinations stay unselected, so merged cues
// must find theirs in the open show unless the test adds to the choices.
MergeChoices lighting_with(CategoryMergeOption option) {
  MergeChoices choices;
  choices.categories = {kInLighting};
  choices.categoryOptions = {{kInLighting, option}};
  return choices;
}

// One row of the table: `name` appears in the failure trace and `check` sees only the merged show,
// not the repair report.
struct MergeCase {
  const char* name;
  MergeChoices choices;
  std::function<void(const ShowFile&)> check;
};

TEST(ShowMerge, OptionsMergeCategoriesCuesTimersAndDestinations) {
  MergeChoices timers_and_destinations = lighting_with(CategoryMergeOption::keep);
  timers_and_destinations.timers = {kInAct1, kInAct2};
  timers_and_destinations.destinations = {kInDesk, kInVideoServer};
  // Only "Act 1" and "Desk" are given keepBoth. "Act 2" and "Video server" have no option and are
  // appended anyway, because nothing in the open show matches them.
  MergeChoices keep_both = timers_and_destinations;
  keep_both.timerOptions = {{kInAct1, MiscMergeOption::keepBoth}};
  keep_both.destinationOptions = {{kInDesk, MiscMergeOption::keepBoth}};
  MergeChoices add_new = lighting_with(CategoryMergeOption::addNew);
  // Video gets no option pair, so it falls back to keep and is appended because no category of the
  // open show has its name.
  add_new.categories.push_back(kInVideo);
  MergeChoices flags;
  flags.mergeWarningIgnores = true;
  flags.mergeDisplaySettings = true;

  const MergeCase cases[] = {
      {"favorExisting drops incoming cues whose number the target has and takes the incoming fields",
       lighting_with(CategoryMergeOption::favorExisting),
       [](const ShowFile& s) {
         // Incoming cue 2 is skipped because the open Lighting already has that number; incoming
         // cue 3 is new and arrives beside the open cues 1 and 2.
         EXPECT_EQ(numbers_in(s, kLighting), (std::vector<std::string>{"1", "2", "3"}));
         EXPECT_EQ(cue_numbered(s, kLighting, "2").cueNotes, std::nullopt);  // the open show's own cue 2
         const auto& lighting = category_named(s, "Lighting");
         EXPECT_EQ(lighting.id, kLighting);
         EXPECT_EQ(lighting.color, "#00ff00");
         EXPECT_EQ(lighting.shortHand, "L");
         EXPECT_TRUE(lighting.settings.arrowsHidden);
         // Incoming cue 3 linked to incoming cue 2, which stayed out: the link goes.
         EXPECT_EQ(cue_numbered(s, kLighting, "3").cueDestination, std::nullopt);
       }},
      {"a link between merged cues follows them to their new identifiers", lighting_with(CategoryMergeOption::keep),
       [](const ShowFile& s) {
         // Under keep there are two cues numbered 2 in Lighting, so the incoming one is found by
         // its notes instead of by number.
         auto incoming_two = std::find_if(s.cues.begin(), s.cues.end(), [](const CueState& c) {
           return c.cueNotes == std::optional<std::string>("incoming two");
         });
         ASSERT_NE(incoming_two, s.cues.end());
         EXPECT_EQ(cue_numbered(s, kLighting, "3").cueDestination,
                   std::optional(CueDestination{CueIdDestination{incoming_two->id}}));
       }},
      {"keep adds every incoming cue and takes the incoming fields", lighting_with(CategoryMergeOption::keep),
       [](const ShowFile& s) {
         // Cue 1 at 700, the incoming 2 at 650 and the open show's 2 at 300 share page 1; cue 3
         // follows on page 3.
         EXPECT_EQ(numbers_in(s, kLighting), (std::vector<std::string>{"1", "2", "2", "3"}));
         const auto& lighting = category_named(s, "Lighting");
         EXPECT_EQ(lighting.id, kLighting);
         EXPECT_EQ(lighting.shortHand, "L");
         EXPECT_EQ(lighting.color, "#00ff00");
       }},
      {"favorIncoming replaces the target's cues that come in again and takes the incoming fields",
       lighting_with(CategoryMergeOption::favorIncoming),
       [](const ShowFile& s) {
         // The incoming numbers are 2 and 3, so the open show's cue 2 is removed and its cue 1,
         // which does not come in again, stays.
         EXPECT_EQ(numbers_in(s, kLighting), (std::vector<std::string>{"1", "2", "3"}));
         EXPECT_EQ(cue_numbered(s, kLighting, "2").cueNotes, std::optional<std::string>("incoming two"));
         const auto& lighting = category_named(s, "Lighting");
         EXPECT_EQ(lighting.id, kLighting);
         EXPECT_EQ(lighting.color, "#00ff00");
         EXPECT_EQ(lighting.shortHand, "L");
         EXPECT_TRUE(lighting.settings.arrowsHidden);
       }},
      {"overwrite drops every cue of the target and takes the incoming fields",
       lighting_with(CategoryMergeOption::overwrite),
       [](const ShowFile& s) {
         // Cue 1 goes too, although the incoming file has no replacement for it: overwrite removes
         // by category alone, without looking at numbers.
         EXPECT_EQ(numbers_in(s, kLighting), (std::vector<std::string>{"2", "3"}));
         EXPECT_EQ(category_named(s, "Lighting").color, "#00ff00");
         EXPECT_EQ(numbers_in(s, kSound), (std::vector<std::string>{"1"}));  // other categories untouched
       }},
      {"addNew and unmatched names append categories, visible for every user, with fresh identifiers", add_new,
       [](const ShowFile& s) {
         // Two open categories plus two appended ones. The new ones follow in the incoming file's
         // order, which puts Lighting at index 2 and Video at index 3.
         ASSERT_EQ(s.cueCategories.size(), 4u);
         EXPECT_EQ(s.cueCategories[0].shortHand, "LX");
         EXPECT_EQ(s.cueCategories[2].fullName, "Lighting");
         EXPECT_EQ(s.cueCategories[2].shortHand, "L");
         EXPECT_EQ(s.cueCategories[3].fullName, "Video");
         for (const auto& added : {s.cueCategories[2], s.cueCategories[3]}) {
           EXPECT_NE(added.id, kInLighting);
           EXPECT_NE(added.id, kInVideo);
           EXPECT_EQ(s.userSettingsByUsername.at(std::string(kDefaultUsername))
                         .viewSettings.cueCategoryVisibility.at(added.id),
                     CueCategoryVisibility::visible);
         }
         // Looked up by identifier, because two categories are now called "Lighting". The incoming
         // cues went to the new one and the original kept its own two.
         EXPECT_EQ(numbers_in(s, s.cueCategories[2].id), (std::vector<std::string>{"2", "3"}));
         EXPECT_EQ(numbers_in(s, kLighting), (std::vector<std::string>{"1", "2"}));
         // The Video cue's link named a cue of the unmerged Sound category: the repair drops it.
         const auto& video = cue_numbered(s, s.cueCategories[3].id, "1");
         EXPECT_EQ(video.cueDestination, std::nullopt);
       }},
      {"an unselected category brings no cues", lighting_with(CategoryMergeOption::keep),
       [](const ShowFile& s) {
         // The incoming Sound has a cue 5 and matches the open Sound by name, but a category that
         // was not selected is passed over along with its cues.
         EXPECT_EQ(numbers_in(s, kSound), (std::vector<std::string>{"1"}));
         EXPECT_EQ(s.cueCategories.size(), 2u);
       }},
      {"without merged timers or destinations a merged cue uses the open show's by name and address; the rest "
       "is repaired",
       lighting_with(CategoryMergeOption::keep),
       [](const ShowFile& s) {
         const auto& lx3 = cue_numbered(s, kLighting, "3");
         ASSERT_EQ(lx3.cueExtensions.size(), 4u);
         // No timer or destination was merged, so the merge compares names and endpoints. "Act 2"
         // finds no counterpart and keeps its incoming identifier until the repair changes it,
         // while the unmatched destination is already cleared by the merge itself.
         EXPECT_EQ(lx3.cueExtensions[0], timer_row(kAct1));        // "Act 1" by name
         EXPECT_EQ(lx3.cueExtensions[1], osc_row(kConsole));       // 10.0.0.1:8000
         EXPECT_EQ(lx3.cueExtensions[2], timer_row(id("00000000-0000-4000-8000-000000000001")));  // no "Act 2"
         EXPECT_EQ(lx3.cueExtensions[3], (CueExtensionData{OscExtensionData{"/go", std::nullopt}}));
       }},
      {"replace updates the timer and destination in place; merged cues use them", timers_and_destinations,
       [](const ShowFile& s) {
         // "Act 1" matches by name and is updated where it stands, so the two open timers grow by
         // one, "Act 2".
         ASSERT_EQ(s.settings.timers.size(), 3u);  // Show, Act 1 (replaced), Act 2 (new)
         EXPECT_EQ(s.settings.timers[1].id, kAct1);
         EXPECT_EQ(s.settings.timers[1].color, "#a1a1a1");
         const auto own = std::find_if(s.cues.begin(), s.cues.end(), [](const CueState& c) {
           // Found by identifier, since under keep the number 2 is no longer unique in Lighting.
           // The open show's cues keep their identifiers through a merge.
           return c.id == id("0190a000-0000-7000-8000-000000000302");
         });
         ASSERT_NE(own, s.cues.end());
         EXPECT_EQ(own->cueExtensions, std::vector{timer_row(kAct1)});  // the open show's users keep it
         // Read from the result, because an appended item gets a generated identifier; the merged
         // cue's rows are then compared with it.
         const Uuid act2 = s.settings.timers[2].id;
         EXPECT_EQ(s.settings.timers[2].name, "Act 2");
         EXPECT_NE(act2, kInAct2);
         ASSERT_EQ(s.settings.networkDestinations.size(), 2u);
         EXPECT_EQ(s.settings.networkDestinations[0].id, kConsole);
         EXPECT_EQ(s.settings.networkDestinations[0].name, "Desk");
         const Uuid video_server = s.settings.networkDestinations[1].id;
         EXPECT_NE(video_server, kInVideoServer);
         const auto& lx3 = cue_numbered(s, kLighting, "3");
         EXPECT_EQ(lx3.cueExtensions, (std::vector<CueExtensionData>{timer_row(kAct1), osc_row(kConsole),
                                                                      timer_row(act2), osc_row(video_server)}));
       }},
      {"keepBoth appends the timer and destination; merged cues use the new ones", keep_both,
       [](const ShowFile& s) {
         // The two open timers plus both incoming ones make four, and the one open destination
         // plus two makes three.
         ASSERT_EQ(s.settings.timers.size(), 4u);
         EXPECT_EQ(s.settings.timers[1].color, "#111111");
         EXPECT_EQ(s.settings.timers[2].name, "Act 1");
         ASSERT_EQ(s.settings.networkDestinations.size(), 3u);
         EXPECT_EQ(s.settings.networkDestinations[0].name, current_show().settings.networkDestinations[0].name);
         const auto& lx3 = cue_numbered(s, kLighting, "3").cueExtensions;
         ASSERT_EQ(lx3.size(), 4u);
         // Two timers are now called "Act 1". The cue uses the one at index 2, because the merge
         // consults its record of what each incoming item became before it compares names.
         EXPECT_EQ(lx3[0], timer_row(s.settings.timers[2].id));
         EXPECT_EQ(lx3[1], osc_row(s.settings.networkDestinations[1].id));
       }},
      {"the flags take the incoming warning and display settings; nothing else arrives", flags,
       [](const ShowFile& s) {
         EXPECT_EQ(s.settings.disabledWarningTypes, (std::vector<WarningType>{WarningType::obscuredCue}));
         EXPECT_EQ(s.settings.cueScale, 1.5);
         EXPECT_EQ(s.settings.cueDestinationScale, 0.5);
         // With no category selected no cue arrives, and the open cues are already in sorted
         // order, so the list comes out unchanged.
         EXPECT_EQ(s.cues, current_show().cues);
       }},
      {"cues come out by page, then from the top of the page down", lighting_with(CategoryMergeOption::keep),
       [](const ShowFile& s) {
         std::vector<std::pair<std::uint32_t, float>> order;
         for (const auto& c : s.cues) order.emplace_back(c.cuePosition.page, c.cuePosition.y);
         // Page decides first, so the cue at 300 on page 1 comes before the one at 500 on page 2.
         // Within page 1 the heights fall: 700, 650, 300.
         EXPECT_EQ(order, (std::vector<std::pair<std::uint32_t, float>>{{1, 700}, {1, 650}, {1, 300}, {2, 500}, {3, 400}}));
       }},
  };
  // One incoming show serves every case because the merge takes it by const reference. The open
  // show and the identifier source are made anew for each case, so no case depends on an earlier
  // one.
  const ShowFile incoming = incoming_show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MergeResult merged = apply_merge(current_show(), incoming, c.choices, counting_source());
    c.check(merged.show);
    // Every merged cue has an identifier of its own, never an incoming one.
    std::set<Uuid> ids;
    for (const auto& merged_cue : merged.show.cues) {
      // insert reports false in `second` when the identifier is already in the set, which exposes
      // a duplicate.
      EXPECT_TRUE(ids.insert(merged_cue.id).second) << merged_cue.id.to_string();
      for (const auto& in : incoming.cues) EXPECT_NE(merged_cue.id, in.id);
    }
    // The result is repaired: a second repair finds nothing to change.
    ShowFile again = merged.show;
    // Works on a copy, so the comparison on the next line also catches a change that the repair
    // made without reporting it.
    EXPECT_EQ(sanitize_references_with_report(again), std::nullopt);
    EXPECT_EQ(again, merged.show);
  }
}

TEST(ShowMerge, MergingTheSameFileTwiceWithKeepDoublesItsCues) {
  ShowFile once = apply_merge(current_show(), incoming_show(), lighting_with(CategoryMergeOption::keep),
                              default_uuid_source()).show;
  ShowFile twice = apply_merge(once, incoming_show(), lighting_with(CategoryMergeOption::keep),
                               default_uuid_source()).show;
  // The first merge gives 1, 2, 2, 3 and the second adds another 2 and 3. Keep does not recognise
  // cues that came from the same file before.
  EXPECT_EQ(numbers_in(twice, kLighting), (std::vector<std::string>{"1", "2", "2", "2", "3", "3"}));
  std::set<Uuid> ids;
  for (const auto& c : twice.cues) EXPECT_TRUE(ids.insert(c.id).second);
}

TEST(ShowMerge, TheRepairReportSaysWhenTheMergeLeftSomethingDangling) {
  MergeChoices video;
  video.categories = {kInVideo};
  // The Video cue links to cue 5 of Sound, which is not selected, so the repair has something to
  // drop and a report comes back.
  EXPECT_EQ(apply_merge(current_show(), incoming_show(), video, counting_source()).repairReport,
            std::optional<std::string>(std::string(kRepairReport)));  // its link to an unmerged cue
  // Here every reference of the merged cues has a target: cue 3 links to cue 2, which comes along,
  // and its timers and destinations are selected. An empty report means the repair changed
  // nothing.
  MergeChoices everything_it_uses = lighting_with(CategoryMergeOption::keep);
  everything_it_uses.timers = {kInAct1, kInAct2};
  everything_it_uses.destinations = {kInDesk, kInVideoServer};
  EXPECT_EQ(apply_merge(current_show(), incoming_show(), everything_it_uses, counting_source()).repairReport,
            std::nullopt);
}

TEST(ShowMerge, TextArgumentsAreReadWithTheirOwnErrors) {
  // These strings must outlive `good`, which holds only views of them.
  std::string current;
  write_show_file_json(current_show(), current);
  std::string incoming;
  write_show_file_json(incoming_show(), incoming);
  // The values are matched to members by position, in the order MergeArgumentTexts declares them;
  // the last two leave the warning settings alone and take the display settings.
  const MergeArgumentTexts good{current, incoming, R"(["0190b000-0000-7000-8000-000000000101"])",
                                R"([["0190b000-0000-7000-8000-000000000101","favorIncoming"]])", "[]", "[]", "[]", "[]",
                                "false", "true"};
  auto merged = apply_merge_json(good, counting_source());
  ASSERT_TRUE(merged.ok()) << merged.error();
  MergeChoices choices = lighting_with(CategoryMergeOption::favorIncoming);
  choices.mergeDisplaySettings = true;
  std::string expected;
  // Runs the same merge through the typed interface. Each call gets its own source starting at the
  // same point, so the generated identifiers agree and the two texts can be compared whole.
  write_show_file_json(apply_merge(current_show(), incoming_show(), choices, counting_source()).show, expected);
  EXPECT_EQ(merged->show, expected);

  // The pointer to member names which argument a row spoils, so one loop can serve the whole
  // table.
  struct Bad {
    std::string_view MergeArgumentTexts::*field;
    const char* text;
    const char* error;
  };
  const Bad bad[] = {
      {&MergeArgumentTexts::currentShow, "{}", "Failed to parse current show: "},
      {&MergeArgumentTexts::incomingShow, "[", "Failed to parse incoming show: "},
      {&MergeArgumentTexts::selectedCategories, R"(["x"])", "Failed to parse selected category IDs: "},
      {&MergeArgumentTexts::categoryOptions, R"([["0190b000-0000-7000-8000-000000000101","merge"]])",
       "Failed to parse merge options: unknown variant `merge`, expected one of `overwrite`, `keep`, "
       "`favorExisting`, `favorIncoming`, `addNew`"},
      {&MergeArgumentTexts::categoryOptions, R"([["0190b000-0000-7000-8000-000000000101"]])",
       "Failed to parse merge options: expected an [identifier, option] pair"},
      {&MergeArgumentTexts::selectedTimers, "{}", "Failed to parse selected timer IDs: "},
      {&MergeArgumentTexts::timerOptions, R"([["0190b000-0000-7000-8000-0000000000a1","replaceAll"]])",
       "Failed to parse timer merge options: unknown variant `replaceAll`, expected `keepBoth` or `replace`"},
      {&MergeArgumentTexts::selectedDestinations, "null", "Failed to parse selected network destination IDs: "},
      {&MergeArgumentTexts::destinationOptions, "5", "Failed to parse network destination merge options: "},
      {&MergeArgumentTexts::mergeWarningIgnores, "1", "Failed to parse merge warning ignores flag: "},
      {&MergeArgumentTexts::mergeDisplaySettings, "\"yes\"", "Failed to parse merge display settings flag: "},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    // Starts from the valid arguments and spoils just one, so the error must come from that
    // argument and not from one read earlier.
    MergeArgumentTexts texts = good;
    texts.*b.field = b.text;
    auto result = apply_merge_json(texts, counting_source());
    ASSERT_FALSE(result.ok());
    // rfind with position 0 can match only at the start, so this checks how the error begins. Rows
    // that end in a colon leave the reader's own wording open.
    EXPECT_EQ(result.error().rfind(b.error, 0), 0u) << result.error();
  }
}

}  // namespace
}  // namespace wrenfold::show_merge_test
