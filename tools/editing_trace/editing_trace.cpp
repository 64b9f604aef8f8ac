/*
 * Turns trace bytes into an EditingTrace and plays its patches through a rope. read_editing_trace
 * loads a file and hands the bytes to parse_editing_trace, which unpacks gzip, parses the JSON and
 * fills one flat patch list that the transactions index into. load_sequential_traces takes that
 * path for a folder and drops what fails or is concurrent. Parsing checks only the shape of a
 * patch; replay_editing_trace checks its range, against the text as it stands when the patch's
 * turn comes.
 */
#include "tools/editing_trace/editing_trace.hpp"

#include <zlib.h>

#include <boost/json/value.hpp>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app/files/atomic_file/atomic_file.hpp"
#include "common/json/text_reader.hpp"

#include "kelm/container/richtext/richtext_rope.hpp"

namespace wrenfold {
namespace {

// Unpacks in steps of 64 KiB and tests the limit before each append, so `out` never grows past
// max_inflated. With a limit of 65536, a first full chunk is kept and one more byte is refused.
// zlib allocates state behind `zs`, so each return after a successful inflateInit2 must call
// inflateEnd first.
base::Result<std::string, std::string> gunzip(const std::string& bytes, std::size_t max_inflated) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib expect a gzip wrapper; MAX_WBITS alone would expect a
  // zlib header.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return base::Err(std::string("cannot start gzip decoder"));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buf[1 << 16];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      return base::Err(std::string("corrupt gzip data"));
    }
    if (out.size() + (sizeof buf - zs.avail_out) > max_inflated) {
      inflateEnd(&zs);
      return base::Err("trace too large: more than " + std::to_string(max_inflated) + " bytes once decompressed");
    }
    out.append(buf, sizeof buf - zs.avail_out);
    // Input used up with room left in the buffer means the decoder is waiting for bytes that will
    // not come. A full buffer proves nothing, as more output may be pending, so then the loop goes
    // round again.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      inflateEnd(&zs);
      return base::Err(std::string("truncated gzip data"));
    }
  }
  inflateEnd(&zs);
  return out;
}

// A missing key and a value of another type both give an empty string, so a trace without
// endContent still parses.
std::string string_field(const boost::json::object& o, const char* key) {
  const boost::json::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

// Our JSON reader keeps non-negative integers unsigned and negative ones signed.
std::optional<std::uint64_t> non_negative_integer(const boost::json::value& v) {
  if (v.is_uint64()) return v.get_uint64();
  if (v.is_int64() && v.get_int64() >= 0) return static_cast<std::uint64_t>(v.get_int64());
  return std::nullopt;
}

// What is wrong with a text that does not read as JSON, in the reader's own words and place.
std::string json_fault(const json::JsonError& error) {
  const std::string at = error.has_position()
                             ? " at line " + std::to_string(error.line) + " column " + std::to_string(error.column)
                             : std::string();
  const std::string& m = error.message;
  // The cases match the JSON reader's message wording, so a change of wording there drops a fault
  // to the general case at the end.
  if (m == "trailing characters") return "not a trace: trailing data after the JSON value" + at;
  if (m == "invalid unicode code point") return "not a trace: invalid UTF-8 in a string" + at;
  if (m.find("surrogate") != std::string::npos) return "not a trace: a lone surrogate in a \\u escape" + at;
  if (m == "recursion limit exceeded") return "not a trace: nesting too deep (more than 127 levels)" + at;
  // `at` is left out here because error.text() already carries the position.
  return "not a trace: JSON syntax error: " + error.text();
}

std::uint64_t utf8_length(const std::string& s) { return kelm::utf8_scalar_count(s); }

}  // namespace

base::Result<EditingTrace, std::string> read_editing_trace(const std::string& path, std::size_t max_file,
                                                           std::size_t max_inflated) {
  auto bytes = read_file_contents(path, max_file);
  // The path is put before file-reading faults only; the parser's messages are returned without
  // it.
  if (!bytes) return base::Err(path + ": " + bytes.error());
  return parse_editing_trace(*bytes, max_inflated);
}

TraceFolder load_sequential_traces(const std::filesystem::path& default_dir) {
  const char* chosen = std::getenv("WF_EDITING_TRACES");
  TraceFolder folder{chosen != nullptr ? std::filesystem::path(chosen) : default_dir, {}};
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With `ec` passed, a folder that cannot be opened gives an empty range instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder.dir, ec)) {
    if (entry.path().filename().string().find(".json") != std::string::npos) files.push_back(entry.path());
  }
  // Directory iteration has no specified order, so sorting is what makes the result repeatable.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    auto trace = read_editing_trace(file.string());
    if (!trace || trace->concurrent) continue;
    const std::string name = file.filename().string();
    // Cuts at the first ".json", so "b-second.json.gz" is named "b-second".
    folder.traces.push_back({name.substr(0, name.find(".json")), std::move(*trace)});
  }
  return folder;
}

base::Result<EditingTrace, std::string> parse_editing_trace(const std::string& raw, std::size_t max_inflated) {
  // The casts matter where char is signed: 0x8B would then read as a negative number and never
  // match.
  const bool gzipped =
      raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0x1F && static_cast<unsigned char>(raw[1]) == 0x8B;
  std::string inflated;
  if (gzipped) {
    WF_TRY(inflated, gunzip(raw, max_inflated));
  }
  const std::string& text = gzipped ? inflated : raw;
  auto parsed = json::parse_json_text(text);
  if (!parsed) return base::Err(json_fault(parsed.error()));
  const boost::json::value& root = *parsed;
  if (!root.is_object()) return base::Err(std::string("not a trace: the JSON is not an object"));
  const boost::json::object& obj = root.get_object();
  EditingTrace trace;
  const boost::json::value* start = obj.if_contains("startContent");
  // An explicit null is refused here, while an absent key waits until the transactions have shown
  // whether the trace is concurrent.
  if (start != nullptr && !start->is_string()) return base::Err(std::string("not a trace: startContent is not a string"));
  if (start != nullptr) trace.start_content = std::string(start->get_string());
  trace.end_content = string_field(obj, "endContent");
  const boost::json::value* kind = obj.if_contains("kind");
  trace.concurrent = kind != nullptr && kind->is_string() && kind->get_string() == "concurrent";
  const boost::json::value* txns = obj.if_contains("txns");
  if (!txns || !txns->is_array()) return base::Err(std::string("not a trace: no txns array"));
  std::size_t index = 0;
  for (const boost::json::value& txn : txns->get_array()) {
    if (!txn.is_object()) return base::Err("transaction " + std::to_string(index) + " is not an object");
    const boost::json::object& t = txn.get_object();
    TraceTxn record;
    record.first_patch = trace.patches.size();
    // The first transaction has no predecessor and keeps an empty list; index - 1 would wrap
    // there.
    if (index > 0) record.parents = {index - 1};
    // An absent, negative or non-integer agent leaves 0. Larger values are capped, so 5000000000
    // becomes 4294967295.
    if (const auto agent = t.if_contains("agent") ? non_negative_integer(t.at("agent")) : std::nullopt) {
      record.agent = static_cast<std::uint32_t>(std::min<std::uint64_t>(*agent, UINT32_MAX));
    }
    if (const boost::json::value* parents = t.if_contains("parents")) {
      // True when the listed parents say the same as the default. At index 3, [2] is a chain,
      // while [], [1] and [1,2] are not; at index 0 only [] is. An entry that is no valid integer
      // gives nullopt, which equals no index.
      bool chain = parents->is_array() && (index == 0 ? parents->get_array().empty()
                                                      : parents->get_array().size() == 1 &&
                                                            non_negative_integer(parents->get_array()[0]) == index - 1);
      if (!chain) trace.concurrent = true;
      // An explicit list replaces the default, so [] leaves the transaction without parents.
      record.parents.clear();
      if (parents->is_array()) {
        for (const boost::json::value& p : parents->get_array()) {
          const auto parent = non_negative_integer(p);
          // Requiring a smaller index rules out cycles and means parents always come earlier in
          // txns.
          if (!parent || *parent >= index) return base::Err("transaction " + std::to_string(index) + " has a bad parent");
          record.parents.push_back(static_cast<std::size_t>(*parent));
        }
      }
    }
    const boost::json::value* patches = t.if_contains("patches");
    if (!patches || !patches->is_array()) return base::Err("transaction " + std::to_string(index) + " has no patches");
    for (const boost::json::value& p : patches->get_array()) {
      const boost::json::array* a = p.if_array();
      // The size is tested before indexing. `pos` can hold a value only for an array of three,
      // which is also what lets the test below read (*a)[2].
      const auto pos = a && a->size() == 3 ? non_negative_integer((*a)[0]) : std::nullopt;
      const auto del = a && a->size() == 3 ? non_negative_integer((*a)[1]) : std::nullopt;
      if (!pos || !del || !(*a)[2].is_string()) {
        return base::Err("transaction " + std::to_string(index) + " has a malformed patch");
      }
      trace.patches.push_back(TracePatch{*pos, *del, std::string((*a)[2].get_string())});
    }
    record.patch_count = trace.patches.size() - record.first_patch;
    trace.txns.push_back(std::move(record));
    ++index;
  }
  // A sequential trace without its start text is refused rather than replayed from an empty
  // one, which would give a wrong end text; concurrent traces start empty by their format.
  if (start == nullptr && !trace.concurrent) return base::Err(std::string("not a trace: no startContent"));
  return trace;
}

// Applies the flat patch list in stored order and never looks at trace.concurrent or the parents,
// so the caller must check for a concurrent trace if the end text matters.
base::Result<std::string, std::string> replay_editing_trace(const EditingTrace& trace) {
  kelm::AppendOnlyBytes buffer;
  kelm::RichtextRope rope;
  std::uint32_t next = 0;
  auto insert = [&](std::uint64_t pos, const std::string& text) {
    if (text.empty()) return;
    auto [s, e] = buffer.append(text);
    // Ids are handed out one per code point: a start text "ab" takes 0 and 1, and the next
    // insertion begins at 2.
    kelm::TextChunk chunk = kelm::TextChunk::make(buffer, s, e, kelm::IdFull{1, next, static_cast<kelm::Counter>(next)});
    next += chunk.unicode_len;
    rope.insert(pos, chunk);
  };
  insert(0, trace.start_content);
  std::size_t n = 0;
  for (const TracePatch& p : trace.patches) {
    std::uint64_t len = rope.len_unicode();
    // Testing pos first keeps len - p.pos from wrapping, and comparing del with the remainder
    // avoids overflow in pos + del. For length 2, position 1 and 5 deletions, 5 > 1 refuses the
    // patch.
    if (p.pos > len || p.del > len - p.pos) {
      return base::Err("patch " + std::to_string(n) + " lies outside the text (position " + std::to_string(p.pos) +
                       ", deleting " + std::to_string(p.del) + ", length " + std::to_string(len) + ")");
    }
    // `next` counts everything ever inserted and does not fall on deletion, so a short text with a
    // long history can reach this limit.
    if (next > 0xFFFFFFFBu - utf8_length(p.insert)) return base::Err(std::string("trace too long"));
    // The deletion must come first: inserting at the same position beforehand would make remove
    // take the new text.
    rope.remove(p.pos, p.del);
    insert(p.pos, p.insert);
    ++n;
  }
  return rope.to_string();
}

}  // namespace wrenfold
