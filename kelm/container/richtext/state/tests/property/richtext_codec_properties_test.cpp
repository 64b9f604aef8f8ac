// Random local editing of rich text: the snapshot body reads back to an equal state that writes
// the same bytes again, from the source form and after loading it.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kelm/container/richtext/state/richtext_encoding.hpp"
#include "kelm/container/richtext/state/tests/richtext_test_support.hpp"
#include "kelm/container/richtext/text_style_config.hpp"
#include "base/testing/uniform_draws.hpp"

using base::testing::uniform_in_range;

namespace kelm::richtext_codec_properties_test {
namespace {

// Holds raw draws rather than real positions, so an edit stays usable whatever the text has
// become; Editor::apply reduces them to valid ranges.
struct Edit {
  int kind;        // 0 type, 1 delete, 2 mark
  int peer;        // 1..3
  unsigned a, b;   // positions as fractions of the current length
  int text;        // which text to type, which key to mark
  bool null_value;
};

// Mixes widths so that bytes, UTF-16 units and scalar values disagree: "𝄞x" is 5 bytes and 3
// UTF-16 units but 2 scalar values, and entity positions count the last.
const char* const kTexts[] = {"a", "bc", "é", "𝄞x", "hello"};
const char* const kKeys[] = {"bold", "link", "comment:1", "underline"};

// Plays several peers editing one state in turn, giving each op the ids it uses up.
class Editor {
 public:
  void apply(const Edit& e) {
    PeerID peer = static_cast<PeerID>(e.peer);
    std::uint64_t unicode = state_.len_unicode();
    if (e.kind == 0) {
      // The end of the text is a valid place to type, hence the modulus of unicode + 1.
      std::uint64_t at = unicode == 0 ? 0 : e.a % (unicode + 1);
      std::uint64_t entity = state_.is_loaded() || at != unicode ? state_.rope().entity_index_for_text_insert(at, IndexKind::Unicode)
                                                                 : state_.len_entity();
      auto op = test::insert_text(kTexts[e.text % 5], static_cast<std::uint32_t>(entity));
      state_.apply_local_op(next_id(peer, op.unicode_len), op);
      return;
    }
    // Deleting and marking need at least one text unit; this also keeps the moduli below from
    // being zero.
    if (unicode == 0) return;
    if (e.kind == 1) {
      // With 10 units and from = 8 only 2 are left, so n is 1 or 2; it is never more than 4.
      std::uint64_t from = e.a % unicode, n = 1 + e.b % std::min<std::uint64_t>(4, unicode - from);
      auto spans = state_.rope().id_spans_in_range(from, n, IndexKind::Unicode);
      // The last span goes first, so the entity positions of the spans before it still hold.
      for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        ListDelete del;
        del.span.pos = static_cast<std::int32_t>(it->entity_start);
        del.span.signed_len = static_cast<std::int32_t>(it->entity_end - it->entity_start);
        state_.apply_local_op(next_id(peer, 1), del);
      }
      return;
    }
    std::uint64_t len = state_.len_entity();
    // These are entity positions, so a mark may begin at an anchor or enclose nothing but anchors.
    // With len 6 and start 4, end is 5 or 6.
    std::uint64_t start = e.a % len, end = start + 1 + e.b % (len - start);
    const char* key = kKeys[e.text % 4];
    auto info = style_info_for_key(config_, key, e.null_value);
    KelmValue value = e.null_value ? KelmValue() : KelmValue::string(std::to_string(e.b % 7));
    // A mark takes two ids, one for each anchor.
    state_.apply_local_op(next_id(peer, 2),
                          test::mark(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), key, value,
                                     *info));
  }
  const RichtextState& state() const { return state_; }

 private:
  // Counters run per peer but the lamport is shared, so no two ops tie on it. After peer 1 types
  // "hello" first, peer 2 starts at counter 0 and lamport 5.
  IdFull next_id(PeerID peer, std::uint32_t len) {
    IdFull id{peer, lamport_, counters_[peer]};
    counters_[peer] += static_cast<Counter>(len);
    lamport_ += len;
    return id;
  }
  RichtextState state_;
  TextStyleConfig config_ = text_style_config_defaults();
  std::map<PeerID, Counter> counters_;
  Lamport lamport_ = 0;
};

rc::Gen<Edit> edits() {
  return rc::gen::build<Edit>(rc::gen::set(&Edit::kind, uniform_in_range(0, 3)),
                              rc::gen::set(&Edit::peer, uniform_in_range(1, 4)),
                              rc::gen::set(&Edit::a, rc::gen::arbitrary<unsigned>()),
                              rc::gen::set(&Edit::b, rc::gen::arbitrary<unsigned>()),
                              rc::gen::set(&Edit::text, uniform_in_range(0, 20)),
                              rc::gen::set(&Edit::null_value, rc::gen::arbitrary<bool>()));
}

RC_GTEST_PROP(RichtextCodecProperties, BodiesReadBackAndWriteTheSameBytes, ()) {
  auto size = *rc::gen::inRange<std::size_t>(10, 120);
  auto list = *rc::gen::container<std::vector<Edit>>(size, edits());
  Editor editor;
  for (const Edit& e : list) editor.apply(e);
  bool marked = false;
  editor.state().for_each_element([&](const RichtextElement& e) { marked = marked || !e.is_text(); });
  RC_CLASSIFY(marked, "marked");
  RC_CLASSIFY(editor.state().len_unicode() > 20, "long");
  RC_CLASSIFY(list.size() > 40, "many edits");
  Bytes body;
  // The edited state is loaded and the decoded one is in the source form, so equal bytes below
  // also show that both forms encode alike.
  encode_richtext_body(editor.state(), body);
  auto back = decode_richtext_body(body);
  RC_ASSERT(back.ok());
  RC_ASSERT(test::describe(*back) == test::describe(editor.state()));
  RC_ASSERT(back->to_string() == editor.state().to_string());
  Bytes again;
  encode_richtext_body(*back, again);
  RC_ASSERT(again == body);
  // Loading rebuilds the rope from the chunks and must not change what is written.
  back->load();
  Bytes loaded;
  encode_richtext_body(*back, loaded);
  RC_ASSERT(loaded == body);
  auto redacted = redact_dead_style_values(body, std::nullopt);
  RC_ASSERT(redacted.ok());
  // An empty result means that no mark was redacted, so there is no new body to read back.
  if (*redacted) RC_ASSERT(decode_richtext_body((*redacted)->body).ok());
}

}  // namespace
}  // namespace kelm::richtext_codec_properties_test
