// The cue-extension map conversions of the early steps and the per-cue maps of the repair.
#include <gtest/gtest.h>

#include "common/json/json_writer.hpp"
#include "common/legacy/read_check/read_check.hpp"
#include "common/legacy/v0_9_4/records.hpp"
#include "common/migrations/cue_extension_maps.hpp"
#include "common/migrations/preservation_maps.hpp"

namespace wrenfold::migrations {
namespace {

using namespace legacy;

// Reads a JSON text into a map of one schema generation's extension records. A text that cannot be
// read records a failure quoting it and yields an empty map, so the remaining rows still run.
template <class Extension>
std::map<std::string, Extension> map_of(const char* text) {
  auto read = read_value<std::map<std::string, Extension>>(read_check::parse(text));
  // EXPECT rather than ASSERT, because a fatal assertion can only return from a void function. The
  // error is asked for only when the read failed.
  EXPECT_TRUE(read.ok()) << text << ": " << (read.ok() ? "" : read.error());
  return read.ok() ? std::move(read).value() : std::map<std::string, Extension>{};
}

// `what` labels the row in failures. `input` is JSON in the older schema, `expected` is JSON in
// the newer one.
struct MapCase {
  const char* what;
  const char* input;
  const char* expected;
};

// From and To are named by the caller, Convert is deduced. The expected text is itself read into
// To records, so the comparison is between typed values and the order of keys in the JSON does not
// matter.
template <class From, class To, class Convert>
void expect_conversions(Convert convert, std::initializer_list<MapCase> cases) {
  for (const MapCase& row : cases) {
    // Names the row in each failure below, including one raised while map_of reads a text.
    SCOPED_TRACE(row.what);
    const auto actual = convert(map_of<From>(row.input));
    // The JSON form of the result is built only when the comparison fails.
    EXPECT_EQ(actual, map_of<To>(row.expected)) << wrenfold::json::to_compact_text(write_value(actual));
  }
}

TEST(CueExtensionMaps, EachStepConvertsByKindAndKeepsTheKeys) {
  expect_conversions<v0_7_1::CueExtensionData, v0_8_3::CueExtensionData>(
      migrate_cue_extension_map_v0_7_5_to_v0_8_3,
      {
          {"a flag gains no note", R"({"flag":{"flag":{"flagged":true}}})",
           R"({"flag":{"flag":{"flagged":true,"note":null}}})"},
          {"an empty map stays empty", "{}", "{}"},
          {"all four kinds keep their keys; only the flag changes",
           R"({"f":{"flag":{"flagged":false}},"t":{"timer":{"command":"pause","displayTime":5}},)"
           R"("o":{"osc":{"sendString":"/go"}},"c":{"clock":{"displayTime":7}}})",
           R"({"f":{"flag":{"flagged":false,"note":null}},"t":{"timer":{"command":"pause","displayTime":5}},)"
           R"("o":{"osc":{"sendString":"/go"}},"c":{"clock":{"displayTime":7}}})"},
      });
  // The key "osc" holds a timer here, which shows that the kind comes from the object inside and
  // not from the key.
  expect_conversions<v0_8_3::CueExtensionData, v0_9_3::CueExtensionData>(
      migrate_cue_extension_map_v0_9_2_to_v0_9_3,
      {
          {"every timer names timer 0, whatever its key and command",
           R"({"timer":{"timer":{"command":"record","displayTime":null}},"osc":{"timer":{"command":"reset"}}})",
           R"({"timer":{"timer":{"command":"record","displayTime":null,"timerId":0}},)"
           R"("osc":{"timer":{"command":"reset","timerId":0}}})"},
          {"a flag with its note and a clock stay", R"({"f":{"flag":{"flagged":true,"note":"n"}},"c":{"clock":{}}})",
           R"({"f":{"flag":{"flagged":true,"note":"n"}},"c":{"clock":{}}})"},
      });
  // 4000000000 is above 2147483647 but fits in 32 unsigned bits. Passed through a signed 32-bit
  // integer it would come out as -294967296.
  expect_conversions<v0_9_3::CueExtensionData, v0_9_4::CueExtensionData>(
      migrate_cue_extension_map_v0_9_3_to_v0_9_4,
      {
          {"a display time beyond the signed 32-bit range stays positive",
           R"({"t":{"timer":{"command":"start","displayTime":4000000000,"timerId":3}}})",
           R"({"t":{"timer":{"command":"start","displayTime":4000000000,"timerId":3}}})"},
          {"no display time stays none; a clock keeps its time",
           R"({"t":{"timer":{"command":"start","timerId":3}},"c":{"clock":{"displayTime":7}}})",
           R"({"t":{"timer":{"command":"start","timerId":3}},"c":{"clock":{"displayTime":7}}})"},
      });
}

// Builds cues in the order of the rows, and identifiers may repeat. All other members keep their
// defaults, so comparing whole cues compares just the identifiers and the ignored kinds.
std::vector<v0_12_0::CueState> cues_with(std::initializer_list<std::pair<std::uint32_t, std::vector<v0_12_0::WarningType>>> rows) {
  std::vector<v0_12_0::CueState> cues;
  for (const auto& [id, ignored] : rows) {
    cues.emplace_back();
    cues.back().id = id;
    cues.back().ignored_warning_types = ignored;
  }
  return cues;
}

TEST(PreservationMaps, IgnoredWarningTypesAreKeptPerCue) {
  using W = v0_12_0::WarningType;
  // Cue 2 has nothing ignored but still needs an entry: restoring must be able to tell "had none"
  // from "was not there".
  const auto kept = preserve_ignored_warning_types(cues_with({{1, {W::obscuredCue}}, {2, {}}}));
  EXPECT_EQ(kept.size(), 2u);
  ASSERT_NE(kept.find(1), nullptr);
  EXPECT_EQ(*kept.find(1), std::vector{W::obscuredCue});
  ASSERT_NE(kept.find(2), nullptr);  // a cue without ignored kinds has its (empty) entry
  EXPECT_TRUE(kept.find(2)->empty());
  EXPECT_EQ(preserve_ignored_warning_types({}).size(), 0u);

  // Put back on the cues still there; a cue not kept keeps its list.
  auto cues = cues_with({{2, {W::cueNumberOutOfOrder}}, {7, {W::duplicateCueNumber}}, {1, {}}});
  // The cues stand in another order than when they were kept, so matching has to go by identifier.
  // Cue 2 loses the kind it gained since, because its kept list is empty. Cue 7 has no entry and
  // is left alone.
  restore_ignored_warning_types(cues, kept);
  EXPECT_EQ(cues, cues_with({{2, {}}, {7, {W::duplicateCueNumber}}, {1, {W::obscuredCue}}}));
}

TEST(PreservationMaps, CuesSharingAnIdentifierKeepTheirOwn) {
  using W = v0_12_0::WarningType;
  // Entries are counted by identifier, so two cues numbered 5 make one entry that holds both lists
  // in cue order.
  const auto before = cues_with({{5, {W::duplicateCueNumber}}, {5, {W::cueNumberOutOfOrder}}});
  const auto kept = preserve_ignored_warning_types(before);
  EXPECT_EQ(kept.size(), 1u);
  // The first cue numbered 5 takes the first kept list, the second takes the second.
  auto cues = cues_with({{5, {}}, {5, {}}, {5, {}}});
  restore_ignored_warning_types(cues, kept);
  // A third cue with the identifier (more than were kept) gets what the last one had.
  EXPECT_EQ(cues, cues_with({{5, {W::duplicateCueNumber}}, {5, {W::cueNumberOutOfOrder}},
                             {5, {W::cueNumberOutOfOrder}}}));
}

TEST(PreservationMaps, CueExtensionsAreDuplicates) {
  ShowFile show;
  show.cues.resize(2);
  // Distinct identifiers give each cue an entry of its own. The second cue has no extensions, so
  // its entry is empty.
  show.cues[0].id = Uuid::from_literal("0190a000-0000-7000-8000-00000000000a");
  show.cues[1].id = Uuid::from_literal("0190a000-0000-7000-8000-00000000000b");
  show.cues[0].cueExtensions = {{ClockExtensionData{12}}, {FlagExtensionData{true, std::string("note")}}};
  const ShowFile original = show;
  const auto kept = preserve_cue_extensions(show.cues);
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(preserve_cue_extensions({}).size(), 0u);
  show.cues[0].cueExtensions.clear();  // changing the show leaves what was kept
  // This extension was not there when the maps were kept. Restoring has to replace the list with
  // the empty one, not add to it, for the show to equal the original.
  show.cues[1].cueExtensions = {{ClockExtensionData{3}}};
  restore_cue_extensions(show, kept);
  EXPECT_EQ(show, original);
}

}  // namespace
}  // namespace wrenfold::migrations
