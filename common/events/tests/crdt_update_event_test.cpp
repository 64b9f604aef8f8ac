/*
 * Pins the JSON text of CRDT update events and the messages their readers give for bad input.
 * Events are built in memory, written, compared with literal text and read back, so a change in
 * key order, variant spelling or byte format fails here. The reading tests feed hand-written text
 * to the origin, the document kind and the whole event, and compare either the rewritten value or
 * the exact error. The tests share no state and can run in any order.
 */
#include "common/events/crdt_update_event.hpp"

#include <gtest/gtest.h>

#include "common/json/json_test_support.hpp"

namespace wrenfold {
namespace {

// Wraps a document number and window type as a window label, so the cases below can build a
// frontend origin in one expression.
AllWindowLabels document_window(std::int32_t number, DocumentWindowType type) {
  return AllWindowLabels{DocumentWindowLabelStruct{number, type}};
}

TEST(CrdtUpdateEventTest, WrittenForms) {
  struct Case {
    CrdtUpdateEvent event;
    std::string text;
  };
  // The cases cover the three origin forms: Backend is a bare string, while Frontend and External
  // are objects with one key. Byte lists are written as arrays of numbers, so {0, 255, 7} becomes
  // [0,255,7], and empty lists stay as [] instead of being left out.
  const Case cases[] = {
      {CrdtUpdateEvent{CrdtUpdateOrigin{BackendOrigin{}}, CrdtDocKind::session, {}, {}},
       R"({"origin":"Backend","docKind":"session","update":[],"vv":[],"protocolVersion":1})"},
      {CrdtUpdateEvent{CrdtUpdateOrigin{FrontendOrigin{document_window(3, DocumentWindowType::Pdf)}}, CrdtDocKind::show,
                       {0, 255, 7}, {1}},
       R"({"origin":{"Frontend":{"Document":{"document_number":3,"window_type":"Pdf"}}},"docKind":"show",)"
       R"("update":[0,255,7],"vv":[1],"protocolVersion":1})"},
      {CrdtUpdateEvent{CrdtUpdateOrigin{FrontendOrigin{document_window(3, DocumentWindowType::Widgets)}},
                       CrdtDocKind::session, {108, 111}, {}},
       R"({"origin":{"Frontend":{"Document":{"document_number":3,"window_type":"Widgets"}}},"docKind":"session",)"
       R"("update":[108,111],"vv":[],"protocolVersion":1})"},
      {CrdtUpdateEvent{CrdtUpdateOrigin{FrontendOrigin{AllWindowLabels{GlobalWindowLabels::MobileMain}}},
                       CrdtDocKind::show, {}, {}},
       R"({"origin":{"Frontend":{"Global":"MobileMain"}},"docKind":"show","update":[],"vv":[],"protocolVersion":1})"},
      {CrdtUpdateEvent{CrdtUpdateOrigin{ExternalOrigin{"peer \"Ann\""}}, CrdtDocKind::show, {9}, {8, 7}},
       R"({"origin":{"External":"peer \"Ann\""},"docKind":"show","update":[9],"vv":[8,7],"protocolVersion":1})"},
  };
  for (const auto& c : cases) {
    const std::string text = json::write_json_text(c.event);
    EXPECT_EQ(text, c.text);
    // The generic value holds the same content, and the text reads back as the same event.
    EXPECT_EQ(json::to_compact_text(to_json_value(c.event)), c.text);
    // ASSERT stops the test before a failed read is dereferenced on the next line.
    auto back = json::read_json_text<CrdtUpdateEvent>(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, c.event);
  }
}

TEST(CrdtUpdateEventTest, EventNameAndLogNames) {
  // The number is appended without padding: 3 gives crdt_update_3 and 12 gives crdt_update_12.
  EXPECT_EQ(crdt_update_event_name(3), "crdt_update_3");
  EXPECT_EQ(crdt_update_event_name(12), "crdt_update_12");
  // Log names are capitalised, unlike the lowercase "show" and "session" of the JSON text; the two
  // spellings are not interchangeable, as the reader rejects "Show" below.
  EXPECT_EQ(crdt_doc_kind_log_name(CrdtDocKind::show), "Show");
  EXPECT_EQ(crdt_doc_kind_log_name(CrdtDocKind::session), "Session");
  EXPECT_EQ(CrdtUpdateEvent{}.protocolVersion, 1u);
}

TEST(CrdtUpdateEventTest, OriginReading) {
  // The reader takes more forms than the writer produces: {"Backend":null} comes back as
  // "Backend", and the array [2,"OscLog"] as an object with named members. Variant names are
  // case-sensitive.
  json::expect_record_cases<CrdtUpdateOrigin>({
      {R"("Backend")", R"(ok: "Backend")", ""},
      {R"({"Backend":null})", R"(ok: "Backend")", ""},
      {R"({"External":"x"})", R"(ok: {"External":"x"})", ""},
      {R"({"Frontend":{"Document":[2,"OscLog"]}})",
       R"(ok: {"Frontend":{"Document":{"document_number":2,"window_type":"OscLog"}}})", ""},
      {R"("backend")", "unknown variant `backend`, expected one of `Frontend`, `Backend`, `External`", ""},
      {R"({"Backend":1})", "invalid type: integer `1`, expected unit", ""},
      {R"("Frontend")", "invalid type: unit variant, expected newtype variant at line 1 column 10", ""},
      {R"({"External":null})", "invalid type: null, expected a string", ""},
      {R"({"Frontend":{"Global":"Main"}})",
       "unknown variant `Main`, expected one of `Welcome`, `Acknowledgements`, `Update`, `Documentation`, `MobileMain`",
       ""},
  });
  json::expect_record_cases<CrdtDocKind>({
      {R"("session")", R"(ok: "session")", ""},
      {R"("Show")", "unknown variant `Show`, expected `show` or `session`", ""},
  });
  // 256 is one more than a byte can hold, so it is refused, not wrapped to 0. The protocol version
  // has to be in the text, although a default-constructed event already has it set to 1.
  json::expect_record_cases<CrdtUpdateEvent>({
      {R"({"origin":"Backend","docKind":"show","update":[256],"vv":[],"protocolVersion":1})",
       "invalid value: integer `256`, expected u8", ""},
      {R"({"origin":"Backend","docKind":"show","update":[],"vv":[]})", "missing field `protocolVersion`", ""},
  });
}

}  // namespace
}  // namespace wrenfold
