/*
 * Checks how references in OSC messages find cues, categories, timers and network destinations in
 * a show, and what payload or error each control address yields. The shows come from show_of,
 * which parses a generated test show. Tests that need a damaged show change their own copy step by
 * step, so the order of lines inside them matters. Found items are recognised by a number, short
 * hand or id, and failures by their exact text.
 */
#include <gtest/gtest.h>

#include "app/osc/api/osc_reads.hpp"
#include "app/osc/api/osc_resolve.hpp"
#include "app/osc/api/osc_ui_behavior.hpp"
#include "app/osc/testing/fake_osc_document.hpp"
#include "common/json/json_writer.hpp"

namespace wrenfold::osc::osc_resolve_test {
namespace {

using testing::make_test_show;
using testing::test_cue_id;

// Wraps a value whose C++ type decides the OSC type; A(2.0) is a Double and A(2.0f) a Float, which
// some cases below rely on.
OscArg A(OscArg::Value v) { return OscArg{std::move(v)}; }

// The generated show is written as JSON text and parsed again, so the tests work on a show that
// has passed through the real parser, not on one filled in by hand.
ShowFile show_of(std::size_t cues) {
  auto show = parse_show_state_json(json::to_compact_text(make_test_show(cues)));
  EXPECT_TRUE(show.ok());
  return *show;
}

TEST(OscResolve, CueReferences) {
  ShowFile show = show_of(3);  // LX-1, SD-2, LX-3
  struct Case {
    ItemReference ref;
    // The cue number when the lookup succeeds, otherwise the full error text; one column serves
    // both outcomes.
    std::string_view found_or_error;
  };
  // Names ignore case, spaces and the hyphen, so "lx 1", " LX1 " and "LX-1" all find cue 1. An
  // index is stricter: a plus sign is accepted, but a leading space or "1.0" is not. Zero and
  // negatives are no valid index, while 4 is valid and merely beyond the three cues. An id may
  // have braces or a leading space; the error repeats the text as given, hence the two spaces
  // after "Cue".
  const Case cases[] = {
      {{"lx 1", OscSelectorKind::Name}, "1"},
      {{"LX-1", OscSelectorKind::Name}, "1"},
      {{" LX1 ", OscSelectorKind::Name}, "1"},
      {{"sd - 2", OscSelectorKind::Name}, "2"},
      {{"+2", OscSelectorKind::Index}, "2"},
      {{"0", OscSelectorKind::Index}, "Cue index must be a positive integer (1-based)"},
      {{"-3", OscSelectorKind::Index}, "Cue index must be a positive integer (1-based)"},
      {{"1.0", OscSelectorKind::Index}, "Cue index must be a positive integer (1-based)"},
      {{" 2", OscSelectorKind::Index}, "Cue index must be a positive integer (1-based)"},
      {{"4", OscSelectorKind::Index}, "Cue index 4 is out of range"},
      {{"", OscSelectorKind::Name}, "Cue reference must be a UUID, a cue name (e.g. \"LX-1.1\"), or a 1-based index"},
      {{"LX-9", OscSelectorKind::Name}, "Cue \"LX-9\" was not found"},
      {{"nope", OscSelectorKind::Id}, "Cue id must be a valid UUID"},
      {{" 00000000-0000-4000-8000-0000000000ff", OscSelectorKind::Id},
       "Cue  00000000-0000-4000-8000-0000000000ff was not found"},
      {{"{00000000-0000-4000-8000-000000000003}", OscSelectorKind::Id}, "3"},
  };
  for (const auto& c : cases) {
    auto cue = resolve_cue_reference(show, c.ref);
    EXPECT_EQ(cue ? (*cue)->cueNumber : cue.error(), c.found_or_error) << c.ref.text;
  }
  // A cue whose category is gone answers to its number alone.
  show.cueCategories.pop_back();
  // Cue 2 belonged to the SD category just removed, so there is no short hand left to put before
  // its number.
  EXPECT_EQ((*resolve_cue_reference(show, {"2", OscSelectorKind::Name}))->cueNumber, "2");
}

TEST(OscResolve, ListLookupsByEveryKindOfReference) {
  ShowFile show = show_of(1);
  // The full name matches without regard to case; the short hand only serves to tell which
  // category came back.
  EXPECT_EQ((*find_cue_category_by_reference(show.cueCategories, {"sound", OscSelectorKind::Name}))->shortHand, "SD");
  EXPECT_EQ((*find_cue_category_by_reference(show.cueCategories, {"lx", OscSelectorKind::Shorthand}))->fullName, "Lighting");
  // Indexes start at 1 for lists too, so 0 is refused as a number before the length of the list
  // matters.
  EXPECT_EQ(find_timer_by_reference(show.settings.timers, {"0", OscSelectorKind::Index}).error(),
            "Timer index must be a positive integer (1-based)");
  EXPECT_EQ(find_timer_by_reference(show.settings.timers, {"3", OscSelectorKind::Index}).error(),
            "Timer index 3 is out of range");
  EXPECT_EQ(find_timer_by_reference(show.settings.timers, {"", OscSelectorKind::Name}).error(),
            "Timer reference must be a UUID or full name");
  // Each kind of item lists its own accepted forms: a category mentions the short hand, a timer
  // does not.
  EXPECT_EQ(find_cue_category_by_reference(show.cueCategories, {"", OscSelectorKind::Name}).error(),
            "Cue category reference must be a UUID, full name, or shorthand");
  EXPECT_EQ(find_network_destination_by_reference(show.settings.networkDestinations, {"Nope", OscSelectorKind::Name})
                .error(),
            "Network destination \"Nope\" was not found");
  EXPECT_EQ(find_timer_by_reference(show.settings.timers, {"x", OscSelectorKind::Id}).error(),
            "Timer id must be a valid UUID");
  // Cues stands for the whole list, not for a single item, so there is nothing a reference could
  // select.
  EXPECT_EQ(resolve_osc_item(show, OscResourceKind::Cues, {"x", OscSelectorKind::Name}).error(),
            "Unknown OSC resource: Cues");
  // A full name beats an earlier category's short hand.
  show.cueCategories[0].shortHand = "Sound";
  // The first category now has the short hand "Sound" and the second the full name "Sound". The
  // second wins even though a short hand was asked for, so full names are compared across the
  // whole list before short hands.
  EXPECT_EQ((*find_cue_category_by_reference(show.cueCategories, {"Sound", OscSelectorKind::Shorthand}))->shortHand, "SD");
}

TEST(OscResolve, CueReferencesFromArguments) {
  ShowFile show = show_of(3);
  // One string argument may hold several references separated by commas, and the spaces around
  // them do not count.
  auto ids = resolve_cue_reference_args({A(std::string("lx-1, lx-3"))}, OscSelectorKind::Name, show);
  EXPECT_EQ(*ids, (std::vector<std::string>{test_cue_id(1), test_cue_id(3)}));
  // Arguments that contain no reference are an error, but no arguments at all give an empty list,
  // as the next check shows.
  EXPECT_EQ(resolve_cue_reference_args({A(std::string(" , "))}, OscSelectorKind::Name, show).error(),
            "No cue references were supplied in the arguments");
  EXPECT_TRUE(resolve_cue_reference_args({}, OscSelectorKind::Name, show)->empty());
  EXPECT_EQ(resolve_cue_reference_args({A(std::int32_t{3})}, OscSelectorKind::Id, show).error(),
            "Argument 1 must be a cue UUID string");
  // The number in the text is the 1-based position of the argument: the first one is a good UUID,
  // so the second is blamed.
  EXPECT_EQ(resolve_cue_reference_args({A(test_cue_id(1)), A(std::string("x"))}, OscSelectorKind::Id, show).error(),
            "Argument 2 must be a cue UUID");
  EXPECT_EQ(resolve_cue_reference_args({A(1.5f)}, OscSelectorKind::Index, show).error(),
            "Argument 1 must be a 1-based integer cue index");
  // One sign is allowed, two are not. Skipping a plus and passing the rest to a number parser
  // would let "+-2" or "++2" slip through.
  for (const char* two_signs : {"+-2", "-+2", "++2"}) {
    EXPECT_EQ(resolve_cue_reference_args({A(std::string(two_signs))}, OscSelectorKind::Index, show).error(),
              "Argument 1 must be a 1-based integer cue index")
        << two_signs;
  }
  // Spaces are trimmed from an argument before it is read as an index, whereas a ready-made
  // reference of " 2" is refused above.
  EXPECT_EQ(*resolve_cue_reference_args({A(std::string(" +2 "))}, OscSelectorKind::Index, show),
            (std::vector<std::string>{test_cue_id(2)}));
  // A Double counts as an index when it is whole. A cue named twice is returned twice, so the
  // result is a list in argument order, not a set.
  EXPECT_EQ(*resolve_cue_reference_args({A(2.0), A(std::int32_t{2})}, OscSelectorKind::Index, show),
            (std::vector<std::string>{test_cue_id(2), test_cue_id(2)}));
}

TEST(OscResolve, SubscriptionDestinationsAndUsers) {
  ShowFile show = show_of(0);
  // A reference into the show, so each change below is seen by the next lookup.
  auto& d = show.settings.networkDestinations[0];
  EXPECT_EQ(resolve_subscription_destination(show, A(std::string("Desk")))->port(), 9);
  d.port.reset();
  EXPECT_EQ(resolve_subscription_destination(show, A(std::string("Desk"))).error(), "Network destination has no port");
  // The port is still missing from the step before, yet the error is now about the address: the
  // address is checked first. Swapping these steps would hide the port error.
  d.ipAddress.reset();
  EXPECT_EQ(resolve_subscription_destination(show, A(std::string("Desk"))).error(), "Network destination has no IP address");
  // Has the shape of an IPv4 address, but 300 is too large for one part.
  d.ipAddress = "10.0.0.300";
  EXPECT_EQ(resolve_subscription_destination(show, A(std::string("Desk"))).error(),
            "Network destination has an invalid IP address: invalid IP address syntax");

  // With neither name given, the default user of the show answers. Otherwise the first name that
  // is present wins, so "carol" beats "bob", and "__default__" is the last resort once the show
  // has no default.
  EXPECT_EQ(active_osc_username({}, show), "ann");
  EXPECT_EQ(active_osc_username({std::nullopt, "bob"}, show), "bob");
  EXPECT_EQ(active_osc_username({"carol", "bob"}, show), "carol");
  show.defaultUsername.reset();
  EXPECT_EQ(active_osc_username({}, show), "__default__");
}

TEST(OscUiBehavior, PayloadsAndTexts) {
  const ShowFile show = show_of(0);
  // Returns a fresh copy of the same show on each call, and captures it by reference, so the show
  // has to outlive the reader.
  const ShowReader reader = [&] { return OscResult<ShowFile>(show); };
  struct Case {
    std::string_view address;
    std::vector<OscArg> args;
    // Compact JSON for a payload, or the error text. Because it is compared as text, the order of
    // keys and the form of numbers count as well.
    std::string_view payload_or_error;
  };
  // A doubled root is stripped like a single one. Zoom and scroll values come out as doubles, so
  // Int 10 prints as 10.0, while pages and steps stay integers. Page counts show both directions
  // and the limit: "page/up" with -9000000000 turns into nextPage with 10000 steps. For go-to-cue
  // the number is always text, and 3e10f is written out in full as "30000000000" without an
  // exponent. The two scroll commands differ in what stands for a missing x, 0.0 or null.
  const Case cases[] = {
      {"/wrenfold/go", {A(std::int32_t{1})}, R"({"behavior":"go"})"},
      {"/wrenfold//wrenfold/back", {}, R"({"behavior":"back"})"},
      {"/wrenfold/reset-show", {}, R"({"behavior":"resetShow"})"},
      {"/wrenfold/zoom", {A(std::int32_t{10})}, R"({"behavior":"zoomTo","zoomLevel":10.0})"},
      {"/wrenfold/zoom", {A(0.1)}, R"({"behavior":"zoomTo","zoomLevel":0.1})"},
      {"/wrenfold/zoom", {A(10.0001)}, "Zoom level must be between 0.1 (10%) and 10 (1000%)"},
      {"/wrenfold/zoom", {A(std::string("1.5"))}, "Zoom level must be between 0.1 (10%) and 10 (1000%)"},
      {"/wrenfold/zoom", {}, "Expected 1 argument(s)"},
      {"/wrenfold/page", {A(std::int32_t{4})}, R"({"behavior":"gotoPage","page":4})"},
      {"/wrenfold/page", {A(4.0f)}, "Page number must be a positive integer"},
      {"/wrenfold/page", {A(std::int32_t{-2})}, "Page number must be a positive integer"},
      {"/wrenfold/page/down", {}, R"({"behavior":"nextPage","steps":1})"},
      {"/wrenfold/page/down", {A(std::int32_t{-1})}, R"({"behavior":"previousPage","steps":1})"},
      {"/wrenfold/page/up", {A(std::int32_t{3})}, R"({"behavior":"previousPage","steps":3})"},
      {"/wrenfold/page/up", {A(std::int32_t{-2})}, R"({"behavior":"nextPage","steps":2})"},
      {"/wrenfold/page/up", {A(std::int64_t{-9000000000})}, R"({"behavior":"nextPage","steps":10000})"},
      {"/wrenfold/page/up", {A(std::int32_t{0})}, "Page count must be a non-zero integer"},
      {"/wrenfold/page/up", {A(2.0f)}, "Page count must be an integer"},
      {"/wrenfold/page/up", {A(std::int32_t{1}), A(std::int32_t{1})}, "Expected between 0 and 1 argument(s)"},
      {"/wrenfold/go-to-cue", {A(std::string("LX1"))}, R"({"behavior":"goToCue","cueNumber":"LX1"})"},
      {"/wrenfold/go-to-cue", {A(std::int32_t{12})}, R"({"behavior":"goToCue","cueNumber":"12"})"},
      {"/wrenfold/go-to-cue", {A(1.5f)}, R"({"behavior":"goToCue","cueNumber":"1.5"})"},
      {"/wrenfold/go-to-cue", {A(3e10f)}, R"({"behavior":"goToCue","cueNumber":"30000000000"})"},
      {"/wrenfold/go-to-cue", {A(true)}, "Cue number is required"},
      {"/wrenfold/scroll/delta", {A(std::int32_t{100})}, R"({"behavior":"scrollBy","dx":0.0,"dy":100.0})"},
      {"/wrenfold/scroll/delta", {A(std::int32_t{50}), A(std::int32_t{-20})}, R"({"behavior":"scrollBy","dx":50.0,"dy":-20.0})"},
      {"/wrenfold/scroll/delta", {A(std::string("x"))}, "Scroll amounts must be numbers in web view coordinates"},
      {"/wrenfold/scroll/delta", {}, "scroll/delta requires 1 or 2 web view coordinate amounts: <dy> or <dx> <dy>"},
      {"/wrenfold/scroll/position", {A(std::int32_t{400})}, R"({"behavior":"scrollTo","x":null,"y":400.0})"},
      {"/wrenfold/add-cue/view/index", {A(std::int32_t{2})},
       R"({"behavior":"addCueInView","cueCategory":"00000000-0000-4000-8000-0000000000c2"})"},
      {"/wrenfold/add-cue/mouse", {A(std::string("LX"))},
       R"({"behavior":"addCueAtPointer","cueCategory":"00000000-0000-4000-8000-0000000000c1"})"},
      {"/wrenfold/add-cue/mouse", {A(std::string("LX")), A(std::string("LX"))}, "Expected 1 argument(s)"},
  };
  for (const auto& c : cases) {
    auto outcome = handle_osc_ui_behavior({std::string(c.address), c.args}, reader);
    // Stops the test here, since an address that is not recognised leaves no result to look into
    // below.
    ASSERT_TRUE(outcome.has_value()) << c.address;
    // The outcome has two layers: the first star opens the optional, and testing that result tells
    // payload from error; the second star reaches the payload.
    EXPECT_EQ(*outcome ? json::to_compact_text(**outcome) : outcome->error(), c.payload_or_error) << c.address;
  }
  // These give nothing rather than an error: the index suffix belongs to the add-cue addresses
  // alone, and names are case-sensitive, so "Go" is not "go".
  for (std::string_view none : {"/wrenfold/go/index", "/wrenfold/zoom/in/index", "/wrenfold/go-to-cue/index", "/wrenfold/Go"})
    EXPECT_FALSE(handle_osc_ui_behavior({std::string(none), {}}, reader).has_value()) << none;
}

}  // namespace
}  // namespace wrenfold::osc::osc_resolve_test
