// The direct repair against the layered one it replaces: the same show and the same report, on
// generated shows (identifiers drawn from a small pool, so references dangle, cues share
// identifiers and kinds share identifiers) and on the show files of every schema version.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "common/json/text_reader.hpp"
#include "common/repair/reference_repair.hpp"
#include "common/repair/tests/layered/layered_repair.hpp"
#include "common/showfile/schema_version.hpp"
#include "common/showfile_read/read_generation.hpp"
#include "base/testing/uniform_draws.hpp"

using base::testing::uniform_in_range;

namespace repair_equivalence_test {

namespace {

using namespace wrenfold;
namespace gen = rc::gen;

// Varies only the last byte, so equal numbers give equal identifiers and different numbers from 0
// to 255 give different ones.
Uuid pooled(int n) {
  Uuid id = Uuid::from_literal("0190a000-0000-7000-8000-000000000000");
  id.bytes[15] = static_cast<std::uint8_t>(n);
  return id;
}

// The range leaves out its upper end, so the pool is pooled(1) to pooled(6) plus the two default
// identifiers. Cues, categories, timers and destinations all draw from it, which makes repeats,
// dangling references and one identifier used by two kinds of item common. The defaults are
// included because the repair treats the default timer specially.
rc::Gen<Uuid> any_id() {
  return gen::oneOf(gen::map(uniform_in_range(1, 7), &pooled), gen::just(default_timer_id()),
                    gen::just(default_network_destination().id));
}

// Casts 0 to count - 1, so it fits enums whose values run from zero without gaps. The count is
// given by hand at each call: an enumerator added later is not drawn until that number is raised.
template <class E>
rc::Gen<E> any_enum(int count) {
  return gen::map(uniform_in_range(0, count), [](int v) { return static_cast<E>(v); });
}

// Joins whole pieces, so a character of several bytes is never cut and the text stays valid UTF-8.
// Quotes, the backslash and control characters are there because they need escaping in JSON. No
// pieces gives the empty string.
rc::Gen<std::string> any_text() {
  return gen::map(gen::container<std::vector<std::string>>(gen::elementOf(
                      std::vector<std::string>{"a", "Q", "7", " ", "\"", "\\", "\n", "\x01", "/go", "é", "€", "𝄞"})),
                  [](const std::vector<std::string>& pieces) {
                    std::string text;
                    for (const auto& piece : pieces) text += piece;
                    return text;
                  });
}

// Chooses between an empty optional and a drawn value, so both sides of an optional field are
// exercised.
template <class T>
rc::Gen<std::optional<T>> maybe(rc::Gen<T> value) {
  return gen::oneOf(gen::just(std::optional<T>()), gen::map(value, [](T v) { return std::optional<T>(std::move(v)); }));
}

template <class T>
rc::Gen<std::vector<T>> few(rc::Gen<T> item, int most = 4) {
  // The length is drawn first and the list is then built with exactly that many items. The upper
  // bound of inRange is left out, hence the + 1: with most at 4 the length is 0 to 4, and an empty
  // list is possible.
  return gen::mapcat(gen::inRange(0, most + 1),
                     [item](int count) { return gen::container<std::vector<T>>(count, item); });
}

// A map of up to `most` entries with keys drawn from a small pool (a repeated key keeps the
// first value).
template <class Map, class Keys, class Values>
rc::Gen<Map> map_of(Keys keys, Values values, int most = 4) {
  using Entry = std::pair<typename Map::key_type, typename Map::mapped_type>;
  // The map can end up smaller than the drawn list: entries for ann, bo and ann again give two
  // users.
  return gen::map(few(gen::pair(std::move(keys), std::move(values)), most), [](const std::vector<Entry>& entries) {
    return Map(entries.begin(), entries.end());
  });
}

// Finite numbers, the ends of the range and -0 among them (the readers refuse the others).
template <class F>
rc::Gen<F> finite() {
  using limits = std::numeric_limits<F>;
  // Dividing by 8 gives fractions such as 0.375 from 3, and the result is finite for any 32-bit
  // integer. The listed values add the extremes, including the smallest subnormal number. Infinity
  // and NaN must stay out, because the layered repair would then return an error and the property
  // could not compare anything.
  return gen::oneOf(gen::map(gen::arbitrary<std::int32_t>(), [](std::int32_t v) { return static_cast<F>(v) / 8; }),
                    gen::elementOf(std::vector<F>{F(0), -F(0), F(0.1), F(1), limits::max(), limits::lowest(),
                                                  limits::denorm_min(), limits::min()}));
}

rc::Gen<PagePoint> any_point() {
  return gen::build<PagePoint>(gen::set(&PagePoint::x, finite<float>()), gen::set(&PagePoint::y, finite<float>()),
                               gen::set(&PagePoint::page, gen::arbitrary<std::uint32_t>()));
}

// Gives no destination, a page position or a cue reference. The referenced identifier comes from
// the same pool as the cue identifiers, so it may name the cue itself, another cue or none.
rc::Gen<std::optional<CueDestination>> any_destination() {
  auto page =
      gen::build<PagePositionDestination>(gen::set(&PagePositionDestination::pagePosition, any_point()),
                                          gen::set(&PagePositionDestination::highlightPosition, maybe(any_point())));
  auto cue = gen::build<CueIdDestination>(gen::set(&CueIdDestination::cueId, any_id()));
  return maybe(gen::oneOf(gen::map(page, [](PagePositionDestination d) { return CueDestination{d}; }),
                          gen::map(cue, [](CueIdDestination d) { return CueDestination{d}; })));
}

rc::Gen<CueExtensionData> any_extension() {
  auto time = maybe(gen::arbitrary<std::int64_t>());
  // A member set without a generator, such as flagged here, gets an arbitrary value of its type.
  auto flag = gen::build<FlagExtensionData>(gen::set(&FlagExtensionData::flagged),
                                            gen::set(&FlagExtensionData::note, maybe(any_text())));
  auto timer = gen::build<TimerExtensionData>(gen::set(&TimerExtensionData::command, any_enum<TimerCommand>(4)),
                                              gen::set(&TimerExtensionData::displayTime, time),
                                              gen::set(&TimerExtensionData::timerId, any_id()));
  auto osc = gen::build<OscExtensionData>(gen::set(&OscExtensionData::sendString, any_text()),
                                          gen::set(&OscExtensionData::networkDestinationId, maybe(any_id())));
  auto clock = gen::build<ClockExtensionData>(gen::set(&ClockExtensionData::displayTime, time));
  // Turns the four kinds into one result type, which oneOf needs because its alternatives must all
  // generate the same type.
  auto wrap = [](auto kind) { return CueExtensionData{kind}; };
  return gen::oneOf(gen::map(flag, wrap), gen::map(timer, wrap), gen::map(osc, wrap), gen::map(clock, wrap));
}

// The category, the destination and the extension rows are drawn without regard to the lists of
// the show, so whether a reference resolves is left to chance.
rc::Gen<CueState> any_cue() {
  return gen::build<CueState>(
      gen::set(&CueState::id, any_id()), gen::set(&CueState::cueNumber, any_text()),
      gen::set(&CueState::cueCategory, any_id()), gen::set(&CueState::cueNotes, maybe(any_text())),
      gen::set(&CueState::cueDestination, any_destination()), gen::set(&CueState::cuePosition, any_point()),
      gen::set(&CueState::cueDescription, any_text()), gen::set(&CueState::cueExtensions, few(any_extension(), 5)),
      gen::set(&CueState::ignoredWarningTypes, few(any_enum<WarningType>(5))),
      gen::set(&CueState::cueDestinationShape, any_enum<CueDestinationShape>(2)),
      gen::set(&CueState::cueDestinationStrikethrough));
}

// Identifiers can repeat within a category list too, and these are not told apart before the
// comparison, so both repairs must handle the duplicates alike.
rc::Gen<CueCategory> any_category() {
  return gen::build<CueCategory>(
      gen::set(&CueCategory::id, any_id()), gen::set(&CueCategory::fullName, any_text()),
      gen::set(&CueCategory::shortHand, any_text()), gen::set(&CueCategory::color, any_text()),
      gen::set(&CueCategory::settings,
               gen::build<CueCategorySettings>(
                   gen::set(&CueCategorySettings::arrowsHidden), gen::set(&CueCategorySettings::hidePageLabel),
                   gen::set(&CueCategorySettings::notesHidden), gen::set(&CueCategorySettings::pageLabelNumber),
                   gen::set(&CueCategorySettings::pageLabelCategory))),
      gen::set(&CueCategory::defaultCueExtensions, few(any_text(), 2)));
}

rc::Gen<WidgetInstance> any_widget() {
  // The stopwatch and OSC log parts are filled whatever the kind, so a widget of another kind also
  // carries a timer identifier. Both repairs must treat that unused part the same way.
  auto type = gen::build<WidgetType>(
      gen::set(&WidgetType::kind, any_enum<WidgetKind>(16)),
      gen::set(&WidgetType::stopwatch, gen::build<StopwatchData>(gen::set(&StopwatchData::timerId, any_id()))),
      gen::set(&WidgetType::oscLog, gen::build<OscLogData>(gen::set(&OscLogData::mode, any_enum<OscLogMode>(2)))));
  return gen::build<WidgetInstance>(
      gen::set(&WidgetInstance::id, gen::elementOf(std::vector<std::string>{"w1", "w2", "w3"})),
      gen::set(&WidgetInstance::widgetType, type),
      gen::set(&WidgetInstance::position,
               gen::build<WidgetPosition>(gen::set(&WidgetPosition::horizontalAnchor, any_enum<HorizontalAnchor>(2)),
                                          gen::set(&WidgetPosition::verticalAnchor, any_enum<VerticalAnchor>(2)),
                                          gen::set(&WidgetPosition::x, finite<float>()),
                                          gen::set(&WidgetPosition::y, finite<float>()))),
      gen::set(&WidgetInstance::size, gen::build<WidgetSize>(gen::set(&WidgetSize::width, finite<float>()),
                                                             gen::set(&WidgetSize::height, finite<float>()))));
}

rc::Gen<PerformanceLayout> any_layout() {
  return gen::build<PerformanceLayout>(gen::set(&PerformanceLayout::widgets, few(any_widget())));
}

// Visibility is keyed by any pooled identifier and not by the categories of the show, so entries
// for missing categories and categories without an entry both occur.
rc::Gen<ViewSettings> any_view() {
  auto table = gen::build<TableViewOptions>(
      gen::set(&TableViewOptions::zoomLevel, finite<double>()),
      gen::set(&TableViewOptions::columnWidths, map_of<std::map<std::string, std::uint32_t>>(
                                                    gen::elementOf(std::vector<std::string>{"notes", "cueNumber", "x"}),
                                                    gen::arbitrary<std::uint32_t>())));
  auto window = gen::build<DocumentWindowState>(
      gen::set(&DocumentWindowState::x), gen::set(&DocumentWindowState::y), gen::set(&DocumentWindowState::width),
      gen::set(&DocumentWindowState::height), gen::set(&DocumentWindowState::isOpen));
  return gen::build<ViewSettings>(
      gen::set(&ViewSettings::currentWindow, any_enum<WindowType>(2)),
      gen::set(&ViewSettings::zoomLevel, finite<double>()), gen::set(&ViewSettings::tableViewOptions, table),
      gen::set(&ViewSettings::documentWindowStates, map_of<std::map<DocumentWindowType, DocumentWindowState>>(
                                                        any_enum<DocumentWindowType>(4), window)),
      gen::set(&ViewSettings::cueCategoryVisibility,
               map_of<std::map<Uuid, CueCategoryVisibility>>(any_id(), any_enum<CueCategoryVisibility>(3))),
      gen::set(&ViewSettings::showViewMode, any_enum<ShowViewMode>(3)));
}

rc::Gen<UserSettings> any_user() {
  auto pdf = gen::build<PdfExportSettings>(gen::set(&PdfExportSettings::printWithCues, any_enum<PrintCueOptions>(5)),
                                           gen::set(&PdfExportSettings::includeOnlyVisibleCues),
                                           gen::set(&PdfExportSettings::generateTitlePage));
  // One generator serves both export formats, but each use makes its own draw, so the two options
  // can differ.
  auto visibility = any_enum<CsvVisbilityOption>(2);
  auto csv = gen::build<CsvExportSettings>(
      gen::set(&CsvExportSettings::format, any_enum<CsvExportFormat>(2)),
      gen::set(&CsvExportSettings::standardTable,
               gen::build<StandardTableCsvExportSettings>(
                   gen::set(&StandardTableCsvExportSettings::selectedColumns, few(any_enum<CsvColumn>(5), 6)),
                   gen::set(&StandardTableCsvExportSettings::visibilityOption, visibility))),
      gen::set(&CsvExportSettings::etcEos,
               gen::build<EtcEosCsvExportSettings>(gen::set(&EtcEosCsvExportSettings::cueListNumber, any_text()),
                                                   gen::set(&EtcEosCsvExportSettings::visibilityOption, visibility))));
  // The jump position is either any finite number, far outside the usual span included, or a
  // hundredth from 0.00 to 1.00.
  return gen::build<UserSettings>(
      gen::set(&UserSettings::viewSettings, any_view()), gen::set(&UserSettings::performanceLayout, any_layout()),
      gen::set(&UserSettings::widgetsWindowLayout, any_layout()), gen::set(&UserSettings::pdfExportSettings, pdf),
      gen::set(&UserSettings::csvExportSettings, csv), gen::set(&UserSettings::disableHorizontalSnapping),
      gen::set(&UserSettings::disableVerticalSnapping),
      gen::set(&UserSettings::performanceCueFollowMode, any_enum<PerformanceCueFollowMode>(4)),
      gen::set(&UserSettings::performanceCueJumpPosition,
               gen::oneOf(finite<double>(), gen::map(uniform_in_range(0, 101), [](int v) { return v / 100.0; }))),
      gen::set(&UserSettings::activeSettingsSection, maybe(any_text())));
}

// The timer and destination lists hold at most three items and may be empty, so even a reference
// to a default identifier can dangle.
rc::Gen<ShowFileSettings> any_settings() {
  auto destination = gen::build<NetworkDestination>(
      gen::set(&NetworkDestination::id, any_id()), gen::set(&NetworkDestination::name, any_text()),
      gen::set(&NetworkDestination::ipAddress, maybe(any_text())),
      gen::set(&NetworkDestination::port, maybe(gen::arbitrary<std::uint16_t>())));
  auto timer = gen::build<TimerDefinition>(
      gen::set(&TimerDefinition::id, any_id()), gen::set(&TimerDefinition::name, any_text()),
      gen::set(&TimerDefinition::color, any_text()), gen::set(&TimerDefinition::direction, any_enum<TimerDirection>(2)),
      gen::set(&TimerDefinition::startingAt), gen::set(&TimerDefinition::allowNegative));
  return gen::build<ShowFileSettings>(gen::set(&ShowFileSettings::cueScale, finite<double>()),
                                      gen::set(&ShowFileSettings::cueDestinationScale, finite<double>()),
                                      gen::set(&ShowFileSettings::independantNumbersForCueCategories),
                                      gen::set(&ShowFileSettings::networkDestinations, few(destination, 3)),
                                      gen::set(&ShowFileSettings::timers, few(timer, 3)),
                                      gen::set(&ShowFileSettings::disabledWarningTypes, few(any_enum<WarningType>(5))));
}

// Brings the parts together with small limits, at most eight cues and four categories, which keeps
// a failing show readable. A show without categories is among the results; there the cues must
// keep the categories they had.
rc::Gen<ShowFile> any_show() {
  return gen::build<ShowFile>(
      gen::set(&ShowFile::cues, few(any_cue(), 8)), gen::set(&ShowFile::cueCategories, few(any_category(), 4)),
      gen::set(&ShowFile::defaultUsername, maybe(any_text())),
      gen::set(&ShowFile::userSettingsByUsername,
               map_of<std::map<std::string, UserSettings>>(
                   gen::elementOf(std::vector<std::string>{"__default__", "ann", "bo"}), any_user())),
      gen::set(&ShowFile::settings, any_settings()));
}

// Used for the failure message, where a show printed as JSON can be read and compared.
std::string text_of(const ShowFile& show) {
  std::string out;
  write_show_file_json(show, out);
  return out;
}

// Both repairs on copies of `show`; the direct one must give what the layered one gives. The
// layered form knows only the reference rules, so both get the show with its cues told apart.
void expect_same_repair(const ShowFile& given) {
  // The copy is renamed once, before the two repairs get their own copies, so both start from the
  // same cue identifiers and any difference comes from the repairs.
  ShowFile show = given;
  const bool renamed = give_repeated_cue_ids_fresh_ones(show);
  if (renamed) {
    // Runs the direct repair on the show as given, where cues still share identifiers, and expects
    // it to report a change. Only the report is checked here, as the layered form gives no result
    // to compare with.
    ShowFile direct = given;
    RC_ASSERT(sanitize_references_with_report(direct) == std::optional<std::string>(std::string(kRepairReport)));
  }
  ShowFile layered = show;
  // The local variable and the namespace share a name. Before a double colon only namespaces and
  // types are looked up, so this still reaches the layered repair.
  auto layered_report = layered::sanitize_references_with_report(layered);
  // The generators draw only values that the readers accept, so an error here counts as a failure
  // of the property and is not skipped.
  RC_ASSERT(layered_report.ok());
  ShowFile direct = show;
  auto direct_report = sanitize_references_with_report(direct);
  // Compared by hand and not with RC_ASSERT, so that a failure prints the input and both results
  // as JSON.
  if (!(direct == layered)) {
    RC_FAIL("given " + text_of(show) + "\ndirect " + text_of(direct) + "\nlayered " + text_of(layered));
  }
  // Checked apart from the shows, because equal results could still come with different reports.
  RC_ASSERT(direct_report == *layered_report);
}

RC_GTEST_PROP(RepairEquivalence, TheDirectRepairGivesWhatTheLayeredRepairGives, ()) { expect_same_repair(*any_show()); }

// Fewer identifiers than items: every cue points at a cue, most of them share identifiers.
RC_GTEST_PROP(RepairEquivalence, CuesSharingIdentifiersAndPointingAtEachOther, ()) {
  ShowFile show = *any_show();
  // Draws exactly one target for each cue, from pooled(1) and pooled(2) only, so the loop below
  // can index the list by cue position.
  const auto targets = *gen::container<std::vector<Uuid>>(show.cues.size(), gen::map(uniform_in_range(1, 3), &pooled));
  for (std::size_t at = 0; at < show.cues.size(); ++at) {
    // Identifiers alternate by position: cues 0, 1, 2 and 3 get 1, 2, 1 and 2, so from the third
    // cue on they repeat. A cue whose target equals its own identifier refers to itself, and in a
    // show with a single cue a target of 2 names nothing.
    show.cues[at].id = pooled(1 + static_cast<int>(at % 2));
    show.cues[at].cueDestination = CueDestination{CueIdDestination{targets[at]}};
  }
  expect_same_repair(show);
}

// A repaired show is a fixed point for both (so neither reports), and one cue put in afresh,
// referring to anything in the pool, is found and mended alike.
RC_GTEST_PROP(RepairEquivalence, ARepairedShowAndOneFreshCueInIt, ()) {
  ShowFile show = *any_show();
  // Done before the layered repair, which does not tell cues with the same identifier apart; the
  // show would otherwise not be a fixed point for the direct repair.
  give_repeated_cue_ids_fresh_ones(show);
  RC_ASSERT(layered::sanitize_references(show).ok());
  expect_same_repair(show);
  // A copy, because the repair takes the show by reference and the original is still needed below.
  ShowFile no_change = show;
  RC_ASSERT(sanitize_references_with_report(no_change) == std::nullopt);
  // Drops empty shows, for which there would be no valid index to draw.
  RC_PRE(!show.cues.empty());
  const auto at = *uniform_in_range<std::size_t>(0, show.cues.size());
  // The new cue may repeat the identifier of another cue; expect_same_repair renames such a repeat
  // before it compares.
  show.cues[at] = *any_cue();
  expect_same_repair(show);
}

// Every show file kept in the tree, of every schema version, read and carried to the current
// schema without its repair, then repaired both ways.
TEST(RepairEquivalence, TheShowFilesOfEveryVersionRepairAlike) {
  namespace fs = std::filesystem;
  std::set<std::string> versions;
  std::size_t files = 0;
  for (const char* folder : {"common/legacy", "common/wfx_codec", "app/files/wfx_file"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(WF_SOURCE_DIR) / folder)) {
      if (entry.path().extension() != ".wfx") continue;
      SCOPED_TRACE(entry.path().string());
      // Opened as binary so that the parser sees the bytes of the file without any translation of
      // line ends.
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      auto raw = json::parse_json_text(text.str());
      if (!raw) continue;  // the deliberately broken files of the readers' own tests
      // Stands for files that declare no version as text. The two spellings of the key are tried
      // in turn, and a value that is not a string leaves this default in place.
      std::string declared = "V0_7_1";
      if (const auto* object = raw->if_object()) {
        const auto* version = object->if_contains("schemaVersion");
        if (version == nullptr) version = object->if_contains("schema_version");
        if (version != nullptr && version->is_string()) declared = std::string(version->get_string());
      }
      auto version = parse_file_schema_version(declared);
      // Files with an unknown version or content that cannot be read are passed over without a
      // failure; the count at the end guards against too many being lost this way.
      if (!version) continue;
      auto envelope = read_generation(*version, *raw);
      if (!envelope) continue;
      // Counted only here, after the last skip, so the number covers the files that were really
      // repaired.
      ++files;
      versions.insert(declared);
      // The same preparation as in expect_same_repair, made before the two copies so that they
      // start out equal.
      give_repeated_cue_ids_fresh_ones(envelope->show);
      ShowFile layered = envelope->show;
      auto layered_report = layered::sanitize_references_with_report(layered);
      ASSERT_TRUE(layered_report.ok()) << layered_report.error();
      ShowFile direct = envelope->show;
      auto direct_report = sanitize_references_with_report(direct);
      EXPECT_EQ(direct_report, *layered_report);
      EXPECT_TRUE(direct == layered);
    }
  }
  // Without this check the test would pass even if every file were skipped. It counts different
  // declared versions and not files, so it fails when one version loses its last readable file,
  // and also when a new version is added without raising the number.
  EXPECT_EQ(versions.size(), 19u) << files << " files";
}

}  // namespace

}  // namespace repair_equivalence_test
