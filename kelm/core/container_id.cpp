/*
 * Converts container kinds and identifiers to text and bytes and back, and orders and hashes
 * identifiers. An identifier is either a root, with a name, or normal, with a peer and counter,
 * and the code branches on that before it touches the fields of one form. Parsers report malformed
 * input as an empty optional or an error, while new_root and decode_container_id panic. The name
 * rules of is_valid_root_name are applied only in new_root; the parsers build roots through the
 * unchecked ContainerID::root.
 */
#include "kelm/core/container_id.hpp"

#include "kelm/core/kelm_error.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {

std::string to_string(ContainerType type) {
  switch (type.kind()) {
    case ContainerKind::Text: return "Text";
    case ContainerKind::Map: return "Map";
    case ContainerKind::List: return "List";
    case ContainerKind::MovableList: return "MovableList";
    case ContainerKind::Tree: return "Tree";
    case ContainerKind::Counter: return "Counter";
    case ContainerKind::Unknown: break;
  }
  return "Unknown(" + std::to_string(type.code()) + ")";
}

// Tries the exact known names first, in two spellings each, then a code in parentheses. Other
// capitals, such as "MAP", match neither and give an error.
base::Result<ContainerType, KelmError> parse_container_type(std::string_view text) {
  struct Known {
    std::string_view upper, lower;
    ContainerType type;
  };
  static const Known kKnown[] = {
      {"Map", "map", ContainerType::map()},       {"List", "list", ContainerType::list()},
      {"Text", "text", ContainerType::text()},    {"Tree", "tree", ContainerType::tree()},
      {"Counter", "counter", ContainerType::counter()},
      {"MovableList", "movableList", ContainerType::movable_list()},
  };
  for (const auto& k : kKnown) {
    if (text == k.upper || text == k.lower) return k.type;
  }
  auto unknown_type = [&] {
    return base::Err(KelmError::decode_error("Unknown container type \"" + std::string(text) +
                                             "\". The valid options are Map|List|Text|Tree|MovableList."));
  };
  if (text.empty() || text.back() != ')') return unknown_type();
  // The text ends in ')', so any '(' found lies before it and the length taken below cannot go
  // under zero. For "Unknown(9)", open is 7 and the length is 10 - 7 - 2 = 1.
  auto open = text.find('(');
  if (open == std::string_view::npos) {
    return base::Err(KelmError::decode_error("Invalid container type string \"" + std::string(text) + "\""));
  }
  // The word before the code is not read: "Unknown(9)", "Foo(9)" and "(9)" all name code 9.
  std::string_view digits = text.substr(open + 1, text.size() - open - 2);
  // One plus sign is allowed, so "+9" means 9; a lone "+" is left empty and fails the next check.
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return unknown_type();
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return unknown_type();
    value = value * 10 + unsigned(c - '0');
    // Tested after each digit, so value never passes 2559 and a long run of digits cannot overflow
    // it.
    if (value > 255) return unknown_type();
  }
  // A low code comes back as the known kind: "Unknown(1)" gives List.
  return ContainerType::from_code(static_cast<std::uint8_t>(value));
}

ContainerID ContainerID::root(std::string_view name, ContainerType type) {
  return root(InternalString(name), type);
}

ContainerID ContainerID::root(InternalString name, ContainerType type) {
  ContainerID id;
  id.is_root_ = true;
  id.type_ = type;
  id.name_ = std::move(name);
  return id;
}

ContainerID ContainerID::normal(ID op, ContainerType type) {
  ContainerID id;
  id.is_root_ = false;
  id.type_ = type;
  id.peer_ = op.peer;
  id.counter_ = op.counter;
  return id;
}

// Compares the same fields as operator==, so two identifiers rank as equal only when they are
// equal. Kinds rank by their enum order rather than by code: Text (code 2) comes before Map (code
// 0).
std::strong_ordering operator<=>(const ContainerID& a, const ContainerID& b) {
  if (a.is_root_ != b.is_root_) return a.is_root_ ? std::strong_ordering::less : std::strong_ordering::greater;
  if (a.is_root_) {
    if (auto c = a.name_ <=> b.name_; c != 0) return c;
    return a.type_ <=> b.type_;
  }
  if (auto c = a.peer_ <=> b.peer_; c != 0) return c;
  if (auto c = a.counter_ <=> b.counter_; c != 0) return c;
  return a.type_ <=> b.type_;
}

std::size_t ContainerIDHash::operator()(const ContainerID& id) const {
  std::uint64_t h = id.is_root() ? std::hash<std::string_view>{}(id.name().view())
                                 : id_hash(id.id());
  // The kind is mixed in because equality looks at it: a Map and a List root of the same name are
  // different keys.
  h = (h ^ id.container_type().code()) * kPeerHashMultiplier;
  return static_cast<std::size_t>(rotl64(h, 26) ^ (id.is_root() ? 1 : 0));
}

namespace {
// The five bytes that begin the reserved names of mergeable child containers.
constexpr std::string_view kMergeablePrefix = "\xF0\x9F\xA4\x9D:";
}  // namespace

bool is_valid_root_name(std::string_view name) {
  if (name.empty()) return false;
  // substr stops at the end of the name, so one shorter than the prefix just compares unequal.
  if (name.substr(0, kMergeablePrefix.size()) == kMergeablePrefix) return false;
  // In UTF-8 neither '/' nor NUL appears inside a multi-byte character, so a byte scan is exact.
  for (char c : name) {
    if (c == '/' || c == '\0') return false;
  }
  return true;
}

ContainerID new_root(std::string_view name, ContainerType type) {
  if (!is_valid_root_name(name)) {
    panic("Invalid root container name, it should not be empty or contain '/' or '\\0'");
  }
  return ContainerID::root(name, type);
}

std::string to_string(const ContainerID& id) {
  // The name is written as it is, without escaping, so it may itself contain colons.
  if (id.is_root()) return "cid:root-" + id.name().str() + ":" + to_string(id.container_type());
  return "cid:" + to_string(id.id()) + ":" + to_string(id.container_type());
}

std::string debug_string(const ContainerID& id) {
  if (id.is_root()) {
    return "Root(" + debug_quoted(id.name().view()) + " " + to_string(id.container_type()) + ")";
  }
  return "Normal(" + to_string(id.container_type()) + " " + to_string(id.id()) + ")";
}

std::optional<ContainerID> parse_container_id(std::string_view text) {
  constexpr std::string_view kPrefix = "cid:";
  if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view rest = text.substr(kPrefix.size());
  if (rest.size() >= 5 && rest.substr(0, 5) == "root-") {
    std::string_view body = rest.substr(5);
    // Split at the last colon, since a name may hold colons and a printed kind has none:
    // "cid:root-a:b:Map" gives the name "a:b". A colon at 0 would mean an empty name, which is
    // refused.
    auto colon = body.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    auto type = parse_container_type(body.substr(colon + 1));
    if (!type) return std::nullopt;
    return ContainerID::root(body.substr(0, colon), *type);
  }
  auto colon = rest.find(':');
  // Exactly one colon may remain after the prefix: "3@12:List" splits into the op ID "3@12" and
  // the kind "List".
  if (colon == std::string_view::npos || rest.find(':', colon + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  auto id = parse_id_text(rest.substr(0, colon));
  if (!id) return std::nullopt;
  auto type = parse_container_type(rest.substr(colon + 1));
  if (!type) return std::nullopt;
  return ContainerID::normal(*id, *type);
}

void write_container_id(Bytes& out, const ContainerID& id) {
  if (id.is_root()) {
    // The top bit marks a root, so the reader can tell the forms apart from the first byte. The
    // root "cues" of kind Map becomes 80, 04 and the four name bytes.
    out.push_back(0x80 | id.container_type().code());
    std::string_view name = id.name().view();
    write_uleb128(out, name.size());
    append(out, as_bytes_view(name));
    return;
  }
  out.push_back(id.container_type().code());
  write_u64_le(out, id.peer());
  // The cast keeps the bits of a negative counter, and the reader casts them back: -1 is written
  // as FF FF FF FF.
  write_u32_le(out, static_cast<std::uint32_t>(id.counter()));
}

Bytes container_id_to_bytes(const ContainerID& id) {
  Bytes out;
  write_container_id(out, id);
  return out;
}

base::Result<ContainerID, KelmError> read_container_id(BytesView bytes) {
  auto fail = [] { return base::Err(KelmError::decode_error("Decode container id failed")); };
  if (bytes.empty()) return fail();
  std::uint8_t first = bytes[0];
  // Codes come from the low seven bits; the top bit marks the root form.
  ContainerType type = ContainerType::from_code(first & 0x7f);
  if (first & 0x80) {
    ByteReader reader(bytes.subspan(1));
    auto len = reader.read_uleb128_u64();
    // The name must fill the rest of the input exactly; both a short name and trailing bytes fail.
    if (!len || *len != reader.remaining()) return fail();
    BytesView name = reader.rest();
    if (!is_valid_utf8(name)) return fail();
    return ContainerID::root(as_string_view(name), type);
  }
  // One kind byte, eight for the peer and four for the counter. This check is what makes the
  // unchecked loads at offsets 1 and 9 stay inside the input.
  if (bytes.size() != 13) return fail();
  return ContainerID::normal(ID{load_u64_le(bytes.data() + 1),
                                static_cast<Counter>(load_u32_le(bytes.data() + 9))},
                             type);
}

// Turns a decoding error into a panic, so input that may be malformed belongs in read_container_id
// instead.
ContainerID decode_container_id(BytesView bytes) {
  auto id = read_container_id(bytes);
  if (!id) panic(kUnwrapErr);
  return std::move(id).value();
}

}  // namespace kelm
