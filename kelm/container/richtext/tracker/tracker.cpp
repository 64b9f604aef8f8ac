#include "kelm/container/richtext/tracker/tracker.hpp"

#include <algorithm>

#include "kelm/core/panic.hpp"

namespace kelm {

Tracker::Tracker() {
  FugueSpan unknown;
  unknown.id = IdFull{kPeerIdMax, 0xFFFFFFFFu, 0};
  unknown.content = RichtextChunk::unknown(kUnknownLen);
  rope_.push(unknown);
}

void Tracker::raise(VersionVector& v, PeerID peer, Counter end) {
  if (end > 0 && v.get_or_zero(peer) < end) v.insert(peer, end);
}

void Tracker::insert(IdFull op, std::uint64_t pos, RichtextChunk content, bool update_versions) {
  if (op.peer == kPeerIdMax) op.lamport = 0xFFFFFFFFu;
  FugueSpan span;
  span.id = op;
  span.content = content;
  rope_.insert(pos, span);
  auto len = static_cast<Counter>(content.len());
  push_entry(op.peer, op.counter, Entry{Entry::Kind::Insert, len});
  if (update_versions) {
    Counter end = saturating_counter_add(op.counter, len);
    raise(current_, op.peer, end);
    raise(applied_, op.peer, end);
  }
}

void Tracker::forward_now(PeerID peer, Counter from, Counter to) {
  std::vector<SpanStatusUpdate> updates;
  collect(peer, from, to, true, updates);
  rope_.update(updates, false);
}

void Tracker::insert_unit(IdFull op, std::uint64_t pos, RichtextChunk content) {
  if (applied_.get_or_zero(op.peer) > op.counter) {
    Counter cur = current_.get_or_zero(op.peer);
    if (op.counter < 0 || current_.empty() || cur <= op.counter) forward_now(op.peer, cur, op.counter + 1);
    raise(current_, op.peer, saturating_counter_add(op.counter, 1));
    return;
  }
  insert(op, pos, content, true);
}

void Tracker::remove(ID op, ID target, std::uint64_t pos, std::uint64_t len, bool reversed) {
  if (len == 0) return;
  PeerID p = op.peer;
  Counter c = op.counter;
  Counter last = saturating_counter_add(c, static_cast<std::int64_t>(len) - 1);
  Counter u = applied_.get_or_zero(p);
  if (c < u) {
    Counter cur = current_.get_or_zero(p);
    if (cur <= last) forward_now(p, cur, saturating_counter_add(c, static_cast<std::int64_t>(len)));
    if (last < u) {
      raise(current_, p, saturating_counter_add(last, 1));
      return;
    }
    auto k = static_cast<std::uint64_t>(u - c);
    len -= k;
    if (!reversed) target.counter = saturating_counter_add(target.counter, static_cast<std::int64_t>(k));
    c = u;
  }
  std::vector<Entry> pieces;
  rope_.remove(target, pos, len, reversed, [&](const FugueSpan& s) {
    auto n = static_cast<Counter>(s.rle_len());
    Entry e{Entry::Kind::Delete, n, s.id.peer, s.id.counter, saturating_counter_add(s.id.counter, n)};
    if (reversed) {
      e.target_start = saturating_counter_add(s.id.counter, n - 1);
      e.target_end = saturating_counter_add(s.id.counter, -1);
    }
    if (s.id.peer == kPeerIdMax) deleted_unknown_ = true;
    pieces.push_back(e);
  });
  Counter r = c;
  for (const Entry& e : pieces) {
    push_entry(p, r, e);
    r = saturating_counter_add(r, e.len);
  }
  Counter end = saturating_counter_add(c, static_cast<std::int64_t>(len));
  raise(current_, p, end);
  raise(applied_, p, end);
}

void Tracker::move_item(IdFull op, ID deleted_id, std::uint64_t from_pos, std::uint64_t to_pos) {
  if (applied_.get_or_zero(op.peer) > op.counter) {
    Counter cur = current_.get_or_zero(op.peer);
    if (op.counter < 0 || current_.empty() || cur <= op.counter) forward_now(op.peer, cur, op.counter + 1);
    raise(current_, op.peer, saturating_counter_add(op.counter, 1));
    return;
  }
  std::optional<ID> taken;
  rope_.remove(deleted_id, from_pos, 1, false, [&](const FugueSpan& s) {
    taken = ID{s.id.peer, s.id.counter};
    if (s.id.peer == kPeerIdMax) deleted_unknown_ = true;
  });
  if (op.peer == kPeerIdMax) op.lamport = 0xFFFFFFFFu;
  FugueSpan anchor;
  anchor.id = op;
  anchor.content = RichtextChunk::move_anchor();
  rope_.insert(to_pos, anchor);
  if (!taken) panic(kUnwrapNone);
  push_entry(op.peer, op.counter, Entry{Entry::Kind::Move, 1, taken->peer, taken->counter, taken->counter + 1});
  if (op.counter < 0x7FFFFFFF) {
    raise(current_, op.peer, op.counter + 1);
    raise(applied_, op.peer, op.counter + 1);
  }
}

void Tracker::collect(PeerID peer, Counter from, Counter to, bool forward, std::vector<SpanStatusUpdate>& out) const {
  auto per_peer = index_.find(peer);
  if (per_peer == index_.end() || from >= to) return;
  const auto& entries = per_peer->second;
  auto it = entries.upper_bound(from);
  if (it != entries.begin()) --it;
  std::int16_t delta = forward ? 1 : -1;
  for (; it != entries.end() && it->first < to; ++it) {
    Counter start = it->first;
    const Entry& e = it->second;
    Counter a = std::max(from, start);
    Counter b = std::min<Counter>(to, saturating_counter_add(start, e.len));
    if (a >= b) continue;
    switch (e.kind) {
      case Entry::Kind::Insert:
        out.push_back({peer, a, b, 0, !forward});
        break;
      case Entry::Kind::Delete: {
        Counter off_a = a - start, off_b = b - start;
        bool rev = e.target_start > e.target_end;
        Counter ts = rev ? e.target_start - off_a : e.target_start + off_a;
        Counter te = rev ? e.target_start - off_b : e.target_start + off_b;
        out.push_back({e.target_peer, ts, te, delta, std::nullopt});
        break;
      }
      case Entry::Kind::Move:
        out.push_back({e.target_peer, e.target_start, e.target_end, delta, std::nullopt});
        out.push_back({peer, start, start + 1, 0, !forward});
        break;
    }
  }
}

void Tracker::checkout(const VersionVector& version, bool on_diff_status) {
  if (on_diff_status) rope_.clear_diff_status();
  VersionVector old = current_;
  std::vector<SpanStatusUpdate> updates;
  for (auto& [peer, end] : old.sorted_entries()) {
    Counter t = std::max<Counter>(0, version.get_or_zero(peer));
    if (end > 0 && t < end) collect(peer, t, end, false, updates);
  }
  for (auto& [peer, end] : version.sorted_entries()) {
    Counter w = std::max<Counter>(0, old.get_or_zero(peer));
    if (end > 0 && w < end) collect(peer, w, end, true, updates);
  }
  if (!on_diff_status) current_ = version;
  rope_.update(updates, on_diff_status);
}

}  // namespace kelm
