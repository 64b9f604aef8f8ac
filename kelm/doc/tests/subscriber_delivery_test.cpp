// What the document's subscribers see when one of them throws or makes the document emit again.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm {
namespace {

using testing::add_cue;

// The WebAssembly build does not catch exceptions.
#ifndef __EMSCRIPTEN__
TEST(DocumentSubscribers, AThrowingSubscriberStopsNeitherTheCommitNorTheOthers) {
  KelmDoc doc(1);
  std::vector<std::string> calls;
  doc.subscribe([&](const DocEvent&) {
    calls.push_back("throws");
    throw std::runtime_error("subscriber failed");
  });
  doc.subscribe([&](const DocEvent&) { calls.push_back("event"); });
  doc.subscribe_local_update([&](const Bytes&) { calls.push_back("update"); });
  doc.core()->subscribe_pre_commit([&](const PreCommitNotice&) {
    calls.push_back("pre-commit");
    throw std::logic_error("pre-commit failed");
  });
  try {
    (void)add_cue(doc, "LX 1");
    ADD_FAILURE() << "the exception was not rethrown";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "pre-commit failed");  // the first one caught
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"pre-commit", "throws", "event", "update"}));
  EXPECT_EQ(doc.get_deep_value()->as_map().at("cues").as_list().size(), 1u);
  // The document goes on: the next edit commits and is delivered again.
  calls.clear();
  EXPECT_THROW((void)add_cue(doc, "LX 2"), std::logic_error);
  EXPECT_EQ(calls.size(), 4u);
  EXPECT_EQ(doc.get_deep_value()->as_map().at("cues").as_list().size(), 2u);
}
#endif

TEST(DocumentSubscribers, AnEventRaisedFromASubscriberIsDeliveredAfterTheCurrentOne) {
  KelmDoc source(1), doc(2);
  ASSERT_TRUE(add_cue(source, "LX 1").ok());
  const Bytes first = *source.export_updates({});
  const VersionVector after_first = source.oplog_vv();
  ASSERT_TRUE(add_cue(source, "LX 2").ok());
  const Bytes second = *source.export_updates(after_first);
  std::vector<std::string> seen;
  doc.subscribe([&](const DocEvent& e) {
    seen.push_back("begin " + std::to_string(e.to.ids().front().counter));
    if (seen.size() == 1) EXPECT_TRUE(doc.import(second).ok());
    seen.push_back("end");
  });
  ASSERT_TRUE(doc.import(first).ok());
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1], "end");  // the nested import's event waited for the first to finish
  EXPECT_EQ(seen[2].substr(0, 6), "begin ");
  EXPECT_NE(seen[2], seen[0]);
  EXPECT_EQ(doc.get_deep_value()->as_map().at("cues").as_list().size(), 2u);
}

}  // namespace
}  // namespace kelm
