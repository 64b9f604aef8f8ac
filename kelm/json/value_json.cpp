/*
 * Turns a KelmValue into compact JSON text or a Boost.JSON value, and a Boost.JSON value back into
 * a KelmValue. None of the three walks recurses: the text writer pops pending items off a stack,
 * while the two converters keep one frame per open list or map and hand each finished child to the
 * frame below. The stacks hold pointers into the input, so it must stay alive and unchanged until
 * the call returns. Tagged strings carry binaries and containers, for which JSON has no types.
 */
#include "kelm/json/value_json.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/numbers/number_text.hpp"

namespace kelm {

std::string json_double_text(double d) {
  // JSON has no spelling for NaN or the infinities, so they are caught before the number formatter
  // sees them.
  if (!std::isfinite(d)) return "null";
  return base::shortest_f64_text(d);
}

namespace {

void write_escaped(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  // The bytes are taken as unsigned: with a signed char, UTF-8 bytes from 0x80 up would be
  // negative and fall into the control character branch below.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) { write_escaped(out, text); }

// Only the pointers are reordered; the map itself stays as it is and must outlive them.
void sort_by_key(std::vector<const KelmMap::value_type*>& entries) {
  // std::string compares as memcmp does: bytes, unsigned, on every standard library.
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
}

std::string to_json_text(const KelmValue& value, BinaryJsonForm binary) {
  std::string out;
  out.reserve(128);
  append_json_text(out, value, binary);
  return out;
}

void append_json_text(std::string& out, const KelmValue& value, BinaryJsonForm binary, MapKeyOrder order) {
  // Pending work: a value to write, a map key to write (after a comma unless it is the first),
  // or a single character.
  struct Item {
    // One of value, key and literal is set per item. The loop tests key first, then value, and
    // takes what is left as a literal.
    const KelmValue* value = nullptr;
    const std::string* key = nullptr;
    bool comma = false;
    char literal = 0;
  };
  std::vector<Item> stack{{&value}};
  // Reused from map to map to save allocations. Clearing it is harmless to pending items, because
  // they point at the map's own entries and not into this vector.
  std::vector<const std::pair<const std::string, KelmValue>*> entries;
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    if (item.key) {
      if (item.comma) out.push_back(',');
      write_escaped(out, *item.key);
      out.push_back(':');
      continue;
    }
    if (!item.value) {
      out.push_back(item.literal);
      continue;
    }
    const KelmValue& v = *item.value;
    switch (v.kind()) {
      case ValueKind::Null: out += "null"; break;
      case ValueKind::Bool: out += v.as_bool() ? "true" : "false"; break;
      case ValueKind::Double: out += json_double_text(v.as_double()); break;
      case ValueKind::I64: out += std::to_string(v.as_i64()); break;
      case ValueKind::Binary:
        if (binary == BinaryJsonForm::TaggedText) {
          write_escaped(out, binary_to_tagged_text(v.as_binary()));
        } else {
          out.push_back('[');
          const auto& bytes = v.as_binary();
          for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i) out.push_back(',');
            out += std::to_string(bytes[i]);
          }
          out.push_back(']');
        }
        break;
      case ValueKind::String: write_escaped(out, v.as_string()); break;
      case ValueKind::List: {
        out.push_back('[');
        // The stack is last in, first out, so the closing bracket goes in first and the elements
        // follow from last to first. For [1,2] the pushes are ']', 2, ',', 1, and they pop as
        // 1,2].
        stack.push_back({.literal = ']'});
        const auto& list = v.as_list();
        for (std::size_t i = list.size(); i-- > 0;) {
          stack.push_back({.value = &list[i]});
          // Pushed after its element, the comma pops just before it; element 0 gets none.
          if (i) stack.push_back({.literal = ','});
        }
        break;
      }
      case ValueKind::Map: {
        out.push_back('{');
        stack.push_back({.literal = '}'});
        entries.clear();
        for (const auto& e : v.as_map()) entries.push_back(&e);
        if (order == MapKeyOrder::Sorted) sort_by_key(entries);
        for (std::size_t i = entries.size(); i-- > 0;) {
          stack.push_back({.value = &entries[i]->second});
          // The key is pushed after its value so that it pops first and writes the comma, the key
          // and the colon ahead of the value.
          stack.push_back({.key = &entries[i]->first, .comma = i > 0});
        }
        break;
      }
      case ValueKind::Container: write_escaped(out, container_to_tagged_text(v.as_container())); break;
    }
  }
}

boost::json::value to_json_value(const KelmValue& value, BinaryJsonForm binary) {
  // Built with explicit work lists so deep values cannot exhaust the call stack: each frame
  // fills one array or object, children are converted before they are moved in.
  struct Frame {
    const KelmValue* source;
    boost::json::value result;
    // Index of the child being converted. It stays on a nested child while that child's frame is
    // open and moves on only once the result has been stored.
    std::size_t next = 0;
    // A map's entries in iteration order, which lets next index them; unused for a list.
    std::vector<const std::pair<const std::string, KelmValue>*> entries;
  };
  // Converts a value that needs no frame and returns true; lists and maps return false and leave
  // out untouched. A binary counts as a leaf even in array form, since its elements are plain
  // numbers.
  auto leaf = [binary](const KelmValue& v, boost::json::value& out) -> bool {
    switch (v.kind()) {
      case ValueKind::Null: out = nullptr; return true;
      case ValueKind::Bool: out = v.as_bool(); return true;
      case ValueKind::Double:
        if (std::isfinite(v.as_double())) out = v.as_double();
        else out = nullptr;
        return true;
      case ValueKind::I64: out = v.as_i64(); return true;
      case ValueKind::String: out = boost::json::string(v.as_string()); return true;
      case ValueKind::Container: out = boost::json::string(container_to_tagged_text(v.as_container())); return true;
      case ValueKind::Binary:
        if (binary == BinaryJsonForm::TaggedText) {
          out = boost::json::string(binary_to_tagged_text(v.as_binary()));
        } else {
          boost::json::array a;
          for (std::uint8_t byte : v.as_binary()) a.push_back(static_cast<std::int64_t>(byte));
          out = std::move(a);
        }
        return true;
      default: return false;
    }
  };
  boost::json::value root;
  if (leaf(value, root)) return root;
  std::vector<Frame> frames;
  auto open = [&frames](const KelmValue& v) {
    Frame f;
    f.source = &v;
    if (v.is_list()) {
      f.result = boost::json::array();
      f.result.as_array().reserve(v.as_list().size());
    } else {
      f.result = boost::json::object();
      for (const auto& e : v.as_map()) f.entries.push_back(&e);
    }
    frames.push_back(std::move(f));
  };
  open(value);
  while (true) {
    // Fetched anew on each pass, because open and pop_back change the vector and can leave an
    // earlier reference dangling.
    Frame& top = frames.back();
    const bool is_list = top.source->is_list();
    const std::size_t size = is_list ? top.source->as_list().size() : top.entries.size();
    if (top.next == size) {
      // The result is moved out before pop_back destroys the frame that owns it. An empty list or
      // map arrives here on its first pass.
      boost::json::value done = std::move(top.result);
      frames.pop_back();
      if (frames.empty()) return done;
      Frame& parent = frames.back();
      if (parent.source->is_list()) parent.result.as_array().push_back(std::move(done));
      else parent.result.as_object()[parent.entries[parent.next]->first] = std::move(done);
      ++parent.next;
      continue;
    }
    const KelmValue& child = is_list ? top.source->as_list()[top.next] : top.entries[top.next]->second;
    boost::json::value converted;
    if (leaf(child, converted)) {
      if (is_list) top.result.as_array().push_back(std::move(converted));
      else top.result.as_object()[top.entries[top.next]->first] = std::move(converted);
      ++top.next;
    } else {
      // This may reallocate frames, so top must not be used after it. The child itself lies in the
      // source value and is not affected.
      open(child);
    }
  }
}

// Mirrors to_json_value, except that children gather in a plain list or map inside the frame and
// become a KelmValue only when the frame is complete.
KelmValue from_json_value(const boost::json::value& json) {
  struct Frame {
    const boost::json::value* source;
    std::size_t next = 0;
    KelmList list;
    KelmMap map;
    std::vector<const boost::json::key_value_pair*> members;
  };
  auto leaf = [](const boost::json::value& j, KelmValue& out) -> bool {
    switch (j.kind()) {
      case boost::json::kind::null: out = KelmValue(); return true;
      case boost::json::kind::bool_: out = KelmValue(j.get_bool()); return true;
      case boost::json::kind::int64: out = KelmValue(j.get_int64()); return true;
      case boost::json::kind::uint64: {
        std::uint64_t u = j.get_uint64();
        // Integers above INT64_MAX turn into the nearest double, which can lose low digits: 2^63
        // converts exactly, 2^63 + 1 comes back as 2^63.
        out = u <= std::uint64_t(INT64_MAX) ? KelmValue(static_cast<std::int64_t>(u)) : KelmValue(double(u));
        return true;
      }
      case boost::json::kind::double_: out = KelmValue(j.get_double()); return true;
      case boost::json::kind::string: {
        std::string_view s(j.get_string().data(), j.get_string().size());
        // The tag alone decides the type: a string that parses as a tagged binary or container
        // becomes one, even if it was written as ordinary text. What neither parser accepts stays
        // a string.
        if (auto bytes = binary_from_tagged_text(s)) out = KelmValue::binary(std::move(*bytes));
        else if (auto id = container_from_tagged_text(s)) out = KelmValue::container(std::move(*id));
        else out = KelmValue::string(s);
        return true;
      }
      default: return false;
    }
  };
  KelmValue root;
  if (leaf(json, root)) return root;
  std::vector<Frame> frames;
  auto open = [&frames](const boost::json::value& j) {
    Frame f;
    f.source = &j;
    if (j.is_object()) {
      for (const auto& m : j.get_object()) f.members.push_back(&m);
    }
    frames.push_back(std::move(f));
  };
  open(json);
  while (true) {
    Frame& top = frames.back();
    const bool is_array = top.source->is_array();
    const std::size_t size = is_array ? top.source->get_array().size() : top.members.size();
    if (top.next == size) {
      KelmValue done = is_array ? KelmValue::list(std::move(top.list)) : KelmValue::map(std::move(top.map));
      frames.pop_back();
      if (frames.empty()) return done;
      Frame& parent = frames.back();
      if (parent.source->is_array()) parent.list.push_back(std::move(done));
      else parent.map[std::string(parent.members[parent.next]->key())] = std::move(done);
      ++parent.next;
      continue;
    }
    const boost::json::value& child = is_array ? top.source->get_array()[top.next] : top.members[top.next]->value();
    KelmValue converted;
    if (leaf(child, converted)) {
      if (is_array) top.list.push_back(std::move(converted));
      else top.map[std::string(top.members[top.next]->key())] = std::move(converted);
      ++top.next;
    } else {
      open(child);
    }
  }
}

}  // namespace kelm
