// Random differences applied to random texts: the plain apply and the apply that makes events
// agree, the event turns the old text into the new one, and the journal undoes the difference.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelm/container/richtext/state/richtext_state.hpp"
#include "kelm/container/richtext/state/tests/richtext_test_support.hpp"
#include "base/testing/uniform_draws.hpp"

using base::testing::uniform_in_range;

namespace kelm::richtext_diff_properties_test {
namespace {

struct Step {
  unsigned retain, del;
  int text;  // -1: no insert
};

const char* const kTexts[] = {"a", "xy", "é", "𝄞", "long text"};

// Applies a text event to the plain text it was made against.
std::string apply_event(const std::string& old, const TextDelta& event) {
  std::string out;
  std::size_t at = 0;  // byte offset into old
  auto advance = [&](std::uint64_t chars) {
    std::size_t from = at;
    for (; chars > 0 && at < old.size(); --chars) {
      ++at;
      while (at < old.size() && (static_cast<unsigned char>(old[at]) & 0xC0) == 0x80) ++at;
    }
    return old.substr(from, at - from);
  };
  for (const auto& item : event.items()) {
    if (item.is_retain()) {
      out += advance(item.len);
    } else {
      out += std::string(item.value.bytes());
      advance(item.del);
    }
  }
  return out + old.substr(at);
}

// The id of every unit in order, whatever the chunk cuts.
std::vector<std::pair<PeerID, Counter>> unit_ids(const RichtextState& state) {
  std::vector<std::pair<PeerID, Counter>> out;
  state.for_each_element([&](const RichtextElement& e) {
    for (std::uint32_t i = 0; i < e.entity_len(); ++i) {
      out.emplace_back(e.text().id.peer, e.text().id.counter + static_cast<Counter>(i));
    }
  });
  return out;
}

RC_GTEST_PROP(RichtextDiffProperties, ApplyPathsAgreeAndJournalsUndo, ()) {
  auto base = *rc::gen::container<std::vector<int>>(*rc::gen::inRange<std::size_t>(0, 12), uniform_in_range(0, 5));
  auto steps = *rc::gen::container<std::vector<Step>>(
      *rc::gen::inRange<std::size_t>(1, 40),
      rc::gen::build<Step>(rc::gen::set(&Step::retain, uniform_in_range(0u, 4u)),
                           rc::gen::set(&Step::del, uniform_in_range(0u, 3u)),
                           rc::gen::set(&Step::text, uniform_in_range(-1, 5))));
  RichtextState plain = RichtextState::from_source({});
  Counter counter = 0;
  for (int t : base) {
    TextChunk c = test::chunk(kTexts[t], IdFull{1, static_cast<Lamport>(counter), counter});
    counter += static_cast<Counter>(c.unicode_len);
    plain.push(RichtextElement{c});
  }
  // A difference that fits the state: retains and deletes within what is left.
  std::uint64_t left = plain.len_entity();
  ChunkDelta diff;
  Counter peer2 = 0;
  for (const Step& s : steps) {
    std::uint64_t r = std::min<std::uint64_t>(s.retain, left);
    diff.append_retain(r);
    left -= r;
    std::uint64_t d = std::min<std::uint64_t>(s.del, left);
    left -= d;
    ChunkValue value;
    if (s.text >= 0) {
      value = ChunkValue::text(test::chunk(kTexts[s.text], IdFull{2, static_cast<Lamport>(peer2), peer2}));
      peer2 += static_cast<Counter>(value.length());
    }
    if (d > 0 || value.length() > 0) diff.append_item(ChunkDeltaItem::replace(value, NoAttr{}, d));
  }
  RC_ASSERT(plain.check_text_diff(diff).ok());
  std::string before = plain.to_string();
  auto before_units = unit_ids(plain);
  RichtextState eventful = RichtextState::from_source({});
  plain.for_each_element([&](const RichtextElement& e) { eventful.push(e); });
  eventful.load();
  TextJournal journal = plain.record_text_journal(diff);
  plain.apply_diff(diff);
  TextDelta event = eventful.apply_diff_and_convert(diff);
  RC_ASSERT(plain.to_string() == eventful.to_string());
  RC_ASSERT(apply_event(before, event) == plain.to_string());
  plain.revert_text_journal(journal);
  RC_ASSERT(plain.to_string() == before);
  RC_ASSERT(unit_ids(plain) == before_units);
}

}  // namespace
}  // namespace kelm::richtext_diff_properties_test
