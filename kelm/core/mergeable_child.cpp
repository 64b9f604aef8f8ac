/*
 * Encodes a map child's parent and key as a root container name, reads such names back, and makes
 * and checks the marker bytes stored for the child. A path starts with '@' plus peer and counter,
 * or '$' plus an escaped root name, and each level below adds '>' and an escaped key.
 * mergeable_child_id writes the path after the name prefix, and split_mergeable_child_id has
 * validate_path accept it before cutting at the last separator. resolve_map_value joins both
 * halves: it checks a marker, then derives the child id from the same parent and key.
 */
#include "kelm/core/mergeable_child.hpp"

#include <array>
#include <limits>

#include "kelm/core/bytes.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

// A digit's value is its position here. Writer and parser share the table, so capitals are refused
// on reading.
constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
// Goes first into the checksum input, so changing it would stop markers already stored from being
// recognised.
constexpr std::string_view kMarkerDomain = "kelm.mergeable.marker.v1";
constexpr std::uint8_t kMarkerMagic[4] = {0x00, 0x4B, 0x4D, 0x01};

// The zlib CRC-32 (reflected 0xEDB88320, initial and final complement).
class Crc32 {
 public:
  // May be called several times; the running state carries over from one piece to the next.
  void update(BytesView bytes) {
    // Built on the first call and kept. Entry i is the effect of shifting byte i through eight
    // single-bit steps, so the loop below handles a whole byte per lookup.
    static const std::array<std::uint32_t, 256> table = [] {
      std::array<std::uint32_t, 256> t{};
      for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        t[i] = c;
      }
      return t;
    }();
    for (std::uint8_t b : bytes) crc_ = table[(crc_ ^ b) & 0xFF] ^ (crc_ >> 8);
  }
  std::uint32_t finish() const { return ~crc_; }

 private:
  std::uint32_t crc_ = 0xFFFFFFFFu;
};

// Both the parent bytes and the key are preceded by their length, so moving a byte from one to the
// other changes the input. Only the low 24 bits are returned, which is what the marker's three
// check bytes can hold.
std::uint32_t marker_check(const ContainerID& parent, std::string_view key, std::uint8_t code) {
  Bytes input(kMarkerDomain.begin(), kMarkerDomain.end());
  Bytes parent_bytes = container_id_to_bytes(parent);
  write_uleb128(input, parent_bytes.size());
  append(input, parent_bytes);
  write_uleb128(input, key.size());
  append(input, as_bytes_view(key));
  input.push_back(code);
  Crc32 crc;
  crc.update(input);
  return crc.finish() & 0xFFFFFFu;
}

// Accepts one spelling per number: "0" is read, while "", "07" and "A" are not. Otherwise two
// different names could stand for the same parent.
std::optional<std::uint64_t> parse_base36(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    auto digit = kDigits.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    // Tests before multiplying, because value * 36 + digit would wrap silently and a too long text
    // would pass as a small number.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 36) return std::nullopt;
    value = value * 36 + digit;
  }
  return value;
}

std::optional<Counter> parse_base36_counter(std::string_view text) {
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  auto magnitude = parse_base36(text);
  if (!magnitude) return std::nullopt;
  if (negative) {
    // "-0" is refused as a second spelling of 0. The negative side reaches one further than the
    // positive, so 2147483648 is accepted only with a minus sign.
    if (*magnitude == 0 || *magnitude > 0x80000000ull) return std::nullopt;
    return static_cast<Counter>(-static_cast<std::int64_t>(*magnitude));
  }
  if (*magnitude > 0x7FFFFFFFull) return std::nullopt;
  return static_cast<Counter>(*magnitude);
}

// substr clamps to the text's length, so a text shorter than the prefix compares unequal and
// nothing is thrown.
bool has_prefix(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Byte positions of the unescaped '>' characters of a path.
std::vector<std::size_t> separators(std::string_view path) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\') {
      // Skips the escaped character, so in "a\>b>c" only position 4 is reported.
      ++i;
    } else if (path[i] == '>') {
      out.push_back(i);
    }
  }
  return out;
}

// No raw '/' or NUL, and every backslash starts one of the allowed escapes.
bool escapes_valid(std::string_view text, std::string_view allowed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '/' || c == '\0') return false;
    if (c == '\\') {
      // A backslash at the very end has nothing to escape and is refused too. Stepping over the
      // escaped character keeps the second half of "\\" from being read as the start of a new
      // escape.
      if (i + 1 >= text.size() || allowed.find(text[i + 1]) == std::string_view::npos) return false;
      ++i;
    }
  }
  return true;
}

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the end is copied as it is; text that passed escapes_valid has none.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    char e = text[++i];
    out.push_back(e == 's' ? '/' : e == '0' ? '\0' : e);
  }
  return out;
}

// Takes the text after '@', such as "1z:-5", which gives peer 71 and counter -5. The split is at
// the first colon, and a second one fails as a digit of the counter.
std::optional<ID> parse_normal_part(std::string_view part) {
  auto colon = part.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto peer = parse_base36(part.substr(0, colon));
  auto counter = parse_base36_counter(part.substr(colon + 1));
  if (!peer || !counter) return std::nullopt;
  return ID{*peer, *counter};
}

// A parent that is itself mergeable has its path continued instead of being nested behind '$', so
// the prefix is refused here. Only '>' and '\' may be escaped, since a valid root name holds no
// '/' or NUL.
bool root_part_valid(std::string_view name) {
  return !has_prefix(name, kMergeableNamePrefix) && escapes_valid(name, ">\\");
}

// What the intermediate ancestors' names add up to: i + 5 for every separator after the first.
std::uint64_t ancestor_total(const std::vector<std::size_t>& seps) {
  std::uint64_t total = 0;
  // The 5 is the byte length of kMergeableNamePrefix, so each term is the full name length of one
  // intermediate ancestor. For "$a>b>c>d" the separators are at 2, 4 and 6, and the total is 9 +
  // 11 = 20. The first separator ends the outermost parent, which has no such name.
  for (std::size_t k = 1; k < seps.size(); ++k) {
    std::uint64_t add = std::uint64_t(seps[k]) + 5;
    // Stops at the maximum, so a huge sum stays above the limit instead of wrapping below it.
    total = (total > std::numeric_limits<std::uint64_t>::max() - add) ? std::numeric_limits<std::uint64_t>::max()
                                                                      : total + add;
  }
  return total;
}

// The path of a valid mergeable name with its ancestor total, or nothing.
std::optional<std::uint64_t> validate_path(std::string_view path) {
  auto seps = separators(path);
  // A separator at 0 would leave the parent part empty, and parent[0] is read just below.
  if (seps.empty() || seps[0] == 0) return std::nullopt;
  std::string_view parent = path.substr(0, seps[0]);
  if (parent[0] == '@') {
    if (!parse_normal_part(parent.substr(1))) return std::nullopt;
  } else if (parent[0] == '$' && parent.size() > 1) {
    if (!root_part_valid(parent.substr(1))) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // Checks all keys in one pass: the unescaped '>' between levels is an ordinary character to
  // escapes_valid. An empty key is accepted.
  if (!escapes_valid(path.substr(seps[0] + 1), ">\\s0")) return std::nullopt;
  std::uint64_t total = ancestor_total(seps);
  if (total > kMergeableNameLimit) return std::nullopt;
  return total;
}

// Gives the path without judging it; callers that need a well-formed one pass it to validate_path.
std::optional<std::string_view> mergeable_path(const ContainerID& id) {
  if (!id.is_root() || !has_prefix(id.name().view(), kMergeableNamePrefix)) return std::nullopt;
  return id.name().view().substr(kMergeableNamePrefix.size());
}

}  // namespace

void write_base36(std::string& out, std::uint64_t value) {
  // The largest 64-bit value takes 13 base-36 digits, so 16 are enough.
  char digits[16];
  int n = 0;
  // Runs at least once so that 0 is written as "0". Digits come out lowest first and are then
  // copied backwards: 71 gives 'z', then '1', and is written "1z".
  do {
    digits[n++] = kDigits[value % 36];
    value /= 36;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

std::string escape_mergeable_part(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '>': out += "\\>"; break;
      case '/': out += "\\s"; break;
      case '\0': out += "\\0"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

ContainerID mergeable_child_id(const ContainerID& parent, std::string_view key, ContainerType kind) {
  if (parent.container_type() != ContainerType::map()) {
    panic("assertion `left == right` failed: mergeable child parent must be a map\n  left: " +
          to_string(parent.container_type()) + "\n right: Map");
  }
  std::string name(kMergeableNamePrefix);
  if (parent.is_normal()) {
    name += '@';
    write_base36(name, parent.peer());
    name += ':';
    // Widened to 64 bits before the sign is dropped, because the lowest 32-bit value has no
    // positive counterpart in 32 bits.
    std::int64_t c = parent.counter();
    if (c < 0) name += '-';
    write_base36(name, static_cast<std::uint64_t>(c < 0 ? -c : c));
  } else if (auto path = mergeable_path(parent)) {
    // Copied without escaping, since its parts are escaped already; doing it again would turn its
    // separators into key text.
    name += *path;
  } else {
    name += '$';
    name += escape_mergeable_part(parent.name().view());
  }
  name += '>';
  // Escaping turns a '>' inside the key into "\>", so it cannot be read as another level.
  name += escape_mergeable_part(key);
  return ContainerID::root(InternalString(name), kind);
}

bool is_mergeable_child_id(const ContainerID& id) {
  auto path = mergeable_path(id);
  return path && validate_path(*path).has_value();
}

std::optional<MergeableChildParts> split_mergeable_child_id(const ContainerID& id) {
  auto path = mergeable_path(id);
  if (!path || !validate_path(*path)) return std::nullopt;
  // Not empty here, because validate_path refuses a path without a separator; back() relies on
  // that.
  auto seps = separators(*path);
  std::size_t last = seps.back();
  std::string key = unescape(path->substr(last + 1));
  std::string_view parent_part = path->substr(0, last);
  // With more than one separator the parent is itself a mergeable child. Its name is the prefix
  // plus the path up to the last separator, left escaped: "$a>b>c" gives the parent path "$a>b"
  // and the key "c".
  if (seps.size() > 1) {
    std::string name(kMergeableNamePrefix);
    name += parent_part;
    return MergeableChildParts{ContainerID::root(InternalString(name), ContainerType::map()), std::move(key),
                               id.container_type()};
  }
  std::string parent_text = unescape(parent_part);
  std::string_view rest = std::string_view(parent_text).substr(1);
  if (parent_text[0] == '@') {
    auto op = parse_normal_part(rest);
    if (!op) return std::nullopt;
    return MergeableChildParts{ContainerID::normal(*op, ContainerType::map()), std::move(key), id.container_type()};
  }
  if (!is_valid_root_name(rest)) return std::nullopt;
  return MergeableChildParts{ContainerID::root(rest, ContainerType::map()), std::move(key), id.container_type()};
}

bool is_valid_mergeable_parent(const ContainerID& parent) {
  if (parent.container_type() != ContainerType::map()) return false;
  if (parent.is_normal()) return true;
  std::string_view name = parent.name().view();
  if (is_valid_root_name(name)) return true;
  auto path = mergeable_path(parent);
  if (!path) return false;
  auto total = validate_path(*path);
  // As a parent, this container becomes an intermediate ancestor, so its own name length joins the
  // total. For "$a>b" that is 0 + 9, the same 9 that ancestor_total finds in the child "$a>b>c".
  return total && *total + name.size() <= kMergeableNameLimit;
}

KelmValue mergeable_marker_value(const ContainerID& parent, std::string_view key, ContainerType kind) {
  Bytes marker(std::begin(kMarkerMagic), std::end(kMarkerMagic));
  marker.push_back(kind.code());
  std::uint32_t check = marker_check(parent, key, kind.code());
  // Highest byte first, the order mergeable_marker_kind reads: a check of 0xABCDEF is stored as AB
  // CD EF.
  marker.push_back(std::uint8_t(check >> 16));
  marker.push_back(std::uint8_t(check >> 8));
  marker.push_back(std::uint8_t(check));
  return KelmValue::binary(std::move(marker));
}

std::optional<ContainerType> mergeable_marker_kind(const ContainerID& parent, std::string_view key,
                                                   const KelmValue& value) {
  if (!value.is_binary()) return std::nullopt;
  const Bytes& b = value.as_binary();
  // The size is tested first, so the comparison and the fixed indexes below stay inside the value.
  if (b.size() != 8 || !std::equal(std::begin(kMarkerMagic), std::end(kMarkerMagic), b.begin())) return std::nullopt;
  std::uint8_t code = b[4];
  if (code > 5) return std::nullopt;
  std::uint32_t check = (std::uint32_t(b[5]) << 16) | (std::uint32_t(b[6]) << 8) | b[7];
  // The checksum covers parent and key, so a marker copied under another key or into another map
  // normally fails here and stays a plain binary value.
  if (check != marker_check(parent, key, code) || !is_valid_mergeable_parent(parent)) return std::nullopt;
  return ContainerType::from_code(code);
}

KelmValue resolve_map_value(const ContainerID& parent, std::string_view key, KelmValue value) {
  // A kind comes back only for a valid mergeable parent, which has to be a map, so the panic in
  // mergeable_child_id is not reached from here.
  if (auto kind = mergeable_marker_kind(parent, key, value)) {
    return KelmValue::container(mergeable_child_id(parent, key, *kind));
  }
  return value;
}

}  // namespace kelm
