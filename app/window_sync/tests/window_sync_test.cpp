/*
 * Drives the repair, record, export and periodic-task code without windows, network or real time.
 * A Fixture keeps the sync state, counters, captured log and recording sink across reports; a
 * report runs through resync_document, and the test then reads what the sink and the counters
 * hold. Time is a plain value moved by hand, and VirtualClock does the same for run_every, so
 * throttling and skipped ticks can be checked exactly. SizedSource replaces the engine document
 * where only the size of an export matters.
 */
#include <sstream>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include "app/window_sync/metrics.hpp"
#include "app/window_sync/periodic_task.hpp"
#include "app/window_sync/kelm_repair_source.hpp"
#include "kelm/txn/transaction.hpp"

namespace wrenfold::app::window_sync {
namespace {

using namespace std::chrono_literals;
using kelm::KelmDoc;
using kelm::KelmValue;

// A failed ASSERT in this helper ends the helper, not the test that called it; the test is still
// reported as failed.
void set(KelmDoc& doc, const std::string& key, double value) {
  ASSERT_TRUE(doc.edit([&](kelm::Transaction& t) { return doc.get_map("root").insert(&t, key, KelmValue(value)); }).ok());
}

// Log lines as text, one per line, without time stamps.
struct CapturedLog {
  // The sink keeps a reference to this stream, so it is declared before the logger and destroyed
  // after it.
  std::ostringstream out;
  std::shared_ptr<spdlog::logger> logger;
  CapturedLog() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    // Level and text only: a line reads "warning CRDT ...", which lets the tests compare whole
    // lines.
    sink->set_pattern("%l %v");
    logger = std::make_shared<spdlog::logger>("sync_test", sink);
    logger->set_level(spdlog::level::info);
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }
};

struct Sent {
  std::string to;
  std::string what;  // "update", "snapshot", "empty", "announce", "resync"
  std::size_t size = 0;
  // The size is compared too, so an entry written with two fields equals only a record of size 0,
  // such as a notice or an empty update.
  bool operator==(const Sent&) const = default;
};

struct RecordingSink final : RepairSink {
  std::vector<Sent> sent;
  std::vector<kelm::Bytes> payloads;  // one per send to a window or peer
  kelm::Bytes last;
  void send_to_window(std::string_view label, const kelm::Bytes& update) override {
    // A window has no announcement call of its own: resync_document sends it an empty update
    // instead, recorded here as "empty".
    sent.push_back({std::string(label), update.empty() ? "empty" : "bytes", update.size()});
    payloads.push_back(update);
    last = update;
  }
  void send_to_peer(std::string_view peer, const kelm::Bytes& update) override {
    // No "empty" case is needed here, because resync_document turns an empty answer to a peer into
    // announce_version_to_peer.
    sent.push_back({std::string(peer), "bytes", update.size()});
    last = update;
  }
  void announce_version_to_peer(std::string_view peer) override { sent.push_back({std::string(peer), "announce"}); }
  void notify_resync(const RepairTarget& target) override { sent.push_back({target.key, "resync"}); }
};

// A core whose version and the window's stay concurrent: each side has an edit the other lacks.
struct ConcurrentPair {
  // The differing peer numbers give each edit its own entry in the version vectors, so neither
  // vector covers the other.
  KelmDoc core{1};
  KelmDoc window{2};
  ConcurrentPair() {
    set(core, "a", 1);
    set(window, "b", 2);
  }
  kelm::Bytes window_vv() const { return window.oplog_vv().encode(); }
};

struct Fixture {
  DocSyncState state;
  CrdtSyncMetrics metrics;
  CapturedLog log;
  RecordingSink sink;
  // Starts at the clock's epoch, so the times in a test read as offsets from zero.
  Clock::time_point now{};
  void report(const RepairSource& source, const RepairTarget& target, const kelm::Bytes& vv) {
    // The context is rebuilt for each report because it holds the time by value, while state and
    // metrics are references and carry over.
    RepairContext ctx{state, metrics, source, "Show", now, *log.logger};
    resync_document(ctx, target, vv, sink);
  }
};

TEST(WindowSyncRepair, SixUpdatesThenOneSnapshotThenAnnouncementsUntilEqual) {
  ConcurrentPair docs;
  KelmRepairSource source(docs.core);
  Fixture f;
  const auto target = RepairTarget::window("Document:1-Pdf");
  for (int i = 0; i < 9; ++i) {
    f.report(source, target, docs.window_vv());
    // 300 ms is past the 250 ms throttle, so none of the nine reports is held back.
    f.now += 300ms;
  }
  // Nine reports give ten entries: six updates, the resync notice with its snapshot, and two empty
  // updates.
  ASSERT_EQ(f.sink.sent.size(), 10u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(f.sink.sent[i].to, "Document:1-Pdf");
    EXPECT_EQ(f.sink.sent[i].what, "bytes") << i;
  }
  // The notice carries the target's key with its "window:" prefix, while the sends carry the bare
  // label.
  EXPECT_EQ(f.sink.sent[6], (Sent{"window:Document:1-Pdf", "resync"}));
  EXPECT_EQ(f.sink.sent[7].what, "bytes");  // the snapshot
  EXPECT_EQ(f.sink.sent[8].what, "empty");
  EXPECT_EQ(f.sink.sent[9].what, "empty");
  EXPECT_EQ(f.metrics.snapshot_fallbacks, 1u);
  EXPECT_EQ(f.metrics.snapshot_fallback_reasons.at("repair-escalation"), 1u);
  EXPECT_EQ(f.metrics.repair_requests, 9u);
  EXPECT_EQ(f.metrics.repair_responses, 9u);
  EXPECT_EQ(f.metrics.concurrent, 9u);
  // Updates and announcements log nothing, so the fallback is the only line. It says repairs=7
  // because the response is counted before the fallback is recorded: six updates plus this
  // snapshot.
  EXPECT_EQ(f.log.lines(),
            std::vector<std::string>{"warning CRDT snapshot fallback: reason=repair-escalation incremental_updates=0 "
                                     "incremental_bytes=0 repairs=7 pending_imports=0 import_errors=0 invalid_vvs=0"});

  // The snapshot holds everything the core holds.
  KelmDoc fresh(3);
  // Index 6 is the snapshot, since the resync notice adds to sent but not to payloads.
  ASSERT_TRUE(fresh.import(f.sink.payloads[6]).ok());
  EXPECT_EQ(fresh.oplog_vv(), docs.core.oplog_vv());

  // An equal report resets the cycle: the next difference gets an update again.
  f.report(source, target, docs.core.oplog_vv().encode());
  // Equal versions need no answer, so the number of entries stays at ten.
  EXPECT_EQ(f.sink.sent.size(), 10u);
  EXPECT_EQ(f.metrics.equal, 1u);
  f.now += 300ms;
  f.report(source, target, docs.window_vv());
  ASSERT_EQ(f.sink.sent.size(), 11u);
  EXPECT_EQ(f.sink.sent.back().what, "bytes");
  // Counted from zero again: without the reset the attempts would still stand at 6 and the answer
  // would be an announcement.
  EXPECT_EQ(f.state.peers.at("window:Document:1-Pdf").repair_attempts, 1u);
}

TEST(WindowSyncRepair, AnUpdateAnswerHoldsWhatTheWindowLacks) {
  ConcurrentPair docs;
  KelmRepairSource source(docs.core);
  Fixture f;
  f.report(source, RepairTarget::window("Document:1-Widgets"), docs.window_vv());
  ASSERT_EQ(f.sink.sent.size(), 1u);
  ASSERT_TRUE(docs.window.import(f.sink.last).ok());
  // Greater, not Equal: the window now has the core's edit as well, but the core still lacks the
  // window's.
  EXPECT_TRUE(docs.window.oplog_vv().partial_cmp(docs.core.oplog_vv()) == kelm::VersionOrder::Greater);
}

TEST(WindowSyncRepair, ReportsWithinTheThrottleAreCountedButAnswerNothing) {
  ConcurrentPair docs;
  KelmRepairSource source(docs.core);
  Fixture f;
  const auto target = RepairTarget::window("Document:1-Pdf");
  f.report(source, target, docs.window_vv());
  // 100 ms after the first answer is inside the 250 ms throttle.
  f.now += 100ms;
  f.report(source, target, docs.window_vv());
  EXPECT_EQ(f.sink.sent.size(), 1u);
  EXPECT_EQ(f.metrics.repair_requests, 2u);
  // The comparison is counted before the throttle is tested, so both reports show up here but only
  // one in repair_responses.
  EXPECT_EQ(f.metrics.vv_checks, 2u);
  EXPECT_EQ(f.metrics.concurrent, 2u);
  EXPECT_EQ(f.metrics.repair_responses, 1u);
}

// The core has nothing the peer lacks, so the useful answer is its own version, from which the
// peer can tell what to send. The attempts are still counted, and the seventh report escalates to
// a snapshot.
TEST(WindowSyncRepair, ARemoteThatIsAheadGetsSixAnnouncementsThenASnapshot) {
  KelmDoc core(1), window(2);
  set(window, "b", 2);
  KelmRepairSource source(core);
  Fixture f;
  const auto target = RepairTarget::peer("peer-7");
  for (int i = 0; i < 8; ++i, f.now += 300ms) f.report(source, target, window.oplog_vv().encode());
  std::vector<std::string> what;
  for (const auto& s : f.sink.sent) what.push_back(s.what);
  // The "bytes" entry shows that even the snapshot of an empty document is not empty; otherwise
  // resync_document would have announced the version there.
  EXPECT_EQ(what, (std::vector<std::string>{"announce", "announce", "announce", "announce", "announce", "announce",
                                            "resync", "bytes", "announce"}));
  // The resync notice names the key "external:peer-7", the other calls the bare identifier.
  for (const auto& s : f.sink.sent) EXPECT_TRUE(s.to == "peer-7" || s.to == "external:peer-7");
  EXPECT_EQ(f.metrics.remote_ahead, 8u);
}

// A source whose update has a chosen size, so the size limit can be tested without building a
// document of 8 MiB.
struct SizedSource final : RepairSource {
  std::size_t size;
  kelm::VersionVector state_vv() const override { return {{1, 5}}; }
  base::Result<kelm::Bytes, std::string> export_updates(const kelm::VersionVector&) const override {
    return kelm::Bytes(size, 7);
  }
  base::Result<kelm::Bytes, std::string> export_snapshot() const override { return kelm::Bytes{1, 2, 3}; }
};

TEST(WindowSyncRepair, AMissingPartBeyondEightMebibytesGetsASnapshotAtOnce) {
  // The report stands at 2 where the source stands at 5 for the same peer, so the core is strictly
  // ahead and an export is tried.
  const kelm::Bytes behind = kelm::VersionVector{{1, 2}}.encode();
  struct Case {
    std::size_t size;
    RepairPlan::Kind kind;
  };
  // The limit itself still goes out as an update; one byte more makes a snapshot. This happens on
  // the first attempt, without waiting for six failures.
  for (Case c : {Case{8'388'608, RepairPlan::Kind::Updates}, Case{8'388'609, RepairPlan::Kind::Snapshot}}) {
    SizedSource source;
    source.size = c.size;
    // A new state for each case, or the first case's repair time would throttle the second.
    Fixture f;
    RepairContext ctx{f.state, f.metrics, source, "Show", f.now, *f.log.logger};
    RepairPlan plan = plan_vv_repair(ctx, "window:Document:1-Pdf", behind);
    EXPECT_EQ(plan.kind, c.kind) << c.size;
    ASSERT_TRUE(plan.bytes);
    // The update has the chosen size; 3 is the length of the fixed snapshot.
    EXPECT_EQ(plan.bytes->size(), c.kind == RepairPlan::Kind::Updates ? c.size : 3u);
  }
}

// Reports arrive at 0, 100 and 400 ms. The first is answered, the second falls within 250 ms of
// that answer, and the third is 400 ms after it and is answered again.
TEST(WindowSyncRepair, UndecodableReportsAreAnsweredWithAnAnnouncementAtMostOncePerThrottle) {
  KelmDoc core(1);
  KelmRepairSource source(core);
  Fixture f;
  const kelm::Bytes garbage{0xff, 0xff, 0xff};
  const auto target = RepairTarget::window("Document:1-Pdf");
  RepairContext session{f.state, f.metrics, source, "Session", f.now, *f.log.logger};
  resync_document(session, target, garbage, f.sink);
  // The existing context keeps its old time, so moving the clock needs a new context.
  f.now += 100ms;
  RepairContext soon{f.state, f.metrics, source, "Session", f.now, *f.log.logger};
  resync_document(soon, target, garbage, f.sink);
  f.now += 300ms;
  RepairContext later{f.state, f.metrics, source, "Session", f.now, *f.log.logger};
  resync_document(later, target, garbage, f.sink);
  EXPECT_EQ(f.sink.sent, (std::vector<Sent>{{"Document:1-Pdf", "empty"}, {"Document:1-Pdf", "empty"}}));
  // All three are counted as undecodable, including the one that got no answer.
  EXPECT_EQ(f.metrics.invalid_vvs, 3u);
  EXPECT_EQ(f.metrics.repair_responses, 2u);
  // The undecodable path returns before it looks up a peer record; its answer times are kept in
  // invalid_vv_answered_at.
  EXPECT_TRUE(f.state.peers.empty());
  EXPECT_EQ(f.log.lines(), (std::vector<std::string>{"warning Ignoring undecodable VV from peer for Session",
                                                     "warning Ignoring undecodable VV from peer for Session"}));
}

TEST(WindowSyncRecords, GenerationsArePerWindowAndKindAndNeverGoBack) {
  DocSyncState show, session;
  struct Step {
    DocSyncState* state;
    std::uint64_t generation;
    bool accepted;
  };
  // The session accepts 1 while the show already stands at 2, because each state keeps its own
  // record for the label. A repeated 2 passes, and only a lower number is refused.
  for (Step s : {Step{&show, 2, true}, Step{&show, 1, false}, Step{&show, 2, true}, Step{&session, 1, true},
                 Step{&show, 3, true}, Step{&session, 0, false}})
    EXPECT_EQ(record_window_generation(*s.state, "Document:1-Pdf", s.generation), s.accepted) << s.generation;
  EXPECT_EQ(show.peers.at("window:Document:1-Pdf").generation, 3u);
  // A window created anew under the label starts counting again.
  forget_window(show, "Document:1-Pdf");
  // Without forget_window this 1 would be refused against the remembered 3.
  EXPECT_TRUE(record_window_generation(show, "Document:1-Pdf", 1));
  // Another label has its own record, which starts at 0, and 0 is not lower than that.
  EXPECT_TRUE(record_window_generation(show, "Document:1-Widgets", 0));
}

TEST(WindowSyncExport, OnlyTheCoresOwnNewOperationsAreExportedOnce) {
  KelmDoc core(1);
  set(core, "loaded", 1);
  KelmDoc window(2);
  ASSERT_TRUE(window.import(core.export_blob(kelm::ExportSnapshot{}).value()).ok());
  set(window, "window-edit", 5);
  // An empty version vector asks for the window's whole history, so the core is also handed
  // changes it already has, and the import still succeeds.
  ASSERT_TRUE(core.import(window.export_updates({}).value()).ok());

  DocSyncState state;
  CrdtSyncMetrics metrics;
  // Marks "loaded" as already passed on; the window got it through the snapshot.
  record_local_peer_counter(state, core);
  // The imported window edit does not count either, as only the core's own counter is compared.
  EXPECT_FALSE(export_document_updates(state, metrics, core, "Show").value());
  // Three inserts in one edit, to show that they leave together in a single blob.
  ASSERT_TRUE(core.edit([&](kelm::Transaction& t) -> base::Result<void, kelm::KelmError> {
                    auto map = core.get_map("root");
                    WF_TRY_VOID(map.insert(&t, "x", KelmValue(1.0)));
                    WF_TRY_VOID(map.insert(&t, "y", KelmValue(2.0)));
                    return map.insert(&t, "z", KelmValue(3.0));
                  }).ok());
  auto blob = export_document_updates(state, metrics, core, "Show").value();
  ASSERT_TRUE(blob);
  EXPECT_EQ(metrics.incremental_updates, 1u);
  EXPECT_EQ(metrics.incremental_bytes, blob->size());
  ASSERT_TRUE(window.import(*blob).ok());
  // The blob holds only the core's new operations, which is enough because the window already has
  // all the rest.
  EXPECT_EQ(window.get_deep_value().value(), core.get_deep_value().value());
  EXPECT_EQ(window.oplog_vv().get_or_zero(1), core.oplog_vv().get_or_zero(1));
  // The counter moved up with the export, so the same operations are not sent twice.
  EXPECT_FALSE(export_document_updates(state, metrics, core, "Show").value());
  EXPECT_EQ(metrics.incremental_updates, 1u);
}

TEST(WindowSyncMetrics, TheMinuteLineListsEveryCounterAndEachFallbackReason) {
  CrdtSyncMetrics metrics;
  CapturedLog log;
  // With no fallback recorded this writes the counter line alone.
  log_crdt_sync_metrics(metrics, *log.logger);
  metrics.vv_checks = 4;
  metrics.invalid_vvs = 2;
  record_snapshot_fallback(metrics, "repair-escalation", *log.logger);
  // Drops the first counter line and the warning from record_snapshot_fallback, leaving only the
  // output of the next call to compare.
  log.out.str("");
  log_crdt_sync_metrics(metrics, *log.logger);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "info CRDT sync metrics: incremental_updates=0 incremental_bytes=0 vv_checks=4 equal=0 "
                             "local_ahead=0 remote_ahead=0 concurrent=0 repair_requests=0 repair_responses=0 "
                             "snapshot_fallbacks=1 pending_imports=0 import_errors=0 invalid_vvs=2",
                             "warning CRDT snapshot fallback reason=repair-escalation count=1"}));
}

// Virtual time: sleeping moves the clock to the wake-up time.
struct VirtualClock {
  Clock::time_point now{};
  TaskClock task_clock(asio::io_context& io) {
    return TaskClock{[this] { return now; }, [this, &io](Clock::time_point at) -> asio::awaitable<void> {
                       // A wake-up time already past leaves the clock alone, so virtual time does
                       // not run backwards.
                       if (at > now) now = at;
                       // Posting suspends the coroutine and resumes it from the io_context, as a
                       // real timer would, but without waiting.
                       co_await asio::post(io, asio::use_awaitable);
                     }};
  }
};

TEST(WindowSyncMetricsTask, StepsRunAtOnceAndThenEveryMinuteUntilTheyStop) {
  asio::io_context io;
  VirtualClock clock;
  std::vector<Clock::duration> ran;
  asio::co_spawn(io,
                 run_every(clock.task_clock(io), 60s,
                           [&]() -> asio::awaitable<bool> {
                             ran.push_back(clock.now.time_since_epoch());
                             // The fourth step is slow: the tick it overran is skipped.
                             if (ran.size() == 4) clock.now += 70s;
                             // The sixth run returns false, which ends run_every and leaves
                             // io.run() without work, so it returns.
                             co_return ran.size() < 6;
                           }),
                 asio::detached);
  io.run();
  // The fourth step starts at 180 s and ends at 250 s. The next due time, 240 s, has passed by
  // then, so the fifth run comes at 300 s, back on the minute grid instead of at 310 s.
  EXPECT_EQ(ran, (std::vector<Clock::duration>{0s, 60s, 120s, 180s, 300s, 360s}));
}

}  // namespace
}  // namespace wrenfold::app::window_sync
