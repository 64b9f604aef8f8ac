// The value codec of change blocks: one value tree to bytes and back, without recursion.
//
// A container value whose type byte is 128 or more is refused with a DecodeError naming the
// code, not read as a container of unknown kind: the byte form of container ids marks roots with
// the top bit of the type byte, so such a container could be neither stored in a state table nor
// loaded again, and a document holding one would fail at its next snapshot.
//
// A map's entries are written in the byte order of their keys, not in the map's own iteration
// order: the map is a hash table whose order follows its standard library and its insertion
// history, so the native build and the web build (another standard library) would write one
// change's value, and hand out the block's key indices, in different orders. Sorted, every
// instance writes the same bytes for the same value; readers take entries in any order.
#include "kelm/encoding/value_codec.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kelm/core/storable_kind.hpp"

namespace kelm {

namespace {

KelmError corrupt() { return KelmError::decode_data_corruption_error(); }

std::uint8_t kind_code(const KelmValue& v) {
  switch (v.kind()) {
    case ValueKind::Null: return 0;
    case ValueKind::Bool: return v.as_bool() ? 1 : 2;
    case ValueKind::I64: return 3;
    case ValueKind::Double: return 4;
    case ValueKind::String: return 5;
    case ValueKind::Binary: return 6;
    case ValueKind::List: return 7;
    case ValueKind::Map: return 8;
    case ValueKind::Container: return 9;
  }
  return 0;
}

}  // namespace

std::size_t value_encode(Bytes& out, const KelmValue& value, const KeyRegister& register_key) {
  const std::size_t start = out.size();
  struct Item {
    const std::string* key;  // a map key: write its index only
    const KelmValue* value;
    bool write_kind;
  };
  std::vector<Item> stack;
  out.push_back(kind_code(value));
  stack.push_back({nullptr, &value, false});
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    if (item.key) {
      write_uleb128(out, register_key(InternalString(*item.key)));
      continue;
    }
    const KelmValue& v = *item.value;
    if (item.write_kind) out.push_back(kind_code(v));
    switch (v.kind()) {
      case ValueKind::I64: write_sleb128(out, v.as_i64()); break;
      case ValueKind::Double: {
        std::uint64_t bits;
        double d = v.as_double();
        std::memcpy(&bits, &d, 8);
        write_u64_be(out, bits);
        break;
      }
      case ValueKind::String:
        write_uleb128(out, v.as_string().size());
        append(out, as_bytes_view(v.as_string()));
        break;
      case ValueKind::Binary:
        write_uleb128(out, v.as_binary().size());
        append(out, v.as_binary());
        break;
      case ValueKind::Container: out.push_back(v.as_container().container_type().code()); break;
      case ValueKind::List: {
        const auto& list = v.as_list();
        write_uleb128(out, list.size());
        for (std::size_t i = list.size(); i-- > 0;) stack.push_back({nullptr, &list[i], true});
        break;
      }
      case ValueKind::Map: {
        const auto& map = v.as_map();
        write_uleb128(out, map.size());
        std::size_t first = stack.size();
        std::vector<const std::pair<const std::string, KelmValue>*> entries;
        entries.reserve(map.size());
        for (const auto& entry : map) entries.push_back(&entry);
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
        for (const auto* entry : entries) {
          stack.push_back({&entry->first, nullptr, false});
          stack.push_back({nullptr, &entry->second, true});
        }
        // Reversed, each key is popped right before its value.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
        break;
      }
      default: break;
    }
  }
  return out.size() - start;
}

base::Result<std::uint64_t, KelmError> read_leb128_u64(ValueReader& reader) {
  auto v = reader.bytes().read_uleb128_u64();
  if (!v) return base::Err(corrupt());
  return *v;
}

namespace {

// A list or map under construction.
struct Frame {
  bool is_map;
  std::uint64_t left;
  KelmList list;
  KelmMap map;
  std::string pending_key;
};

// Reads one value's kind and payload; a list or map with elements becomes a new frame.
base::Result<std::optional<KelmValue>, KelmError> read_one(ValueReader& reader, std::span<const InternalString> keys,
                                                           PeerID peer, Counter counter, std::vector<Frame>& frames) {
  ByteReader& in = reader.bytes();
  auto kind = in.read_u8();
  if (!kind || *kind > 9) return base::Err(corrupt());
  switch (static_cast<ValueKindCode>(*kind)) {
    case ValueKindCode::Null: return std::optional<KelmValue>(KelmValue());
    case ValueKindCode::True: return std::optional<KelmValue>(KelmValue(true));
    case ValueKindCode::False: return std::optional<KelmValue>(KelmValue(false));
    case ValueKindCode::I64: {
      auto v = in.read_sleb128_i64();
      if (!v) return base::Err(corrupt());
      return std::optional<KelmValue>(KelmValue(*v));
    }
    case ValueKindCode::Double: {
      auto d = in.read_f64_be();
      if (!d) return base::Err(corrupt());
      return std::optional<KelmValue>(KelmValue(*d));
    }
    case ValueKindCode::String:
    case ValueKindCode::Binary: {
      auto bytes = in.read_length_prefixed();
      if (!bytes) return base::Err(corrupt());
      if (*kind == 6) return std::optional<KelmValue>(KelmValue::binary(Bytes(bytes->begin(), bytes->end())));
      if (!is_valid_utf8(*bytes)) return base::Err(corrupt());
      return std::optional<KelmValue>(KelmValue::string(as_string_view(*bytes)));
    }
    case ValueKindCode::Container: {
      auto code = in.read_u8();
      if (!code) return base::Err(corrupt());
      if (!is_storable_kind_code(*code)) return base::Err(unstorable_kind_error(*code));
      return std::optional<KelmValue>(
          KelmValue::container(ContainerID::normal(ID{peer, counter}, ContainerType::from_code(*code))));
    }
    case ValueKindCode::List:
    case ValueKindCode::Map: {
      const bool is_map = *kind == 8;
      auto n = in.read_uleb128_u64();
      if (!n || *n > kMaxValueCount || *n > (is_map ? in.remaining() / 2 : in.remaining()) || !reader.spend(*n)) {
        return base::Err(corrupt());
      }
      if (*n == 0) return std::optional<KelmValue>(is_map ? KelmValue::map({}) : KelmValue::list({}));
      Frame f{is_map, *n, {}, {}, {}};
      if (is_map) f.map.reserve(static_cast<std::size_t>(*n));
      else f.list.reserve(static_cast<std::size_t>(*n));
      frames.push_back(std::move(f));
      return std::optional<KelmValue>();
    }
  }
  return base::Err(corrupt());
}

}  // namespace

base::Result<KelmValue, KelmError> value_decode(ValueReader& reader, std::span<const InternalString> keys,
                                                PeerID peer, Counter counter) {
  std::vector<Frame> frames;
  while (true) {
    // A map frame reads its entry's key before the value.
    if (!frames.empty() && frames.back().is_map) {
      auto index = reader.bytes().read_uleb128_u64();
      if (!index || *index >= keys.size()) return base::Err(corrupt());
      frames.back().pending_key = keys[static_cast<std::size_t>(*index)].str();
    }
    WF_TRY(auto value, read_one(reader, keys, peer, counter, frames));
    if (!value) continue;  // a new frame was opened
    KelmValue done = std::move(*value);
    while (true) {
      if (frames.empty()) return done;
      Frame& top = frames.back();
      if (top.is_map) top.map[std::move(top.pending_key)] = std::move(done);
      else top.list.push_back(std::move(done));
      if (--top.left > 0) break;
      done = top.is_map ? KelmValue::map(std::move(top.map)) : KelmValue::list(std::move(top.list));
      frames.pop_back();
    }
  }
}

base::Result<KelmValue, KelmError> value_decode_top(ValueReader& reader, std::span<const InternalString> keys,
                                                    PeerID peer, Counter counter) {
  ByteReader& in = reader.bytes();
  BytesView rest = in.rest();
  // Only an outermost list needs its own handling: element i takes the op's counter plus i.
  if (rest.empty() || rest[0] != static_cast<std::uint8_t>(ValueKindCode::List)) {
    return value_decode(reader, keys, peer, counter);
  }
  in.skip(1);
  auto n = in.read_uleb128_u64();
  if (!n || *n > kMaxValueCount || *n > in.remaining() || !reader.spend(*n)) return base::Err(corrupt());
  KelmList list;
  list.reserve(static_cast<std::size_t>(*n));
  for (std::uint64_t i = 0; i < *n; ++i) {
    WF_TRY(KelmValue element, value_decode(reader, keys, peer, saturating_counter_add(counter, std::int64_t(i))));
    list.push_back(std::move(element));
  }
  return KelmValue::list(std::move(list));
}

ContainerID new_root_container_id(std::string_view name, ContainerType type) { return ContainerID::root(name, type); }

}  // namespace kelm
