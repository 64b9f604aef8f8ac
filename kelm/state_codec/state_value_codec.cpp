/*
 * Values become a kind number followed by a payload, and are read back the same way. Encoding
 * sends scalars to write_scalar, while encode_state_value keeps pending keys and values on a stack
 * so they come out in reading order. Decoding reads the kind, hands scalars to read_scalar and
 * gathers lists and maps in a stack of Frames, each closed when its item count reaches zero. The
 * section forms leave out the outer kind number, so their caller must know whether a list or a map
 * follows. Internal readers report CompactError, which the public ones turn into KelmError through
 * state_value_error.
 */
#include "kelm/state_codec/state_value_codec.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kelm {

namespace {

// These numbers are part of the encoded bytes, so renumbering one changes how existing states
// read. A number above 8 ends in CompactError::Custom.
enum StateKind : std::uint32_t {
  kNull = 0, kBool = 1, kDouble = 2, kI64 = 3, kString = 4, kList = 5, kMap = 6, kContainer = 7, kBinary = 8,
};

// Sorting gives equal maps equal bytes whatever order the map iterates in. The result points into
// the map, which must stay alive and unchanged while it is used.
std::vector<const KelmMap::value_type*> sorted_entries(const KelmMap& map) {
  std::vector<const KelmMap::value_type*> entries;
  entries.reserve(map.size());
  for (const auto& kv : map) entries.push_back(&kv);
  std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
  return entries;
}

// Writes nothing for a list or map, not even a kind number, so callers must branch on those first.
void write_scalar(const KelmValue& v, Bytes& out) {
  switch (v.kind()) {
    case ValueKind::Null: write_uleb128(out, kNull); break;
    case ValueKind::Bool:
      write_uleb128(out, kBool);
      out.push_back(v.as_bool() ? 1 : 0);
      break;
    case ValueKind::Double: {
      write_uleb128(out, kDouble);
      std::uint64_t bits;
      double d = v.as_double();
      // Copying the bit pattern keeps negative zero and NaN payloads exact. 1.5 is
      // 0x3FF8000000000000 and goes out as six zero bytes, then F8 3F.
      std::memcpy(&bits, &d, sizeof bits);
      write_u64_le(out, bits);
      break;
    }
    case ValueKind::I64:
      write_uleb128(out, kI64);
      write_zigzag_i64(out, v.as_i64());
      break;
    case ValueKind::String:
      write_uleb128(out, kString);
      write_leb128_prefixed_bytes(out, v.as_string());
      break;
    case ValueKind::Binary:
      write_uleb128(out, kBinary);
      write_leb128_prefixed_bytes(out, BytesView(v.as_binary()));
      break;
    case ValueKind::Container:
      write_uleb128(out, kContainer);
      encode_container_id_value(v.as_container(), out);
      break;
    case ValueKind::List:
    case ValueKind::Map: break;  // written by the walk
  }
}

using Compact = base::Result<KelmValue, CompactError>;

// Mirrors encode_container_id_value: variant 0 is name and type, variant 1 is peer, counter and
// type, and any other variant fails with Custom.
base::Result<ContainerID, CompactError> read_state_container_id(CompactReader& in) {
  WF_TRY(std::uint32_t variant, in.read_u32());
  if (variant == 0) {
    WF_TRY(std::string name, in.read_string());
    WF_TRY(std::uint8_t type, in.read_u8());
    return ContainerID::root(name, container_type_from_state_value_byte(type));
  }
  if (variant == 1) {
    WF_TRY(std::uint64_t peer, in.read_u64());
    WF_TRY(std::int32_t counter, in.read_i32());
    WF_TRY(std::uint8_t type, in.read_u8());
    return ContainerID::normal(peer, counter, container_type_from_state_value_byte(type));
  }
  return base::Err(CompactError::Custom);
}

// A scalar of the given kind; List and Map are the walk's.
Compact read_scalar(std::uint32_t kind, CompactReader& in) {
  // The kind number has already been consumed. A list or map kind would land in the default branch
  // as an error, so both callers test for those first.
  switch (kind) {
    case kNull: return KelmValue();
    case kBool: {
      WF_TRY(bool b, in.read_bool());
      return KelmValue(b);
    }
    case kDouble: {
      WF_TRY(double d, in.read_f64());
      return KelmValue(d);
    }
    case kI64: {
      WF_TRY(std::int64_t i, in.read_i64());
      return KelmValue(i);
    }
    case kString: {
      WF_TRY(std::string s, in.read_string());
      return KelmValue(KelmStringValue(std::move(s)));
    }
    case kContainer: {
      WF_TRY(ContainerID id, read_state_container_id(in));
      return KelmValue::container(std::move(id));
    }
    case kBinary: {
      WF_TRY(BytesView b, in.read_bytes());
      // The bytes are copied so that the value owns them and does not depend on the reader's
      // input.
      return KelmValue::binary(Bytes(b.begin(), b.end()));
    }
    default: return base::Err(CompactError::Custom);
  }
}

// One collection still being filled. left counts the items to come and must be above zero when add
// is called, since it is unsigned and would wrap.
struct Frame {
  bool is_map = false;
  std::uint64_t left = 0;
  std::string pending_key;
  KelmList list;
  KelmMap map;

  void add(KelmValue v) {
    if (is_map) {
      // A repeated key replaces the earlier value but still counts as an item: two entries with
      // one key leave a map of size one.
      map.insert_or_assign(std::move(pending_key), std::move(v));
    } else {
      list.push_back(std::move(v));
    }
    --left;
  }
  // Moves the contents out, so it can be called once per frame.
  KelmValue finish() { return is_map ? KelmValue::map(std::move(map)) : KelmValue::list(std::move(list)); }
};

// Reads the items of an already opened collection, and of everything nested in it.
Compact read_nested(CompactReader& in, Frame root) {
  // The back of the stack is the innermost open collection. For [[7]] the root has left 1, the
  // inner list is pushed with left 1, 7 brings it to 0, the next pass adds it to the root, and the
  // pass after that returns the root.
  std::vector<Frame> stack;
  stack.push_back(std::move(root));
  while (true) {
    Frame& top = stack.back();
    if (top.left == 0) {
      // top refers into the stack, so the result must be taken before the pop destroys the frame.
      KelmValue done = top.finish();
      stack.pop_back();
      if (stack.empty()) return done;
      stack.back().add(std::move(done));
      continue;
    }
    if (top.is_map) {
      // The key waits in its own frame while a nested value is read, and add uses it once that
      // value is complete.
      WF_TRY(top.pending_key, in.read_string());
    }
    WF_TRY(std::uint32_t kind, in.read_u32());
    if (kind == kList || kind == kMap) {
      WF_TRY(std::uint64_t count, in.read_u64());
      Frame child;
      child.is_map = kind == kMap;
      // The declared count sets only the countdown and reserves no memory; if the input runs out
      // first, the read fails.
      child.left = count;
      // Pushing may move the frames and leave top dangling, hence the jump back to fetch it again.
      stack.push_back(std::move(child));
      continue;
    }
    WF_TRY(KelmValue v, read_scalar(kind, in));
    top.add(std::move(v));
  }
}

Compact read_value(CompactReader& in) {
  WF_TRY(std::uint32_t kind, in.read_u32());
  if (kind != kList && kind != kMap) return read_scalar(kind, in);
  WF_TRY(std::uint64_t count, in.read_u64());
  Frame root;
  root.is_map = kind == kMap;
  root.left = count;
  return read_nested(in, std::move(root));
}

template <class T>
base::Result<T, KelmError> wrap(base::Result<T, CompactError> r) {
  if (!r) return base::Err(state_value_error(r.error()));
  return std::move(r).value();
}

// No kind number is read here; is_map alone decides whether keys are expected. The returned rest
// begins right after the last counted item.
base::Result<ValueSection, KelmError> read_section(BytesView bytes, bool is_map) {
  CompactReader in(bytes);
  auto count = in.read_u64();
  if (!count) return base::Err(state_value_error(count.error()));
  Frame root;
  root.is_map = is_map;
  root.left = *count;
  WF_TRY(KelmValue v, wrap(read_nested(in, std::move(root))));
  return ValueSection{std::move(v), in.rest()};
}

}  // namespace

KelmError state_value_error(CompactError error) {
  return KelmError::decode_error(std::string(kStateValueErrorPrefix) + std::string(compact_error_text(error)));
}

// The byte that container_type_from_state_value_byte maps back; the two switches must change
// together.
std::uint8_t state_value_type_byte(ContainerType type) {
  switch (type.kind()) {
    case ContainerKind::Text: return 0;
    case ContainerKind::Map: return 1;
    case ContainerKind::List: return 2;
    case ContainerKind::MovableList: return 3;
    case ContainerKind::Tree: return 4;
    case ContainerKind::Counter: return 5;
    case ContainerKind::Unknown: return type.code();
  }
  return type.code();
}

ContainerType container_type_from_state_value_byte(std::uint8_t byte) {
  switch (byte) {
    case 0: return ContainerType::text();
    case 1: return ContainerType::map();
    case 2: return ContainerType::list();
    case 3: return ContainerType::movable_list();
    case 4: return ContainerType::tree();
    case 5: return ContainerType::counter();
    default: return ContainerType::from_code(byte);
  }
}

// The type byte comes last in both forms. The counter is zigzag coded because it is signed: -1
// becomes the single byte 0x01.
void encode_container_id_value(const ContainerID& id, Bytes& out) {
  if (id.is_root()) {
    write_uleb128(out, 0);
    write_leb128_prefixed_bytes(out, id.name().view());
  } else {
    write_uleb128(out, 1);
    write_uleb128(out, id.peer());
    write_zigzag_i32(out, id.counter());
  }
  out.push_back(state_value_type_byte(id.container_type()));
}

void encode_state_value(const KelmValue& value, Bytes& out) {
  struct Entry {
    const std::string* key;  // a map entry's key, written before its value entry pops
    const KelmValue* value;
  };
  // Each entry holds either a key or a value, with the other pointer null. The pointers lead into
  // the value being encoded, so nothing is copied.
  std::vector<Entry> stack{{nullptr, &value}};
  while (!stack.empty()) {
    Entry e = stack.back();
    stack.pop_back();
    if (e.key) {
      write_leb128_prefixed_bytes(out, *e.key);
      continue;
    }
    const KelmValue& v = *e.value;
    if (v.is_list()) {
      write_uleb128(out, kList);
      const KelmList& list = v.as_list();
      write_uleb128(out, list.size());
      // The stack pops last in, first out, so [1, 2] is pushed as 2, then 1.
      for (auto it = list.rbegin(); it != list.rend(); ++it) stack.push_back({nullptr, &*it});
    } else if (v.is_map()) {
      write_uleb128(out, kMap);
      write_uleb128(out, v.as_map().size());
      auto entries = sorted_entries(v.as_map());
      for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // The value goes below its key so that the key is popped and written first. Both point at
        // the map's own entries, so they outlast the local vector.
        stack.push_back({nullptr, &(*it)->second});
        stack.push_back({&(*it)->first, nullptr});
      }
    } else {
      write_scalar(v, out);
    }
  }
}

// Gives the same bytes as encode_state_value on a map, less the leading kind number. An empty map
// is the single byte 0.
void encode_value_map(const KelmMap& map, Bytes& out) {
  write_uleb128(out, map.size());
  for (const auto* kv : sorted_entries(map)) {
    write_leb128_prefixed_bytes(out, kv->first);
    encode_state_value(kv->second, out);
  }
}

void encode_value_list(const KelmList& list, Bytes& out) {
  write_uleb128(out, list.size());
  for (const KelmValue& v : list) encode_state_value(v, out);
}

base::Result<KelmValue, KelmError> decode_state_value(CompactReader& in) { return wrap(read_value(in)); }
base::Result<std::string, KelmError> decode_state_string(CompactReader& in) { return wrap(in.read_string()); }
base::Result<ContainerID, KelmError> decode_container_id_value(CompactReader& in) {
  return wrap(read_state_container_id(in));
}
// Peer, then signed counter, with neither the variant number nor the type byte of a container id.
base::Result<ID, KelmError> decode_id_value(CompactReader& in) {
  auto peer = in.read_u64();
  if (!peer) return base::Err(state_value_error(peer.error()));
  auto counter = in.read_i32();
  if (!counter) return base::Err(state_value_error(counter.error()));
  return ID{*peer, *counter};
}

base::Result<ValueSection, KelmError> decode_value_list_section(BytesView bytes) { return read_section(bytes, false); }
base::Result<ValueSection, KelmError> decode_value_map_section(BytesView bytes) { return read_section(bytes, true); }

}  // namespace kelm
