// Operation identifiers: who made an operation (PeerID) and its per-peer number (Counter).
//
//   kelm::ID id{12, 3};                         // counter 3 of peer 12, text "3@12"
//   auto parsed = kelm::parse_id_text("3@12");  // Result<ID, KelmError>
//   kelm::Bytes key = kelm::id_to_key_bytes(id);  // 12-byte big-endian key
//   kelm::CounterSpan span{10, 20};             // counters 10..19 (forward; start > end runs down)
//
// Identifiers are plain values; ID orders by peer, then counter.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"

namespace kelm {

class KelmError;

using PeerID = std::uint64_t;
using Counter = std::int32_t;
using Lamport = std::uint32_t;

inline constexpr PeerID kPeerIdMax = ~PeerID(0);

// End of a run that starts at counter and is len long, saturating at the Counter range.
inline Counter saturating_counter_add(Counter counter, std::int64_t len) {
  std::int64_t end = std::int64_t(counter) + len;
  if (end > INT32_MAX) return INT32_MAX;
  if (end < INT32_MIN) return INT32_MIN;
  return static_cast<Counter>(end);
}

struct ID {
  PeerID peer = 0;
  Counter counter = 0;

  ID inc(std::int64_t n) const { return ID{peer, saturating_counter_add(counter, n)}; }
  friend bool operator==(const ID&, const ID&) = default;
  friend auto operator<=>(const ID&, const ID&) = default;
};

struct IdLp {
  PeerID peer = 0;
  Lamport lamport = 0;
  friend bool operator==(const IdLp&, const IdLp&) = default;
  // Orders by lamport first, then by peer: the tie-break of concurrent edits.
  friend std::strong_ordering operator<=>(const IdLp& a, const IdLp& b) {
    if (auto c = a.lamport <=> b.lamport; c != 0) return c;
    return a.peer <=> b.peer;
  }
};

struct IdFull {
  PeerID peer = 0;
  Lamport lamport = 0;
  Counter counter = 0;
  ID id() const { return ID{peer, counter}; }
  IdLp idlp() const { return IdLp{peer, lamport}; }
  friend bool operator==(const IdFull&, const IdFull&) = default;
};

struct CounterSpan {
  Counter start = 0;
  Counter end = 0;

  bool is_forward() const { return start < end; }
  // The absolute difference of start and end.
  std::uint32_t content_len() const {
    std::int64_t d = std::int64_t(end) - std::int64_t(start);
    return static_cast<std::uint32_t>(d < 0 ? -d : d);
  }
  Counter min() const { return start < end ? start : (start == end ? start : end + 1); }
  // Exclusive upper bound of the counters covered.
  Counter norm_end() const { return start < end ? end : start + (start == end ? 0 : 1); }
  bool contains(Counter c) const {
    return start < end ? (c >= start && c < end) : (c <= start && c > end);
  }
  // The sub-span from..to counted from start in the span's own direction; stops on bad bounds.
  CounterSpan slice(std::uint32_t from, std::uint32_t to) const;
  friend bool operator==(const CounterSpan&, const CounterSpan&) = default;
};

struct IdSpan {
  PeerID peer = 0;
  CounterSpan counter;

  IdSpan() = default;
  IdSpan(PeerID p, Counter start, Counter end) : peer(p), counter{start, end} {}
  IdSpan(PeerID p, CounterSpan span) : peer(p), counter(span) {}
  ID id_start() const { return ID{peer, counter.start}; }
  ID id_last() const { return ID{peer, counter.norm_end() - 1}; }
  ID id_end() const { return ID{peer, counter.end}; }
  std::uint32_t atom_len() const { return counter.content_len(); }
  bool contains(ID id) const { return id.peer == peer && counter.contains(id.counter); }
  friend bool operator==(const IdSpan&, const IdSpan&) = default;
};

struct TreeID {
  PeerID peer = 0;
  Counter counter = 0;
  ID id() const { return ID{peer, counter}; }
  friend bool operator==(const TreeID&, const TreeID&) = default;
  friend auto operator<=>(const TreeID&, const TreeID&) = default;
};

// An IdLp whose lamport is never 2^32 - 1, so that value can mark an absent compact id.
class CompactIdLp {
 public:
  static constexpr Lamport kExcluded = ~Lamport(0);
  // Stops when lamport is the excluded value.
  static CompactIdLp make(PeerID peer, Lamport lamport);
  static std::optional<CompactIdLp> try_new(PeerID peer, Lamport lamport);
  IdLp to_idlp() const { return IdLp{peer_, lamport_}; }
  PeerID peer() const { return peer_; }
  Lamport lamport() const { return lamport_; }
  friend bool operator==(const CompactIdLp&, const CompactIdLp&) = default;

 private:
  CompactIdLp(PeerID p, Lamport l) : peer_(p), lamport_(l) {}
  PeerID peer_;
  Lamport lamport_;
};

// An ID whose counter is never 2^31 - 1.
class CompactId {
 public:
  static constexpr Counter kExcluded = INT32_MAX;
  static std::optional<CompactId> try_new(PeerID peer, Counter counter);
  ID to_id() const { return ID{peer_, counter_}; }
  PeerID peer() const { return peer_; }
  Counter counter() const { return counter_; }
  friend bool operator==(const CompactId&, const CompactId&) = default;

 private:
  CompactId(PeerID p, Counter c) : peer_(p), counter_(c) {}
  PeerID peer_;
  Counter counter_;
};

// Text forms: "3@12" (ID, TreeID), "L7@12" (IdLp) and the structure forms of the others.
std::string to_string(ID id);
std::string to_string(IdLp id);
std::string to_string(TreeID id);
std::string debug_string(ID id);  // same as to_string
std::string debug_string(IdLp id);
std::string debug_string(const IdFull& id);   // IdFull { peer: 1, lamport: 2, counter: 3 }
std::string debug_string(const IdSpan& span);  // IdSpan { peer: 1, counter: 0..5 }
std::string debug_string(const CounterSpan& span);  // 0..5
std::string debug_string(TreeID id);          // TreeID { peer: 1, counter: 2 }

// counter@peer; any malformed text is DecodeError "Invalid ID format".
base::Result<ID, KelmError> parse_id_text(std::string_view text);

// Peer big-endian u64, then counter big-endian i32: byte order sorts by peer, then counter.
Bytes id_to_key_bytes(ID id);
// The inverse; stops unless given exactly 12 bytes (only our own keys reach it).
ID id_from_key_bytes(BytesView bytes);

// Peer-keyed tables hash their keys this way (fixed, so every build agrees).
inline constexpr std::uint64_t kPeerHashMultiplier = 0xf1357aea2e62a9c5ULL;
inline std::uint64_t rotl64(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
inline std::uint64_t peer_hash(PeerID peer) { return rotl64(peer * kPeerHashMultiplier, 26); }
inline std::uint64_t id_hash(ID id) {
  std::uint64_t h = id.peer * kPeerHashMultiplier;
  h = (h + static_cast<std::uint32_t>(id.counter)) * kPeerHashMultiplier;
  return rotl64(h, 26);
}
struct PeerHash {
  std::size_t operator()(PeerID peer) const { return static_cast<std::size_t>(peer_hash(peer)); }
};
struct IdHash {
  std::size_t operator()(ID id) const { return static_cast<std::size_t>(id_hash(id)); }
};

}  // namespace kelm
