#include "tools/editing_trace/editing_trace.hpp"

#include <zlib.h>

#include <boost/json.hpp>
#include <fstream>
#include <sstream>

#include "kelm/container/richtext/richtext_rope.hpp"

namespace wrenfold {
namespace {

// A trace larger than this once inflated is refused rather than filling memory.
constexpr std::size_t kMaxInflated = std::size_t{1} << 30;

base::Result<std::string, std::string> gunzip(const std::string& bytes) {
  z_stream zs{};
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
    out.append(buf, sizeof buf - zs.avail_out);
    if (out.size() > kMaxInflated) {
      inflateEnd(&zs);
      return base::Err(std::string("trace too large"));
    }
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      inflateEnd(&zs);
      return base::Err(std::string("truncated gzip data"));
    }
  }
  inflateEnd(&zs);
  return out;
}

std::string string_field(const boost::json::object& o, const char* key) {
  const boost::json::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

std::uint64_t utf8_length(const std::string& s) { return kelm::utf8_scalar_count(s); }

}  // namespace

base::Result<EditingTrace, std::string> read_editing_trace(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Err("cannot open " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return parse_editing_trace(ss.str());
}

base::Result<EditingTrace, std::string> parse_editing_trace(const std::string& raw) {
  std::string text;
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0x1F && static_cast<unsigned char>(raw[1]) == 0x8B) {
    WF_TRY(text, gunzip(raw));
  } else {
    text = raw;
  }
  boost::system::error_code ec;
  boost::json::value root = boost::json::parse(text, ec);
  if (ec || !root.is_object()) return base::Err(std::string("not a trace: the JSON is not an object"));
  const boost::json::object& obj = root.get_object();
  EditingTrace trace;
  trace.start_content = string_field(obj, "startContent");
  trace.end_content = string_field(obj, "endContent");
  const boost::json::value* txns = obj.if_contains("txns");
  if (!txns || !txns->is_array()) return base::Err(std::string("not a trace: no txns array"));
  std::size_t index = 0;
  for (const boost::json::value& txn : txns->get_array()) {
    if (!txn.is_object()) return base::Err("transaction " + std::to_string(index) + " is not an object");
    const boost::json::object& t = txn.get_object();
    if (const boost::json::value* parents = t.if_contains("parents")) {
      bool chain = parents->is_array() && (index == 0 ? parents->get_array().empty()
                                                      : parents->get_array().size() == 1 &&
                                                            parents->get_array()[0].is_int64() &&
                                                            parents->get_array()[0].get_int64() ==
                                                                static_cast<std::int64_t>(index - 1));
      if (!chain) trace.concurrent = true;
    }
    const boost::json::value* patches = t.if_contains("patches");
    if (!patches || !patches->is_array()) return base::Err("transaction " + std::to_string(index) + " has no patches");
    for (const boost::json::value& p : patches->get_array()) {
      const boost::json::array* a = p.if_array();
      if (!a || a->size() != 3 || !(*a)[0].is_int64() || !(*a)[1].is_int64() || !(*a)[2].is_string() ||
          (*a)[0].get_int64() < 0 || (*a)[1].get_int64() < 0) {
        return base::Err("transaction " + std::to_string(index) + " has a malformed patch");
      }
      trace.patches.push_back(TracePatch{static_cast<std::uint64_t>((*a)[0].get_int64()),
                                         static_cast<std::uint64_t>((*a)[1].get_int64()),
                                         std::string((*a)[2].get_string())});
    }
    ++index;
  }
  return trace;
}

base::Result<std::string, std::string> replay_editing_trace(const EditingTrace& trace) {
  kelm::AppendOnlyBytes buffer;
  kelm::RichtextRope rope;
  std::uint32_t next = 0;
  auto insert = [&](std::uint64_t pos, const std::string& text) {
    if (text.empty()) return;
    auto [s, e] = buffer.append(text);
    kelm::TextChunk chunk = kelm::TextChunk::make(buffer, s, e, kelm::IdFull{1, next, static_cast<kelm::Counter>(next)});
    next += chunk.unicode_len;
    rope.insert(pos, chunk);
  };
  insert(0, trace.start_content);
  std::size_t n = 0;
  for (const TracePatch& p : trace.patches) {
    std::uint64_t len = rope.len_unicode();
    if (p.pos > len || p.del > len - p.pos) {
      return base::Err("patch " + std::to_string(n) + " lies outside the text (position " + std::to_string(p.pos) +
                       ", deleting " + std::to_string(p.del) + ", length " + std::to_string(len) + ")");
    }
    if (next > 0xFFFFFFFBu - utf8_length(p.insert)) return base::Err(std::string("trace too long"));
    rope.remove(p.pos, p.del);
    insert(p.pos, p.insert);
    ++n;
  }
  return rope.to_string();
}

}  // namespace wrenfold
