/*
 * Turns operation identifiers into text and 12-byte keys and back, cuts counter spans, and checks
 * the values given to the compact identifiers. Malformed text and the try_new functions report
 * failure through their return value, while a rejected slice, a key of the wrong length or an
 * excluded lamport given to make panics.
 */
#include "kelm/core/ids.hpp"

#include <charconv>

#include "kelm/core/kelm_error.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {

// Offsets count from start in the direction the span runs: slice(2, 5) of 10..20 gives 12..15, and
// of 20..10 gives 18..15.
CounterSpan CounterSpan::slice(std::uint32_t from, std::uint32_t to) const {
  if (from > to) panic("assertion failed: from <= to");
  if (to - from > content_len()) panic("assertion failed: len <= self.content_len()");
  if (start < end) {
    return CounterSpan{saturating_counter_add(start, from), saturating_counter_add(start, to)};
  }
  return CounterSpan{saturating_counter_add(start, -std::int64_t(from)),
                     saturating_counter_add(start, -std::int64_t(to))};
}

CompactIdLp CompactIdLp::make(PeerID peer, Lamport lamport) {
  if (lamport == kExcluded) panic(kUnwrapNone);
  return CompactIdLp(peer, lamport);
}

std::optional<CompactIdLp> CompactIdLp::try_new(PeerID peer, Lamport lamport) {
  // The constructor is private, so this test and the one in make keep the excluded lamport out.
  if (lamport == kExcluded) return std::nullopt;
  return CompactIdLp(peer, lamport);
}

std::optional<CompactId> CompactId::try_new(PeerID peer, Counter counter) {
  if (counter == kExcluded) return std::nullopt;
  return CompactId(peer, counter);
}

std::string to_string(ID id) { return std::to_string(id.counter) + "@" + std::to_string(id.peer); }
std::string to_string(IdLp id) { return "L" + std::to_string(id.lamport) + "@" + std::to_string(id.peer); }
std::string to_string(TreeID id) { return to_string(id.id()); }
std::string debug_string(ID id) { return to_string(id); }
std::string debug_string(IdLp id) { return to_string(id); }
std::string debug_string(const IdFull& id) {
  return "IdFull { peer: " + std::to_string(id.peer) + ", lamport: " + std::to_string(id.lamport) +
         ", counter: " + std::to_string(id.counter) + " }";
}
std::string debug_string(const CounterSpan& span) {
  return std::to_string(span.start) + ".." + std::to_string(span.end);
}
std::string debug_string(const IdSpan& span) {
  return "IdSpan { peer: " + std::to_string(span.peer) + ", counter: " + debug_string(span.counter) + " }";
}
std::string debug_string(TreeID id) {
  return "TreeID { peer: " + std::to_string(id.peer) + ", counter: " + std::to_string(id.counter) + " }";
}

namespace {

// Decimal with an optional sign; no empty number, no lone sign, no overflow.
template <class T>
std::optional<T> parse_decimal(std::string_view text, bool allow_minus) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  // Without allow_minus a leading minus stays in the text and fails the digit test below, so a
  // peer of -1 is refused while +1 passes.
  if (text[0] == '+' || (allow_minus && text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Parse the magnitude as unsigned 64 bits, then check it fits.
  std::uint64_t magnitude = 0;
  // Only digits are left, so this fails just when the number does not fit 64 bits, as with
  // 18446744073709551616.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  if constexpr (std::is_signed_v<T>) {
    // The limits are those of a 32-bit Counter, with one more on the negative side: -2147483648
    // parses, 2147483648 does not.
    std::uint64_t limit = negative ? std::uint64_t(INT32_MAX) + 1 : std::uint64_t(INT32_MAX);
    if (magnitude > limit) return std::nullopt;
    return static_cast<T>(negative ? -std::int64_t(magnitude) : std::int64_t(magnitude));
  } else {
    return static_cast<T>(magnitude);
  }
}

}  // namespace

base::Result<ID, KelmError> parse_id_text(std::string_view text) {
  auto fail = [] { return base::Err(KelmError::decode_error("Invalid ID format")); };
  auto at = text.find('@');
  // A second @ is refused here; an empty side, as in @12, gets past this test and fails in
  // parse_decimal.
  if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return fail();
  auto counter = parse_decimal<Counter>(text.substr(0, at), true);
  auto peer = parse_decimal<PeerID>(text.substr(at + 1), false);
  if (!counter || !peer) return fail();
  return ID{*peer, *counter};
}

Bytes id_to_key_bytes(ID id) {
  Bytes out;
  out.reserve(12);
  write_u64_be(out, id.peer);
  // The cast keeps the bit pattern, so counter -1 becomes ff ff ff ff and sorts after the
  // non-negative counters.
  write_u32_be(out, static_cast<std::uint32_t>(id.counter));
  return out;
}

ID id_from_key_bytes(BytesView bytes) {
  if (bytes.size() != 12) {
    panic("Invalid ID bytes. Expected 12 bytes but got " + std::to_string(bytes.size()) + " bytes");
  }
  return ID{load_u64_be(bytes.data()), static_cast<Counter>(load_u32_be(bytes.data() + 8))};
}

}  // namespace kelm
