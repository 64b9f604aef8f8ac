/*
 * Converts a rich-text state to and from bytes, and can blank style values that cover no text
 * directly in the bytes. A body holds the whole text, a peer table, and then the fields: a span
 * table, the style keys and the marks. Span rows follow element order: a positive length takes
 * that many characters from the text, 0 starts a style and takes the next mark, and -1 ends a
 * style. Decoding and redaction both walk the rows from the front with a running mark index, so
 * zero-length rows and marks must keep the same order.
 */
#include "kelm/container/richtext/state/richtext_encoding.hpp"

#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "kelm/columnar/columns.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/state_codec/compact_format.hpp"
#include "kelm/state_codec/peer_table.hpp"
#include "kelm/state_codec/state_columns.hpp"
#include "kelm/state_codec/state_value_codec.hpp"

namespace kelm {
namespace {

constexpr char kState[] = "Decode richtext state failed";
constexpr char kRedact[] = "Redact dead style values failed";
// Opens both the fields section and each mark, and readers reject any other number.
constexpr std::uint64_t kFieldCount = 3;
constexpr std::size_t kSpanColumns = 4;
// Held in 64 bits so that sums of a 32-bit counter and a length can be compared without
// overflowing.
constexpr std::int64_t kMaxStored = INT32_MAX;

// `key` is an index into the key list, which decode_richtext_state checks; reading the mark alone
// does not.
struct Mark {
  std::uint64_t key = 0;
  KelmValue value;
  std::uint8_t info = 0;
};

// The columns are views, so the bytes they were read from must outlive this struct and any
// SpanRows made from it.
struct Fields {
  std::vector<BytesView> columns;  // peer index, counter, lamport - counter, length
  std::vector<std::string> keys;
  std::vector<Mark> marks;
  std::size_t marks_at = 0;  // offset of the marks section within the field bytes
};

KelmError fields_error(const std::string& text) { return KelmError::decode_error("Decode richtext fields failed: " + text); }

void write_marks(Bytes& out, const std::vector<Mark>& marks) {
  write_uleb128(out, marks.size());
  for (const Mark& m : marks) {
    write_uleb128(out, kFieldCount);
    write_uleb128(out, m.key);
    encode_state_value(m.value, out);
    out.push_back(m.info);
  }
}

// Reads the sections in the order encode_richtext_body writes them. It checks the layout only;
// whether rows, keys and marks fit together is left to the callers.
base::Result<Fields, KelmError> decode_richtext_fields(BytesView bytes) {
  CompactReader in(bytes);
  auto low = [](CompactError e) { return base::Err(fields_error(std::string(compact_error_text(e)))); };
  auto count = in.read_u64();
  if (!count) return low(count.error());
  if (*count != kFieldCount) return base::Err(KelmError::decode_error("Decode richtext fields failed: invalid field count"));
  Fields fields;
  auto columns = read_column_table(in, kSpanColumns);
  if (!columns) return base::Err(KelmError::decode_error(columns.error()));
  fields.columns = std::move(*columns);
  auto keys = in.read_u64();
  if (!keys) return low(keys.error());
  // The list grows as strings are read instead of being sized from the stored count, so an
  // inflated count ends in a read error, not in a huge allocation.
  for (std::uint64_t i = 0; i < *keys; ++i) {
    auto key = in.read_string();
    if (!key) return low(key.error());
    fields.keys.push_back(std::move(*key));
  }
  // Taken before the mark count is read, so the section includes that count. With 40 field bytes
  // and 12 remaining, the marks start at 28.
  fields.marks_at = bytes.size() - in.remaining();
  auto marks = in.read_u64();
  if (!marks) return low(marks.error());
  for (std::uint64_t i = 0; i < *marks; ++i) {
    auto n = in.read_u64();
    if (!n) return low(n.error());
    if (*n != kFieldCount) return base::Err(KelmError::decode_error("Decode richtext mark failed: invalid field count"));
    Mark m;
    auto key = in.read_u64();
    if (!key) return low(key.error());
    m.key = *key;
    auto value = decode_state_value(in);
    if (!value) return base::Err(fields_error(value.error().to_string()));
    m.value = std::move(*value);
    auto info = in.read_u8();
    if (!info) return low(info.error());
    m.info = *info;
    fields.marks.push_back(std::move(m));
  }
  // Nothing may follow the marks, which lets redaction replace the tail of a body from `marks_at`
  // on.
  if (!in.empty()) return base::Err(KelmError::decode_error("Decode richtext fields failed: trailing bytes"));
  return fields;
}

struct SpanRow {
  std::uint64_t peer = 0;
  std::int32_t counter = 0, lamport_delta = 0, len = 0;
};

// Rows of the span table, read one at a time; the table ends with its shortest column.
class SpanRows {
 public:
  explicit SpanRows(const std::vector<BytesView>& c) : peer_(c[0]), counter_(c[1]), lamport_(c[2]), len_(c[3]) {}
  // The outer result reports a column that fails to decode; an empty inner value is the normal end
  // of the table.
  base::Result<std::optional<SpanRow>, std::string> next() {
    WF_TRY(auto p, peer_.next());
    WF_TRY(auto c, counter_.next());
    WF_TRY(auto l, lamport_.next());
    WF_TRY(auto n, len_.next());
    if (!p || !c || !l || !n) return std::optional<SpanRow>();
    return std::optional<SpanRow>(SpanRow{*p, *c, *l, *n});
  }

 private:
  DeltaColumn<std::uint64_t> peer_;
  DeltaColumn<std::int32_t> counter_, lamport_, len_;
};

// The rows of a span table, counted on its length column up to `most` (a sound table has at most
// one row a character and two a mark); a column that does not decode counts what it gave.
std::size_t count_span_rows(BytesView len_column, std::uint64_t most) {
  // Uses its own decoder over the column, so the later walk over the rows still starts at the
  // first one.
  DeltaColumn<std::int32_t> lens(len_column);
  std::size_t n = 0;
  while (n < most) {
    auto next = lens.next();
    if (!next || !*next) break;
    ++n;
  }
  return n;
}

KelmError state_error(const char* reason) { return KelmError::decode_error(std::string(kState) + reason); }
KelmError invalid_spans(const KelmError& inner) {
  return KelmError::decode_error(std::string(kState) + ": invalid spans: " + inner.to_string());
}

// Byte length of the first n scalar values of valid UTF-8.
std::size_t scalar_bytes(std::string_view text, std::size_t from, std::uint64_t n) {
  // Steps by lead bytes without looking at the others, hence the need for valid UTF-8. Two scalars
  // of "aé" from 0 give 1 + 2 = 3 bytes.
  std::size_t at = from;
  while (n > 0 && at < text.size()) {
    auto c = static_cast<unsigned char>(text[at]);
    at += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    --n;
  }
  return at - from;
}

}  // namespace

void encode_richtext_body(const RichtextState& state, Bytes& out) {
  std::string text = state.to_string();
  write_leb128_prefixed_bytes(out, std::string_view(text));
  PeerRegister peers;
  std::map<std::string, std::uint64_t> key_index;
  std::vector<std::string> keys;
  std::vector<Mark> marks;
  DeltaRleEncoder peer_col, counter_col, lamport_col, len_col;
  // Appends to all four columns together; the reader stops at the shortest, so a column left
  // behind would drop rows.
  auto row = [&](PeerID peer, std::int64_t counter, std::int64_t lamport_delta, std::int64_t len) {
    peer_col.append(static_cast<i128>(peers.register_index(peer)));
    counter_col.append(counter);
    lamport_col.append(lamport_delta);
    len_col.append(len);
  };
  state.for_each_element([&](const RichtextElement& e) {
    if (e.is_text()) {
      const TextChunk& t = e.text();
      // A text row of length 0 would read back as a style start and use up a mark.
      if (t.unicode_len == 0) panic("assertion failed: t.unicode_len() > 0");
      // Stores the lamport as its distance from the counter: lamport 12 with counter 9 is written
      // as 3.
      row(t.id.peer, t.id.counter, std::int64_t(t.id.lamport) - t.id.counter, t.unicode_len);
      return;
    }
    const RichtextStyleOp& s = *e.anchor().style;
    std::int64_t delta = std::int64_t(s.lamport) - s.counter;
    if (e.anchor().anchor_type == AnchorType::End) {
      // An end is found again by its counter, one above that of its start: a style started at 7
      // ends with a row at 8. It has no mark of its own.
      row(s.peer, std::int64_t(s.counter) + 1, delta, -1);
      return;
    }
    row(s.peer, s.counter, delta, 0);
    // A key seen before keeps its first index, so the keys bold, link, bold give 0, 1, 0.
    auto [it, inserted] = key_index.emplace(s.key, keys.size());
    if (inserted) keys.push_back(s.key);
    marks.push_back(Mark{it->second, s.value, s.info});
  });
  // Has to wait until the rows are gathered, since building them is what registers the peers.
  write_peer_table(out, peers.values());
  write_uleb128(out, kFieldCount);
  write_column_table(out, {peer_col.finish(), counter_col.finish(), lamport_col.finish(), len_col.finish()});
  write_uleb128(out, keys.size());
  for (const auto& key : keys) write_leb128_prefixed_bytes(out, std::string_view(key));
  write_marks(out, marks);
}

base::Result<RichtextState, KelmError> decode_richtext_body(BytesView body) {
  CompactReader in(body);
  auto text = in.read_string();
  if (!text) return base::Err(KelmError::decode_error("Decode list value failed"));
  return decode_richtext_state(KelmValue::string(*text), in.rest());
}

// Takes the text apart from the other bytes, for callers that already hold it as a value. Either
// every character and every mark is used up by the rows, or an error comes back and no partial
// state.
base::Result<RichtextState, KelmError> decode_richtext_state(const KelmValue& text_value, BytesView rest) {
  CompactReader in(rest);
  WF_TRY(auto peers, read_peer_table(in, kState));
  if (!text_value.is_string()) return base::Err(state_error(": value is not a string"));
  auto fields = decode_richtext_fields(in.rest());
  if (!fields) return base::Err(invalid_spans(fields.error()));

  // All chunks share this one buffer and refer to it by byte offsets, so no text is copied per
  // span.
  auto buffer = std::make_shared<std::string>(text_value.as_string());
  const std::string_view text(*buffer);
  std::uint64_t chars_left = utf8_scalar_count(text);
  std::size_t cursor = 0, next_mark = 0;
  // Keyed by the id of the start, so that the end anchor shares the very same style object. `open`
  // makes a second end for one start an error.
  std::unordered_map<ID, SharedStyleOp, IdHash> styles;
  std::unordered_map<ID, bool, IdHash> open;
  RichtextState state = RichtextState::from_source({});
  // The cap keeps a long table from reserving more than the text and marks can account for: 10
  // characters and 3 marks allow at most 16 rows.
  state.reserve(count_span_rows(fields->columns[3], chars_left + 2 * fields->marks.size()));
  SpanRows rows(fields->columns);
  while (true) {
    auto next = rows.next();
    if (!next) return base::Err(invalid_spans(KelmError::decode_error(next.error())));
    if (!*next) break;
    const SpanRow& r = **next;
    WF_TRY(PeerID peer, peer_at(peers, r.peer, kState));
    WF_TRY(Lamport lamport, decode_state_lamport(r.counter, r.lamport_delta, kState));
    if (r.len == -1) {
      // The start sits one counter lower; the smallest counter is kept as it is because
      // subtracting from it would overflow.
      ID start{peer, r.counter == INT32_MIN ? INT32_MIN : r.counter - 1};
      auto it = styles.find(start);
      auto is_open = open.find(start);
      if (it == styles.end() || is_open == open.end() || !is_open->second) {
        return base::Err(state_error(": unmatched style end"));
      }
      is_open->second = false;
      state.push(RichtextElement{StyleAnchor{it->second, AnchorType::End}});
    } else if (r.len < 0) {
      return base::Err(state_error(": invalid text span length"));
    } else if (r.len > 0) {
      if (std::uint64_t(r.len) > chars_left) return base::Err(state_error(": text span exceeds value length"));
      // The last character of the span must still have a storable counter: from 2147483646 a
      // length of 2 fits and 3 does not. The lamport follows the same rule.
      if (std::int64_t(r.counter) + r.len - 1 > kMaxStored) return base::Err(state_error(": counter overflow"));
      if (std::int64_t(lamport) + r.len - 1 > kMaxStored) return base::Err(state_error(": lamport overflow"));
      std::size_t bytes = scalar_bytes(text, cursor, static_cast<std::uint64_t>(r.len));
      auto start = static_cast<std::uint32_t>(cursor);
      state.push(RichtextElement{TextChunk::make(buffer, start, start + static_cast<std::uint32_t>(bytes),
                                                 IdFull{peer, lamport, r.counter})});
      // The cursor moves in bytes while `chars_left` falls in characters; the two differ for
      // non-ASCII text.
      cursor += bytes;
      chars_left -= static_cast<std::uint64_t>(r.len);
    } else {
      if (next_mark >= fields->marks.size()) return base::Err(state_error(": missing style mark"));
      const Mark& m = fields->marks[next_mark++];
      if (m.key >= fields->keys.size()) return base::Err(state_error(": style key index out of range"));
      // Its end anchor carries counter + 1 and lamport + 1.
      if (r.counter == INT32_MAX) return base::Err(state_error(": counter overflow"));
      if (std::int64_t(lamport) == kMaxStored) return base::Err(state_error(": lamport overflow"));
      auto style = std::make_shared<RichtextStyleOp>();
      style->key = fields->keys[static_cast<std::size_t>(m.key)];
      style->value = m.value;
      style->info = m.info;
      style->peer = peer;
      style->lamport = lamport;
      style->counter = r.counter;
      ID id{peer, r.counter};
      styles[id] = style;
      open[id] = true;
      state.push(RichtextElement{StyleAnchor{style, AnchorType::Start}});
    }
  }
  if (chars_left > 0) return base::Err(state_error(": text value not fully covered"));
  if (next_mark < fields->marks.size()) return base::Err(state_error(": unused style mark"));
  return state;
}

// Blanks the value of each style whose start and end have no text row between them. An empty
// optional means that nothing had to change; an error means the body could not be read. Without
// `only` every such style qualifies, while an empty set selects none.
base::Result<std::optional<RedactedBody>, KelmError> redact_dead_style_values(BytesView body,
                                                                              const std::optional<std::set<ID>>& only) {
  auto fail = [](const std::string& reason) {
    return base::Err(KelmError::decode_error(std::string(kRedact) + ": " + reason));
  };
  CompactReader in(body);
  auto text = in.read_bytes();
  if (!text || !is_valid_utf8(*text)) return fail("invalid text value");
  WF_TRY(auto peers, read_peer_table(in, kRedact));
  const std::size_t fields_at = body.size() - in.remaining();
  auto fields = decode_richtext_fields(in.rest());
  if (!fields) return fail("invalid spans: " + fields.error().to_string());
  if (fields->marks.empty()) return std::optional<RedactedBody>();

  // Remembers which mark a start used and how many text rows came before it.
  struct Open {
    std::size_t mark;
    std::uint64_t texts_seen;
  };
  // Keyed by the raw peer index and the counter expected on the end row, so an end looks itself up
  // directly. Peer indexes are resolved only for marks about to be blanked.
  std::map<std::pair<std::uint64_t, std::int32_t>, Open> opens;
  std::uint64_t texts_seen = 0;
  std::size_t next_mark = 0;
  std::vector<ID> redacted;
  SpanRows rows(fields->columns);
  while (true) {
    auto next = rows.next();
    if (!next) return fail("invalid spans: " + KelmError::decode_error(next.error()).to_string());
    if (!*next) break;
    const SpanRow& r = **next;
    if (r.len > 0) {
      ++texts_seen;
    } else if (r.len == 0) {
      if (next_mark >= fields->marks.size()) return fail("missing style mark");
      // Must come before the key is built, as counter + 1 would overflow.
      if (r.counter == INT32_MAX) return fail("counter overflow");
      auto [it, inserted] = opens.emplace(std::make_pair(r.peer, r.counter + 1), Open{next_mark++, texts_seen});
      if (!inserted) return fail("duplicated style start");
    } else if (r.len == -1) {
      auto it = opens.find({r.peer, r.counter});
      if (it == opens.end()) return fail("unmatched style end");
      // The start stays recorded: a start repeated after its end is still a duplicate.
      const Open start = it->second;
      Mark& m = fields->marks[start.mark];
      // Equal counts mean no text row came in between: a start at 2 and an end at 2 is dead, an
      // end at 3 is not.
      bool dead = start.texts_seen == texts_seen;
      bool expands_both = (m.info & kExpandBefore) && (m.info & kExpandAfter);
      // Styles that expand on both sides keep their value even when dead. Values already null are
      // passed over, so redacting the output again with the same `only` reports no change.
      if (!dead || expands_both || m.value.is_null()) continue;
      if (r.peer >= peers.size()) return fail("peer index out of range");
      // Cannot underflow: a matched end has the counter of its start plus one.
      ID id{peers[static_cast<std::size_t>(r.peer)], r.counter - 1};
      if (only && (only->empty() || !only->count(id))) continue;
      m.value = KelmValue();
      redacted.push_back(id);
    } else {
      return fail("invalid text span length");
    }
  }
  if (next_mark < fields->marks.size()) return fail("unused style mark");
  if (redacted.empty()) return std::optional<RedactedBody>();
  RedactedBody out;
  // Everything before the marks is copied byte for byte, so text, peers, spans and keys stay as
  // they were. `marks_at` counts from the fields, hence the sum: fields at 50 and marks at 28 copy
  // 78 bytes.
  out.body.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(fields_at + fields->marks_at));
  // All marks are written again, not just the blanked ones, because a null value can change the
  // encoded size and shift those after it.
  write_marks(out.body, fields->marks);
  out.redacted = std::move(redacted);
  return std::optional<RedactedBody>(std::move(out));
}

}  // namespace kelm
