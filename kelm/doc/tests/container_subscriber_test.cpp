// Subscribers of one container: they hear their container's subtree, and an event raised inside
// one of them waits only when it concerns a key being delivered.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm::container_subscriber_test {
namespace {

using testing::add_cue;
using testing::write_notes;

const ContainerID kCues = ContainerID::root("cues", ContainerType::list());
const ContainerID kNotes = ContainerID::root("notes", ContainerType::text());

// A cue map in the cues list, returned attached.
Handler new_cue(KelmDoc& doc) {
  std::optional<Handler> cue;
  EXPECT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   ListHandler cues = doc.get_list("cues");
                   WF_TRY(cue, cues.insert_container(&t, cues.len(), Handler(MapHandler())));
                   return {};
                 }).ok());
  return *cue;
}

// Updates one after another: each blob holds what the source committed in one step.
std::vector<Bytes> updates_of(KelmDoc& source, const std::vector<std::function<void()>>& steps) {
  std::vector<Bytes> out;
  for (const auto& step : steps) {
    const VersionVector before = source.oplog_vv();
    step();
    out.push_back(*source.export_updates(before));
  }
  return out;
}

TEST(ContainerSubscribers, AContainerHearsItsSubtreeNamedByItself) {
  KelmDoc doc(1);
  const Handler cue_handler = new_cue(doc);
  MapHandler cue = *cue_handler.get_if<MapHandler>();
  struct Heard {
    std::optional<ContainerID> target;
    std::vector<ContainerID> ids;
  };
  std::vector<Heard> cues, notes;
  auto record = [](std::vector<Heard>& into) {
    return [&into](const SubscriberEvent& e) {
      Heard h{e.target, {}};
      for (const ContainerDiffEvent* d : e.container_events) h.ids.push_back(d->id);
      into.push_back(std::move(h));
    };
  };
  doc.subscribe_container(kCues, record(cues));
  doc.subscribe_container(kNotes, record(notes));
  std::vector<std::size_t> whole;
  doc.subscribe([&](const DocEvent& e) { whole.push_back(e.diffs.size()); });

  ASSERT_TRUE(doc.edit([&](Transaction& t) {
                   return cue.insert(&t, "label", KelmValue::string("LX 1"));
                 }).ok());
  ASSERT_TRUE(write_notes(doc, "Act one").ok());
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   WF_TRY_VOID(cue.insert(&t, "label", KelmValue::string("LX 1A")));
                   return doc.get_text("notes").insert(&t, 0, "Now: ");
                 }).ok());

  // The cue map's changes reach the list's subscriber, named by the list; the notes do not.
  const ContainerID cue_id = handler_container_id(cue_handler);
  ASSERT_EQ(cues.size(), 2u);
  for (const Heard& h : cues) {
    EXPECT_EQ(h.target, kCues);
    EXPECT_EQ(h.ids, std::vector<ContainerID>{cue_id});
  }
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].ids, std::vector<ContainerID>{kNotes}) << "only its own part of a mixed commit";
  // The whole document's subscriber hears every change.
  EXPECT_EQ(whole, (std::vector<std::size_t>{1, 1, 2}));
}

TEST(ContainerSubscribers, AnEventRaisedInsideWaitsOnlyForTheKeysBeingDelivered) {
  KelmDoc source(1), doc(2);
  const std::vector<Bytes> blobs = updates_of(source, {[&] { (void)add_cue(source, "LX 1"); },
                                                      [&] { (void)write_notes(source, "inside "); },
                                                      [&] { (void)add_cue(source, "inside"); }});
  std::vector<std::string> order;
  doc.subscribe_container(kNotes, [&](const SubscriberEvent&) { order.push_back("notes"); });
  doc.subscribe_container(kCues, [&](const SubscriberEvent&) {
    order.push_back("cues");
    if (order.size() > 1) return;
    // Another key is delivered at once; the same key waits for the current event.
    EXPECT_TRUE(doc.import(blobs[1]).ok());
    EXPECT_TRUE(doc.import(blobs[2]).ok());
    order.push_back("cues done");
  });
  ASSERT_TRUE(doc.import(blobs[0]).ok());
  EXPECT_EQ(order, (std::vector<std::string>{"cues", "notes", "cues done", "cues"}));
}

// The WebAssembly build does not catch exceptions.
#ifndef __EMSCRIPTEN__
TEST(ContainerSubscribers, AThrowingContainerSubscriberStopsNoOtherDelivery) {
  KelmDoc doc(1);
  int root_calls = 0, cue_calls = 0;
  doc.subscribe_container(kCues, [&](const SubscriberEvent&) {
    ++cue_calls;
    throw std::runtime_error("cue subscriber failed");
  });
  doc.subscribe([&](const DocEvent&) { ++root_calls; });
  EXPECT_THROW((void)add_cue(doc, "LX 1"), std::runtime_error);
  EXPECT_EQ(cue_calls, 1);
  EXPECT_EQ(root_calls, 1);
  EXPECT_EQ(doc.get_deep_value()->as_map().at("cues").as_list().size(), 1u);
}
#endif

TEST(ContainerSubscribers, AReleasedContainerSubscriptionHearsNoMore) {
  KelmDoc doc(1);
  int calls = 0;
  auto id = doc.subscribe_container(kNotes, [&](const SubscriberEvent&) { ++calls; });
  ASSERT_TRUE(write_notes(doc, "one ").ok());
  doc.unsubscribe(id);
  ASSERT_TRUE(write_notes(doc, "two ").ok());
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kelm::container_subscriber_test
