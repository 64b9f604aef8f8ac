// The repair decision and its sending (repair.hpp). A safe form of ours: a version report that
// does not decode is counted every time but answered (and logged) at most once per 250 ms for
// its window or peer; answering each one would let a peer that sends garbage make the core
// answer and log every frame, the log growing without bound.
#include "app/window_sync/repair.hpp"

#include "app/window_sync/metrics.hpp"

namespace wrenfold::app::window_sync {

RepairTarget RepairTarget::window(std::string label) {
  return RepairTarget{window_key(label), std::move(label), std::nullopt};
}
RepairTarget RepairTarget::peer(std::string id) { return RepairTarget{external_key(id), std::nullopt, std::move(id)}; }

namespace {

using Kind = RepairPlan::Kind;

RepairPlan snapshot_plan(const RepairContext& ctx) {
  auto snapshot = ctx.source.export_snapshot();
  return {Kind::Snapshot, snapshot ? std::optional(std::move(snapshot).value()) : std::nullopt};
}

void count_comparison(CrdtSyncMetrics& metrics, std::optional<kelm::VersionOrder> core_vs_reported) {
  ++metrics.vv_checks;
  if (!core_vs_reported) ++metrics.concurrent;
  else if (*core_vs_reported == kelm::VersionOrder::Equal) ++metrics.equal;
  else if (*core_vs_reported == kelm::VersionOrder::Greater) ++metrics.local_ahead;
  else ++metrics.remote_ahead;
}

bool throttled(const std::optional<Clock::time_point>& last, Clock::time_point now) {
  return last && now - *last < kRepairThrottle;
}

}  // namespace

RepairPlan plan_vv_repair(const RepairContext& ctx, std::string_view key, kelm::BytesView reported_vv) {
  auto reported = kelm::VersionVector::decode(reported_vv);
  if (!reported) {
    ++ctx.metrics.invalid_vvs;
    // Answered at most once per throttle period, so a sender of garbage cannot make the core
    // answer (and log) every message it sends.
    auto& answered = ctx.state.invalid_vv_answered_at[std::string(key)];
    if (throttled(answered, ctx.now)) return {Kind::InSync, std::nullopt};
    answered = ctx.now;
    if (ctx.log.should_log(spdlog::level::warn))
      ctx.log.warn("Ignoring undecodable VV from peer for {}", ctx.kind_name);
    return {Kind::AnnounceVersion, std::nullopt};
  }
  const auto order = ctx.source.state_vv().partial_cmp(*reported);
  count_comparison(ctx.metrics, order);
  PeerSyncState& record = ctx.state.peers[std::string(key)];
  if (order == kelm::VersionOrder::Equal) {
    record.repair_attempts = 0;
    record.escalated = false;
    return {Kind::InSync, std::nullopt};
  }
  if (throttled(record.last_repair_at, ctx.now)) return {Kind::InSync, std::nullopt};
  if (record.repair_attempts >= kMaxRepairAttempts) {
    if (record.escalated) return {Kind::AnnounceVersion, std::nullopt};
    record.escalated = true;
    record.last_repair_at = ctx.now;
    return snapshot_plan(ctx);
  }
  ++record.repair_attempts;
  record.last_repair_at = ctx.now;
  if (order == kelm::VersionOrder::Less) return {Kind::AnnounceVersion, std::nullopt};
  auto updates = ctx.source.export_updates(*reported);
  if (!updates) {
    if (ctx.log.should_log(spdlog::level::warn))
      ctx.log.warn("CRDT repair export failed for {}: {}", ctx.kind_name, updates.error());
    record.escalated = true;
    return snapshot_plan(ctx);
  }
  if (updates->empty()) return {Kind::AnnounceVersion, std::nullopt};
  if (updates->size() > kMaxIncrementalRepairBytes) {
    record.escalated = true;
    return snapshot_plan(ctx);
  }
  return {Kind::Updates, std::move(updates).value()};
}

void resync_document(const RepairContext& ctx, const RepairTarget& target, kelm::BytesView reported_vv,
                     RepairSink& sink) {
  ++ctx.metrics.repair_requests;
  RepairPlan plan = plan_vv_repair(ctx, target.key, reported_vv);
  if (plan.kind == Kind::InSync) return;
  ++ctx.metrics.repair_responses;
  if (plan.kind == Kind::Snapshot) {
    record_snapshot_fallback(ctx.metrics, "repair-escalation", ctx.log);
    sink.notify_resync(target);
  }
  const kelm::Bytes none;
  const kelm::Bytes& bytes = plan.bytes ? *plan.bytes : none;
  if (target.window_label) {
    sink.send_to_window(*target.window_label, bytes);
    return;
  }
  if (!target.peer_id) return;
  if (bytes.empty()) sink.announce_version_to_peer(*target.peer_id);
  else sink.send_to_peer(*target.peer_id, bytes);
}

}  // namespace wrenfold::app::window_sync
