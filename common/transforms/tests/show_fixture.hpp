// A small show state for the show command and UI action tests: two categories, three cues
// (the third pointing at the first), two timers, one destination, one user with layouts.
#pragma once

#include <string>

namespace wrenfold::transforms::testing {

// Ids are full UUID texts in lower case, since the actions refuse ids of another form and write
// upper-case ones back in lower case. A test can then compare them as plain text.
inline constexpr const char* kCatLx = "00000000-0000-4000-8000-0000000000c1";
inline constexpr const char* kCatSd = "00000000-0000-4000-8000-0000000000c2";
inline constexpr const char* kCue1 = "00000000-0000-4000-8000-0000000000a1";
inline constexpr const char* kCue2 = "00000000-0000-4000-8000-0000000000a2";
inline constexpr const char* kCue3 = "00000000-0000-4000-8000-0000000000a3";
inline constexpr const char* kTimer2 = "00000000-0000-4000-8000-0000000000b2";
inline constexpr const char* kDest = "00000000-0000-4000-8000-0000000000d1";
inline constexpr const char* kWidget = "00000000-0000-4000-8000-0000000000e1";

// Destination and extensions are pasted in as raw JSON, so the caller passes "null", "[]" or a
// whole object. The id, number and category are put between quotes without escaping, so a quote or
// backslash in them would break the literal.
inline std::string cue_json(const char* id, const char* number, const char* category, int page, int x, int y,
                            const std::string& destination, const std::string& extensions) {
  return std::string(R"({"id":")") + id + R"(","cueNumber":")" + number + R"(","cueCategory":")" + category +
         R"(","cueNotes":null,"cueDestination":)" + destination + R"(,"cuePosition":{"x":)" + std::to_string(x) +
         R"(,"y":)" + std::to_string(y) + R"(,"page":)" + std::to_string(page) +
         R"(},"cueDescription":"","cueExtensions":)" + extensions +
         R"(,"ignoredWarningTypes":[],"cueDestinationShape":"none","cueDestinationStrikethrough":false})";
}

// Each category starts with "flag" as its one default extension. The extension test counts on
// that: adding "timer" gives ["flag","timer"], and removing "flag" then leaves ["timer"].
inline std::string category_json(const char* id, const char* name, const char* shorthand) {
  return std::string(R"({"id":")") + id + R"(","fullName":")" + name + R"(","shortHand":")" + shorthand +
         R"(","color":"#ff0000","settings":{"arrowsHidden":false,"hidePageLabel":false,"notesHidden":false,)"
         R"("pageLabelNumber":true,"pageLabelCategory":true},"defaultCueExtensions":["flag"]})";
}

// Tests reach records by position, so order and counts matter: kCue1 is cue 0, kCatLx is category
// 0, kTimer2 is timer 1 and kDest is destination 0. A created category or timer therefore lands at
// index 2, a created destination at index 1.
inline std::string show_fixture() {
  // The first cue's extensions refer to kTimer2 and kDest, which the settings below define, so
  // both references resolve.
  const std::string timer_ext = std::string(R"([{"flag":{"flagged":true,"note":null}},{"timer":{"timerId":")") + kTimer2 +
                                R"(","command":"start"}},{"osc":{"sendString":"/go","networkDestinationId":")" + kDest + R"("}}])";
  return std::string(R"({"cues":[)") + cue_json(kCue1, "1", kCatLx, 1, 10, 700, "null", timer_ext) + "," +
         cue_json(kCue2, "2", kCatSd, 2, 10, 500, "null", "[]") + "," +
         cue_json(kCue3, "3", kCatSd, 3, 10, 500, std::string(R"({"cueId":")") + kCue1 + R"("})", "[]") +
         R"(],"cueCategories":[)" + category_json(kCatLx, "Lighting", "LX") + "," +
         category_json(kCatSd, "Sound", "SD") +
         R"(],"settings":{"timers":[{"id":"00000000-0000-4000-8000-000000000001","name":"Main","color":"#000000",)"
         R"("direction":"countUp","startingAt":0,"allowNegative":false},{"id":")" + kTimer2 +
         R"(","name":"Second","color":"#111111","direction":"countDown","startingAt":60000,"allowNegative":true}],)"
         R"("networkDestinations":[{"id":")" + kDest +
         R"(","name":"Desk","ipAddress":"10.0.0.2","port":8000}],"disabledWarningTypes":[]},)"
         R"("userSettingsByUsername":{"ann":{"viewSettings":{"cueCategoryVisibility":{")" + kCatLx +
         R"(":"visible",")" + kCatSd + R"(":"hidden"}},"performanceLayout":{"widgets":[{"id":")" + kWidget +
         R"(","widgetType":{"stopwatch":{"timerId":")" + kTimer2 +
         R"("}},"position":{"x":1,"y":2,"horizontalAnchor":"left","verticalAnchor":"top"},"size":{"width":3,"height":4}}]},)"
         R"("widgetsWindowLayout":{"widgets":[]}}},"root":{"defaultUsername":"ann"}})";
}

}  // namespace wrenfold::transforms::testing
