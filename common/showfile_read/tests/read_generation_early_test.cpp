// The early generations through the dispatch: each version is read with its own layout, and a
// reading failure anywhere is the reader's exact text.
#include "common/showfile_read/read_generation.hpp"

#include <gtest/gtest.h>

#include "common/legacy/read_check/read_check.hpp"

namespace read_generation_early_test {

namespace {

using namespace wrenfold;

// One table case: the text of a file, the version it is read as, and the outcome expected for it.
struct Row {
  FileSchemaVersion version;
  const char* file;
  const char* expected;  // "ok" or the reader's error
};

// Folds success and failure into one string so that the table can hold both kinds of case in a
// single column.
std::string outcome(FileSchemaVersion version, const char* file) {
  auto read = read_generation(version, legacy::read_check::parse(file));
  if (read) return "ok";
  return read.error();
}

// Show-document parts of V0_8_5 to V0_9_6: a view whose layout holds one widget of `kind`.
std::string user_with_widget(const char* kind) {
  // Returns a bare object member without braces or commas around it, which the caller must supply.
  // The kind is pasted in unescaped, so it must not contain quotes or backslashes. Records are
  // written as positional arrays here, so the order of the entries matters.
  return std::string(R"("userSettings":["pdf",1,[1],{"widgets":[[1,")") + kind + R"(",["left","top",0,0],[1,1]]]}])";
}

// Each failing row has one flaw that its reader should report, with the rest of the file valid up
// to that point; a second flaw met earlier would change the text.
TEST(ReadGenerationEarly, ReaderErrorsAreExact) {
  // The clock widget is unknown to V0_8_5, while the V0_9_4 list of kinds further down includes
  // it. The settings also follow the generation's own layout: six entries here, seven for V0_9_4.
  const std::string v0_8_5_clock = std::string(R"({"showFile":{"cues":[],)") + user_with_widget("digitalClock") +
                                   R"(,"settings":[1,1,false,true,null,null]},"pdf":"","appVersion":""})";
  // flaggedCuesList is refused by V0_9_4 but is among the kinds that V0_9_6 lists.
  const std::string v0_9_4_flagged = std::string(R"({"showFile":{"cues":[],)") + user_with_widget("flaggedCuesList") +
                                     R"(,"settings":[1,1,false,"alwaysFollow",null,null,[]]},"pdf":"","appVersion":""})";
  // collaborationUsers is refused by V0_9_6 but is among the kinds that V0_10_0 lists.
  const std::string v0_9_6_users = std::string(R"({"showFile":{"cues":[],)") + user_with_widget("collaborationUsers") +
                                   R"(,"settings":[1,1,false,"alwaysFollow",[],[]]},"pdf":"","appVersion":""})";
  // Some rows keep c_str() pointers into the strings above, so those strings must outlive the
  // table and stay unchanged. The first two rows hold the same V0_7_1 file, once with named
  // members and once as a positional array, and both must read. Missing-field rows also pin the
  // key spelling: a V0_7_1 file with `showFile` is reported as lacking `show_file`.
  const Row rows[] = {
      {FileSchemaVersion::V0_7_1, R"({"show_file":{"cues":[]},"pdf":""})", "ok"},
      {FileSchemaVersion::V0_7_1, R"([{"cues":[]},""])", "ok"},
      {FileSchemaVersion::V0_7_1, R"({"show_file":{"cues":[]}})", "missing field `pdf`"},
      {FileSchemaVersion::V0_7_1, R"({"showFile":{"cues":[]},"pdf":"","appVersion":""})", "missing field `show_file`"},
      {FileSchemaVersion::V0_7_1,
       R"({"show_file":{"cues":[{"id":1,"cueNumber":"1","cueCategory":1,"cuePosition":0.5,"pageNumber":"2",)"
       R"("cueDescription":""}]},"pdf":""})",
       R"(invalid type: string "2", expected u32)"},
      {FileSchemaVersion::V0_7_5, R"({"show_file":{"cues":[]},"pdf":""})", "missing field `app_version`"},
      {FileSchemaVersion::V0_7_5,
       R"({"show_file":{"cues":[[1,"1",1,null,null,0.5,1,"",{"t":{"timer":{"command":"go"}}}]]},"pdf":"",)"
       R"("app_version":""})",
       "unknown variant `go`, expected one of `start`, `pause`, `reset`, `record`"},
      {FileSchemaVersion::V0_8_3, R"({"showFile":{"cues":[]},"pdf":"","appVersion":""})", "missing field `settings`"},
      {FileSchemaVersion::V0_8_5, v0_8_5_clock.c_str(),
       "unknown variant `digitalClock`, expected one of `goButton`, `backButton`, `goButtonPair`, `stopwatch`, "
       "`nextPageButton`, `previousPageButton`, `pageButtonPair`"},
      {FileSchemaVersion::V0_9_3,
       R"({"showFile":{"cues":[[1,"1",1,null,null,[1,2,3],"",{"t":{"timer":["start",null,"0"]}}]],)"
       R"("userSettings":["pdf",1,[1],{"widgets":[]}],"settings":[1,1,false,true,null,null,[]]},)"
       R"("pdf":"","appVersion":""})",
       R"(invalid type: string "0", expected u32)"},
      {FileSchemaVersion::V0_9_4, v0_9_4_flagged.c_str(),
       "unknown variant `flaggedCuesList`, expected one of `goButton`, `backButton`, `goButtonPair`, `stopwatch`, "
       "`digitalClock`, `nextPageButton`, `previousPageButton`, `pageButtonPair`"},
      {FileSchemaVersion::V0_9_6, v0_9_6_users.c_str(),
       "unknown variant `collaborationUsers`, expected one of `goButton`, `backButton`, `goButtonPair`, `stopwatch`, "
       "`digitalClock`, `nextPageButton`, `previousPageButton`, `pageButtonPair`, `lastCompleteCue`, "
       "`lastCompleteCuesList`, `nextUpcomingCue`, `nextUpcomingCuesList`, `flaggedCuesList`"},
      {FileSchemaVersion::V0_9_6,
       R"({"showFile":{"cues":[{"id":1,"cueNumber":"1","cueCategory":1,"cueDescription":""}],)"
       R"("userSettings":["pdf",1,[1],{"widgets":[]}],"settings":[1,1,false,"alwaysFollow",[],[]]},)"
       R"("pdf":"","appVersion":""})",
       "missing field `cuePosition`"},
      {FileSchemaVersion::V0_10_1,
       R"({"showFile":{"cues":[[1,"1",1,null,null,null,[1,2,3],"",{"o":{"osc":["/go",1.5]}}]],)"
       R"("settings":[1,1,false,"alwaysFollow",[],[]]},"pdf":"","appVersion":""})",
       "invalid type: floating point `1.5`, expected i32"},
      {FileSchemaVersion::V0_10_0,
       R"({"showFile":{"cues":[],"userSettingsByUsername":{"ann":["pdf",1,[1],{"widgets":[[1,"timerList",)"
       R"(["left","top",0,0],[1,1]]]}]},"settings":[1,1,false,"alwaysFollow",[],[]]},"pdf":"","appVersion":""})",
       "unknown variant `timerList`, expected one of `goButton`, `backButton`, `goButtonPair`, `stopwatch`, "
       "`digitalClock`, `nextPageButton`, `previousPageButton`, `pageButtonPair`, `lastCompleteCue`, "
       "`lastCompleteCuesList`, `nextUpcomingCue`, `nextUpcomingCuesList`, `flaggedCuesList`, `collaborationUsers`"},
  };
  for (const Row& row : rows) {
    // The trace adds version and file text to a failure, as the rows have no names.
    SCOPED_TRACE(std::string(schema_version_name(row.version)) + " " + row.file);
    // A non-fatal check, so one wrong row does not hide the results of the others.
    EXPECT_EQ(outcome(row.version, row.file), row.expected);
  }
}

}  // namespace

namespace {

// The current show that a V0_7_1 file without window becomes, and where its values end up.
TEST(ReadGenerationEarly, AWindowlessV0_7_1ShowReachesTheCurrentSchema) {
  // The file gives only one cue and one category, so whatever else the current show holds was
  // filled in on the way through the chain.
  auto read = read_generation(
      FileSchemaVersion::V0_7_1,
      legacy::read_check::parse(R"({"show_file":{"cues":[[1,"1",7,null,null,0.25,3,"",{"o":{"osc":["/go"]}}]],)"
                                R"("cueCategories":[[7,"Props","PR","#884400",false]]},"pdf":""})"));
  ASSERT_TRUE(read.ok()) << read.error();
  // The checks go through the written JSON, so they also cover the member names that the current
  // writer uses.
  const boost::json::value show = show_file_to_value(read->show);
  const auto& cue = show.at("cues").at(0);
  // The old cue has a single position and a page: 0.25 becomes y and 3 becomes page. There is no x
  // in the file, so 10.0 comes from the migration.
  EXPECT_EQ(cue.at("cuePosition"), legacy::read_check::parse(R"({"x":10.0,"y":0.25,"page":3})"));
  // The file's OSC entry holds only the address `/go`; the destination id is added during
  // migration.
  EXPECT_EQ(cue.at("cueExtensions").at(0).at("osc").at("networkDestinationId"),
            boost::json::value("00000000-0000-4000-8000-000000000002"));
  // The file names no user, so its view settings are found under `__default__`.
  const auto& user = show.at("userSettingsByUsername").at("__default__");
  EXPECT_EQ(user.at("viewSettings").at("zoomLevel"), boost::json::value(0.0));  // no zoom of its own
  EXPECT_EQ(user.at("performanceCueFollowMode"), boost::json::value("alwaysFollow"));
  // The file's category number 7 has become a string id. It is taken from the result itself,
  // because the visibility map is keyed by that new id and a lookup by 7 would find nothing.
  const auto& category_id = show.at("cueCategories").at(0).at("id").as_string();
  EXPECT_EQ(user.at("viewSettings").at("cueCategoryVisibility").at(category_id), boost::json::value("hidden"));
  // Neither this name nor the timer name below occurs in the input; the migration creates both
  // entries.
  EXPECT_EQ(show.at("settings").at("networkDestinations").at(0).at("name"), boost::json::value("Device 1"));
  EXPECT_EQ(show.at("settings").at("timers").at(0).at("name"), boost::json::value("Show"));
  // This envelope has no backend data member, so the defaults must stand in.
  EXPECT_EQ(read->backend_data, default_backend_data());
}

}  // namespace

}  // namespace read_generation_early_test
