/*
 * Implements the parts of the dynamic value that need care with depth: assignment, destruction,
 * deep equality, size estimation and debug text, along with base64 and tagged-text conversion.
 * Walks over nested lists and maps keep their pending work in a heap vector, so call-stack use
 * does not grow with nesting. Those walks hold plain pointers into the value tree, which must stay
 * alive and unchanged until they return. Tagged text is a prefix plus a body, and the binary form
 * goes through the base64 pair here, whose decoder accepts just what the encoder can produce.
 */
#include "kelm/core/kelm_value.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/numbers/number_text.hpp"
#include "kelm/core/internal_string.hpp"

namespace kelm {

KelmValue& KelmValue::operator=(const KelmValue& other) {
  if (this != &other) {
    // The copy comes first because other may sit inside this value's own payload, as in v =
    // v.as_list()[0]. Move assignment drops the old payload before it reads its source, which
    // would then be gone; the copy keeps its own reference.
    KelmValue copy(other);
    *this = std::move(copy);
  }
  return *this;
}

namespace {

// Moves the elements of a list or map this value holds alone onto the work vector.
void take_children(KelmValue& value, std::vector<KelmValue>& work) {
  if (value.is_list()) {
    auto& payload = value.list_value();
    // A count above 1 means another handle still needs the elements. A count of 0 is the null
    // handle a move leaves behind, so this test must come before payload-> is used.
    if (payload.use_count() != 1 || payload->empty()) return;
    auto& items = payload.make_mut();
    for (auto& item : items) work.push_back(std::move(item));
    // Swapping with a temporary destroys the moved-from elements and frees their storage here,
    // leaving the payload empty for its owner's destructor.
    KelmList().swap(items);
  } else if (value.is_map()) {
    auto& payload = value.map_value();
    if (payload.use_count() != 1 || payload->empty()) return;
    auto& entries = payload.make_mut();
    for (auto& entry : entries) work.push_back(std::move(entry.second));
    KelmMap().swap(entries);
  }
}

// Values being destroyed one inside another on this thread. Up to the limit a list or map goes
// the ordinary way, its elements with it (no work list, nothing moved); below that, values are
// taken apart on a work list, so any depth destroys in bounded stack.
constexpr int kNestedDropLimit = 32;
thread_local int nested_drops = 0;

}  // namespace

void KelmValue::drop_nested() noexcept {
  // Resetting the variant runs the element destructors, which re-enter this method with the
  // counter one higher. A chain of 40 nested lists thus recurses through 32 of them, and the 33rd
  // takes the work-list path below.
  if (nested_drops < kNestedDropLimit) {
    ++nested_drops;
    v_.emplace<std::monostate>();
    --nested_drops;
    return;
  }
  std::vector<KelmValue> work;
  take_children(*this, work);
  while (!work.empty()) {
    // The value is moved out and popped before its children are taken, because take_children
    // pushes onto the same vector and may reallocate it.
    KelmValue last = std::move(work.back());
    work.pop_back();
    take_children(last, work);
    // `last` now holds an empty or still-shared payload, so its destruction cannot recurse.
  }
}

bool value_eq(const KelmValue& a, const KelmValue& b) {
  // Pairs still to be compared. The order in which they are popped does not affect the answer,
  // since one mismatch anywhere makes the whole result false.
  std::vector<std::pair<const KelmValue*, const KelmValue*>> stack{{&a, &b}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    if (x->kind() != y->kind()) return false;
    switch (x->kind()) {
      case ValueKind::Null: break;
      case ValueKind::Bool:
        if (x->as_bool() != y->as_bool()) return false;
        break;
      case ValueKind::I64:
        if (x->as_i64() != y->as_i64()) return false;
        break;
      case ValueKind::Double: {
        double dx = x->as_double(), dy = y->as_double();
        if (!(dx == dy || (std::isnan(dx) && std::isnan(dy)))) return false;
        break;
      }
      case ValueKind::Binary:
        if (!x->binary_value().same_handle(y->binary_value()) && x->as_binary() != y->as_binary()) return false;
        break;
      case ValueKind::String:
        if (!x->string_value().same_handle(y->string_value()) && x->as_string() != y->as_string()) return false;
        break;
      case ValueKind::List: {
        // Two handles to one payload are equal without looking inside, which spares the walk over
        // large shared subtrees.
        if (x->list_value().same_handle(y->list_value())) break;
        const auto& lx = x->as_list();
        const auto& ly = y->as_list();
        if (lx.size() != ly.size()) return false;
        for (std::size_t i = 0; i < lx.size(); ++i) stack.emplace_back(&lx[i], &ly[i]);
        break;
      }
      case ValueKind::Map: {
        if (x->map_value().same_handle(y->map_value())) break;
        const auto& mx = x->as_map();
        const auto& my = y->as_map();
        if (mx.size() != my.size()) return false;
        // With equal sizes and unique keys, finding every key of mx in my proves that the key sets
        // match, so no reverse lookup is needed.
        for (const auto& [key, value] : mx) {
          auto it = my.find(key);
          if (it == my.end()) return false;
          stack.emplace_back(&value, &it->second);
        }
        break;
      }
      case ValueKind::Container:
        if (!(x->as_container() == y->as_container())) return false;
        break;
    }
  }
  return true;
}

// The starting 24 covers the outermost value alone; nested ones are paid for by their parent's
// per-slot charge. A list with capacity 2 holding two integers gives 24 + 40 + 2 * 24 = 112. A
// payload reached through several handles is counted once for each.
std::uint64_t estimate_value_size(const KelmValue& value) {
  std::uint64_t total = 24;
  // Compares against the room left before adding, so the sum sticks at the maximum instead of
  // wrapping to a small number.
  auto add = [&total](std::uint64_t n) { total = (total > ~std::uint64_t(0) - n) ? ~std::uint64_t(0) : total + n; };
  std::vector<const KelmValue*> stack{&value};
  while (!stack.empty()) {
    const KelmValue* v = stack.back();
    stack.pop_back();
    switch (v->kind()) {
      case ValueKind::Binary:
        add(40);
        add(v->as_binary().capacity());
        break;
      case ValueKind::String:
        add(40);
        add(v->string_value()->capacity() < v->as_string().size() ? v->as_string().size()
                                                                     : v->string_value()->capacity());
        break;
      case ValueKind::List:
        add(40);
        add(24 * std::uint64_t(v->as_list().capacity()));
        for (const auto& item : v->as_list()) stack.push_back(&item);
        break;
      case ValueKind::Map:
        add(48);
        add(64 * std::uint64_t(v->as_map().size()));
        for (const auto& [key, item] : v->as_map()) {
          add(key.capacity());  // reserved, not used, bytes
          stack.push_back(&item);
        }
        break;
      case ValueKind::Container:
        if (v->as_container().is_root()) add(v->as_container().name().size());
        break;
      default: break;
    }
  }
  return total;
}

// A counter reads as the double 0.0, not an integer, and an unknown kind falls out of the switch
// to Null.
KelmValue empty_value_of_kind(ContainerType type) {
  switch (type.kind()) {
    case ContainerKind::Text: return KelmValue::string("");
    case ContainerKind::Map: return KelmValue::map({});
    case ContainerKind::List:
    case ContainerKind::MovableList:
    case ContainerKind::Tree: return KelmValue::list({});
    case ContainerKind::Counter: return KelmValue(0.0);
    case ContainerKind::Unknown: break;
  }
  return KelmValue();
}

namespace {

int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

base::Result<Bytes, std::string> decode_binary_base64(std::string_view text) {
  if (text.size() % 4 != 0) return base::Err(std::string("Invalid binary base64 length"));
  Bytes out;
  if (text.empty()) return out;
  int padding = 0;
  // The length is a nonzero multiple of 4 here, so size - 2 is in range. An '=' in that place
  // claims two padding characters; whether the last one really is '=' is checked further down.
  if (text[text.size() - 2] == '=') padding = 2;
  else if (text.back() == '=') padding = 1;
  out.reserve(text.size() / 4 * 3 - padding);
  const std::string_view bad_char = "Invalid binary base64 character";
  // Only the final group may hold padding. An '=' in any earlier group has no digit value and
  // fails as a bad character.
  std::size_t full = text.size() - (padding ? 4 : 0);
  for (std::size_t i = 0; i < full; i += 4) {
    int d[4];
    for (int k = 0; k < 4; ++k) {
      d[k] = base64_digit(text[i + k]);
      if (d[k] < 0) return base::Err(std::string(bad_char));
    }
    std::uint32_t group = std::uint32_t(d[0]) << 18 | std::uint32_t(d[1]) << 12 | std::uint32_t(d[2]) << 6 | d[3];
    out.push_back(group >> 16);
    out.push_back((group >> 8) & 0xff);
    out.push_back(group & 0xff);
  }
  if (padding) {
    std::string_view last = text.substr(full);
    int d0 = base64_digit(last[0]), d1 = base64_digit(last[1]);
    if (d0 < 0 || d1 < 0) return base::Err(std::string(bad_char));
    if (padding == 2) {
      if (last[3] != '=') return base::Err(std::string("Invalid binary base64 padding"));
      // One byte needs 8 of the 12 bits in two digits, so the low 4 must be zero. "TQ==" (19, 16)
      // decodes to 77, while "TR==" (19, 17) is refused, so no two texts decode to the same bytes.
      if (d1 & 0x0f) return base::Err(std::string("Invalid binary base64 non-zero padding bits"));
      out.push_back(std::uint8_t(d0 << 2 | d1 >> 4));
    } else {
      int d2 = base64_digit(last[2]);
      if (d2 < 0) return base::Err(std::string(bad_char));
      // Two bytes use 16 of 18 bits, leaving 2 that must be zero. "TWE=" has digits 19, 22, 4 and
      // gives 77 and 97.
      if (d2 & 0x03) return base::Err(std::string("Invalid binary base64 non-zero padding bits"));
      out.push_back(std::uint8_t(d0 << 2 | d1 >> 4));
      out.push_back(std::uint8_t((d1 & 0x0f) << 4 | d2 >> 2));
    }
  }
  return out;
}

std::string encode_binary_base64(BytesView bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t g = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    out += kAlphabet[g >> 18];
    out += kAlphabet[(g >> 12) & 63];
    out += kAlphabet[(g >> 6) & 63];
    out += kAlphabet[g & 63];
  }
  // The loop leaves 0, 1 or 2 bytes. Shifting them to the top of the group makes the unused low
  // bits zero, as the decoder demands: the single byte 77 becomes digits 19 and 16, "TQ==".
  if (bytes.size() - i == 1) {
    std::uint32_t g = std::uint32_t(bytes[i]) << 16;
    out += kAlphabet[g >> 18];
    out += kAlphabet[(g >> 12) & 63];
    out += "==";
  } else if (bytes.size() - i == 2) {
    std::uint32_t g = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8;
    out += kAlphabet[g >> 18];
    out += kAlphabet[(g >> 12) & 63];
    out += kAlphabet[(g >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<Bytes> binary_from_tagged_text(std::string_view text) {
  // The prefix is 12 bytes long, so a text that is the prefix alone passes and yields empty bytes
  // rather than nullopt.
  if (text.size() <= 11 || text.substr(0, kBinaryTagPrefix.size()) != kBinaryTagPrefix) return std::nullopt;
  auto bytes = decode_binary_base64(text.substr(kBinaryTagPrefix.size()));
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

std::optional<ContainerID> container_from_tagged_text(std::string_view text) {
  // The binary prefix begins with this same 5-byte prefix, so a tagged binary gets past this test
  // too and is handed to parse_container_id.
  if (text.size() < 5 || text.substr(0, kValueTagPrefix.size()) != kValueTagPrefix) return std::nullopt;
  return parse_container_id(text.substr(kValueTagPrefix.size()));
}

std::string binary_to_tagged_text(BytesView bytes) {
  return std::string(kBinaryTagPrefix) + encode_binary_base64(bytes);
}

std::string container_to_tagged_text(const ContainerID& id) {
  return std::string(kValueTagPrefix) + to_string(id);
}

std::string debug_double(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  // The shortest digits that read back as the same double, laid out as printf's %g lays out
  // that many significant digits, and ".0" on a plain integral text.
  const auto decimal = base::shortest_decimal(d);
  const std::string& digits = decimal.digits;
  const int count = static_cast<int>(digits.size());
  const int point = count + decimal.exponent;  // digits before the decimal point
  std::string s = std::signbit(d) ? "-" : "";
  // Exponent form is used below 1e-4 or when the digits stop short of the decimal point. Digits
  // "12" with exponent 1 have count 2 and point 3, and 3 - 1 >= 2 gives "1.2e+02". Past this test
  // point never exceeds count, so the last branch needs no zero filling.
  if (point - 1 < -4 || point - 1 >= count) {
    s += digits.substr(0, 1);
    if (count > 1) s += "." + digits.substr(1);
    const int e = point - 1;
    s += e < 0 ? "e-" : "e+";
    // The exponent has at least two digits, as printf writes it: 5 becomes "05".
    if (std::abs(e) < 10) s += '0';
    s += std::to_string(std::abs(e));
  } else if (point <= 0) {
    // Digits "1" with exponent -3 have point -2, so two zeros go in front: "0.001".
    s += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else {
    s += digits.substr(0, static_cast<std::size_t>(point));
    if (point < count) s += "." + digits.substr(static_cast<std::size_t>(point));
  }
  // Reached without a point or exponent when point equals count: "15" with exponent 0 becomes
  // "15.0".
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

std::string debug_string(const KelmValue& value) {
  // Written with an explicit stack of pending pieces so deep values cannot exhaust the call stack.
  std::string out;
  struct Item {
    const KelmValue* value;
    std::string text;  // literal text when value is null
  };
  std::vector<Item> stack{{&value, {}}};
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    if (!item.value) {
      out += item.text;
      continue;
    }
    const KelmValue& v = *item.value;
    switch (v.kind()) {
      case ValueKind::Null: out += "Null"; break;
      case ValueKind::Bool: out += v.as_bool() ? "Bool(true)" : "Bool(false)"; break;
      case ValueKind::Double: out += "Double(" + debug_double(v.as_double()) + ")"; break;
      case ValueKind::I64: out += "I64(" + std::to_string(v.as_i64()) + ")"; break;
      case ValueKind::Binary: {
        out += "Binary(KelmBinaryValue([";
        const auto& b = v.as_binary();
        for (std::size_t i = 0; i < b.size(); ++i) out += (i ? ", " : "") + std::to_string(b[i]);
        out += "]))";
        break;
      }
      case ValueKind::String: out += "String(KelmStringValue(" + debug_quoted(v.as_string()) + "))"; break;
      case ValueKind::List: {
        out += "List(KelmListValue([";
        // The stack pops in reverse, so the closing text goes on first and the elements follow
        // from last to first. For two elements the pushes are "]))", second, ", ", first, which
        // print in reading order.
        stack.push_back({nullptr, "]))"});
        const auto& l = v.as_list();
        for (std::size_t i = l.size(); i-- > 0;) {
          stack.push_back({&l[i], {}});
          if (i) stack.push_back({nullptr, ", "});
        }
        break;
      }
      case ValueKind::Map: {
        out += "Map(KelmMapValue({";
        stack.push_back({nullptr, "}))"});
        // The map's iterators only go forward, so entry pointers are collected first to allow the
        // backward walk. The output keeps the map's iteration order; keys are not sorted.
        std::vector<const std::pair<const std::string, KelmValue>*> entries;
        for (const auto& e : v.as_map()) entries.push_back(&e);
        for (std::size_t i = entries.size(); i-- > 0;) {
          stack.push_back({&entries[i]->second, {}});
          stack.push_back({nullptr, (i ? ", " : "") + debug_quoted(entries[i]->first) + ": "});
        }
        break;
      }
      case ValueKind::Container: out += "Container(" + debug_string(v.as_container()) + ")"; break;
    }
  }
  return out;
}

}  // namespace kelm
