/*
 * Exercises actors through `ActorRef` on a pool of four threads, or on an `io_context` where the
 * test must control who runs the handlers. The message structs and actors come first, then the
 * fixture, then the tests. Tests about queued messages share one pattern: send `Hold`, wait until
 * its handler has begun, act on the mailbox while the actor is blocked, then open the gate. A gate
 * left closed would keep a pool thread blocked and hang the fixture's `join`.
 */
#include "app/actor/actor.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

namespace wrenfold::actor {
// Named rather than anonymous: GCC warns about coroutine frames of internal-linkage types.
namespace tests {

using namespace std::chrono_literals;

// Keeps an actor busy: its handler says when it has begun, then waits until the test opens it.
struct Gate {
  // The promises are declared before the futures because members are initialised in this order and
  // each future is taken from its promise.
  std::promise<void> began, opened;
  std::shared_future<void> until_open = opened.get_future().share();
  std::future<void> until_begun = began.get_future();
  void open() { opened.set_value(); }
};

struct Add {
  int by;
  using Reply = int;
};
struct Get {
  using Reply = int;
};
struct Record {
  int sender;
  int sequence;
  using Reply = void;
};
struct Hold {
  std::shared_ptr<Gate> gate;
  using Reply = void;
};
struct Fail {
  using Reply = base::Result<int, std::string>;
};
struct Nap {
  int id;
  using Reply = void;
};

struct Counter {
  explicit Counter(std::shared_ptr<std::vector<std::string>> trace = nullptr)
      : trace(std::move(trace)) {}

  int handle(Add m) { return value += m.by; }
  int handle(Get) { return value; }
  void handle(Record m) { received.push_back(m); }
  // Blocks a pool thread outright instead of awaiting; the pool's other threads still run
  // completions and time-outs. A gate serves one `Hold` only, as setting `began` a second time
  // would throw.
  void handle(Hold m) {
    m.gate->began.set_value();
    m.gate->until_open.wait();
  }
  base::Result<int, std::string> handle(Fail) { return base::Err(std::string("no such cue")); }
  // Needs a `trace`, which is null by default. The timer wait suspends the coroutine and frees the
  // thread, leaving 5 ms in which a second message could wrongly begin.
  asio::awaitable<void> handle(Nap m) {
    trace->push_back("begin " + std::to_string(m.id));
    asio::steady_timer timer(co_await asio::this_coro::executor, 5ms);
    co_await timer.async_wait(asio::use_awaitable);
    trace->push_back("end " + std::to_string(m.id));
  }

  int value = 0;
  std::vector<Record> received;
  std::shared_ptr<std::vector<std::string>> trace;
};

struct RecordedOrder {
  using Reply = std::vector<Record>;
};
// The using-declaration is required: the overload declared here would otherwise hide all of
// `Counter`'s handlers.
struct OrderedCounter : Counter {
  using Counter::handle;
  std::vector<Record> handle(RecordedOrder) { return received; }
};

struct Probe {
  using Reply = bool;
};
struct Checker {
  int touched = 0;
  asio::awaitable<bool> handle(Probe) {
    // A plain increment on purpose, so that two handlers running at once would be a data race for
    // ThreadSanitizer to report.
    ++touched;
    auto executor = co_await asio::this_coro::executor;
    // `target` gives null when the coroutine's executor is not a strand, and the reply is then
    // false.
    auto* strand = executor.target<Mailbox::Strand>();
    co_return strand && strand->running_in_this_thread();
  }
};

class ActorTest : public ::testing::Test {
 protected:
  // Waits for drains and replies still on the pool after the test body has returned.
  ~ActorTest() override { pool.join(); }
  template <class A, class M>
  AskResult<typename M::Reply> ask(const ActorRef<A>& ref, M message) {
    // Blocks the test thread until the reply comes, so it suits only actors whose executor is run
    // by other threads, as the pool's is.
    return ref.ask(std::move(message), asio::use_future).get();
  }
  asio::thread_pool pool{4};
};

TEST_F(ActorTest, AskReturnsTheTypedReplyAndTellIsHandledInTurn) {
  auto counter = spawn<Counter>(pool.get_executor());
  ASSERT_TRUE(counter.tell(Add{2}));
  auto reply = ask(counter, Add{3});
  ASSERT_TRUE(reply);
  // The earlier tell was queued first, so the value is already 2 when 3 is added.
  EXPECT_EQ(*reply, 5);
  EXPECT_EQ(*ask(counter, Get{}), 5);
  EXPECT_TRUE(ask(counter, Record{0, 0}));
}

struct RunShort {
  using Reply = void;
};
struct ShortOfMemory {
  void handle(RunShort) { throw std::bad_alloc(); }
};

// Swallowed, it left the mailbox claimed by a drain that had ended: every later message waited
// for ever.
TEST(ActorShortageTest, AHandlerThatRunsShortOfMemoryReachesTheRuntime) {
  asio::io_context io;
  auto actor = spawn<ShortOfMemory>(io.get_executor());
  ASSERT_TRUE(actor.tell(RunShort{}));
  // The handler runs inside `run` on this thread, which is why the exception can be caught here.
  EXPECT_THROW(io.run(), std::bad_alloc);
}

TEST_F(ActorTest, SendFailuresCarryTheirFixedTexts) {
  struct Case {
    const char* what;
    ActorSendError error;
    const char* text;
  };
  const Case cases[] = {
      {"not running", ActorSendError::not_running(), "actor not running"},
      {"stopped", ActorSendError::stopped(), "actor stopped"},
      {"restarting", ActorSendError::restarting(), "actor restarting"},
      {"full", ActorSendError::mailbox_full(), "mailbox full"},
      {"timeout", ActorSendError::timeout(), "timeout"},
      {"handler", ActorSendError::handler_error("File Parse Error"), "File Parse Error"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.text, c.text) << c.what;
}

TEST_F(ActorTest, AReferenceWithoutActorAnswersNotRunning) {
  ActorRef<Counter> nobody;
  EXPECT_EQ(ask(nobody, Get{}).error(), ActorSendError::not_running());
  EXPECT_EQ(nobody.tell(Add{1}).error(), ActorSendError::not_running());
}

TEST_F(ActorTest, AFullMailboxRefusesAskAndTellUntilItDrains) {
  auto counter = spawn<Counter>(pool.get_executor());
  auto gate = std::make_shared<Gate>();
  auto busy = counter.ask(Hold{gate}, asio::use_future);
  // Once the handler has begun, `Hold` has left the queue and no longer takes up one of its
  // places.
  gate->until_begun.wait();
  std::vector<std::future<AskResult<int>>> queued;
  for (std::size_t i = 0; i < kMailboxCapacity; ++i)
    queued.push_back(counter.ask(Add{1}, asio::use_future));
  // All 64 places are taken, so this ask is refused at once and does not wait for the gate.
  EXPECT_EQ(ask(counter, Add{1}).error(), ActorSendError::mailbox_full());
  EXPECT_EQ(counter.tell(Add{1}).error(), ActorSendError::mailbox_full());
  gate->open();
  EXPECT_TRUE(busy.get());
  // Each reply is the running total, from 1 for the first to 64 for the last. The two refused
  // messages added nothing, so the `Get` below reads 64.
  for (std::size_t i = 0; i < queued.size(); ++i) EXPECT_EQ(*queued[i].get(), int(i) + 1);
  EXPECT_EQ(*ask(counter, Get{}), int(kMailboxCapacity));
}

TEST_F(ActorTest, AnAskPastItsTimeOutAnswersTimeoutAndTheActorCarriesOn) {
  auto counter = spawn<Counter>(pool.get_executor());
  auto gate = std::make_shared<Gate>();
  auto busy = counter.ask(Hold{gate}, asio::use_future);
  gate->until_begun.wait();
  // The actor is blocked, so only the timer can answer this ask; `Add` itself stays in the queue.
  auto late = counter.ask(Add{1}, 10ms, asio::use_future).get();
  EXPECT_EQ(late.error(), ActorSendError::timeout());
  gate->open();
  // The timed-out message was still handled in its turn.
  EXPECT_EQ(*counter.ask(Get{}, 5s, asio::use_future).get(), 1);
}

TEST_F(ActorTest, AStoppedActorAnswersStoppedForQueuedAndLaterMessages) {
  auto counter = spawn<Counter>(pool.get_executor());
  auto gate = std::make_shared<Gate>();
  auto busy = counter.ask(Hold{gate}, asio::use_future);
  gate->until_begun.wait();
  auto queued = counter.ask(Add{1}, asio::use_future);
  counter.stop();
  // Answered while the gate is still closed: `stop` fails the queue from the calling thread and
  // does not wait for the message in hand.
  EXPECT_EQ(queued.get().error(), ActorSendError::stopped());
  EXPECT_EQ(ask(counter, Get{}).error(), ActorSendError::stopped());
  EXPECT_EQ(counter.tell(Add{1}).error(), ActorSendError::stopped());
  EXPECT_FALSE(counter.running());
  gate->open();
  EXPECT_TRUE(busy.get());  // the message in hand finishes
}

TEST_F(ActorTest, ARestartDropsQueuedMessagesAndStartsFromFreshState) {
  auto counter = spawn<Counter>(pool.get_executor());
  EXPECT_EQ(*ask(counter, Add{7}), 7);
  auto gate = std::make_shared<Gate>();
  auto busy = counter.ask(Hold{gate}, asio::use_future);
  gate->until_begun.wait();
  auto queued = counter.ask(Add{1}, asio::use_future);
  counter.restart();
  EXPECT_EQ(queued.get().error(), ActorSendError::restarting());
  // Reliably refused, because the drain cannot build the new state until the blocked handler
  // returns.
  EXPECT_EQ(counter.tell(Add{1}).error(), ActorSendError::restarting());
  gate->open();
  EXPECT_TRUE(busy.get());
  // The reply to `Hold` can arrive before the drain has started the new state, so asks may still
  // be refused for a while. The loop repeats until one is handled; it reads 0, not the 7 held
  // before the restart.
  AskResult<int> fresh = base::Err(ActorSendError::restarting());
  while (!fresh) fresh = ask(counter, Get{});
  EXPECT_EQ(*fresh, 0);
}

TEST_F(ActorTest, AHandlerErrorKeepsTheHandlersOwnText) {
  auto counter = spawn<Counter>(pool.get_executor());
  // The ask itself succeeds and carries a failed inner result; `flatten` turns that inner error
  // into the send error.
  auto reply = flatten(ask(counter, Fail{}));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), ActorSendError::handler_error("no such cue"));
}

TEST_F(ActorTest, AnAwaitingHandlerFinishesBeforeTheNextMessageStarts) {
  auto trace = std::make_shared<std::vector<std::string>>();
  auto counter = spawn<Counter>(pool.get_executor(), trace);
  auto first = counter.ask(Nap{1}, asio::use_future);
  auto second = counter.ask(Nap{2}, asio::use_future);
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get());
  // Had the second message started during the first one's wait, "begin 2" would come before "end
  // 1". Reading the trace here is free of races, as both handlers have replied.
  EXPECT_EQ(*trace, (std::vector<std::string>{"begin 1", "end 1", "begin 2", "end 2"}));
}

TEST_F(ActorTest, AsksFromCoroutinesCompleteOnTheAskersExecutor) {
  asio::io_context io;
  auto counter = spawn<Counter>(pool.get_executor());
  int seen = 0;
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    // `Add` owns no memory, so it may be built inside the `co_await` expression.
    auto reply = co_await counter.ask(Add{4});
    seen = reply ? *reply : -1;
  }, asio::detached);
  io.run();  // returns only once the reply has come back here
  EXPECT_EQ(seen, 4);
  pool.join();  // the actor's thread may still be leaving its post to `io`
}

// Several senders on several threads: each sender's messages arrive in the order sent, and the
// actor's plain, unsynchronised state is touched only on its strand (ThreadSanitizer checks).
TEST_F(ActorTest, MessagesOfOneSenderArriveInOrderAndStateStaysOnTheStrand) {
  // 800 messages against a mailbox of 64, so senders can meet a full mailbox and have to retry.
  constexpr int kSenders = 4, kPerSender = 200;
  auto counter = spawn<OrderedCounter>(pool.get_executor());
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      for (int i = 0; i < kPerSender; ++i) {
        while (!counter.tell(Record{s, i})) std::this_thread::yield();  // full: try again
      }
    });
  }
  for (auto& t : senders) t.join();
  auto order = ask(counter, RecordedOrder{});
  ASSERT_TRUE(order);
  ASSERT_EQ(order->size(), std::size_t(kSenders * kPerSender));
  // `next[s]` is the sequence number expected next from sender `s`. Senders may interleave freely:
  // (0,0), (2,0), (0,1) passes, but (0,1) ahead of (0,0) fails.
  std::vector<int> next(kSenders, 0);
  for (const auto& r : *order) EXPECT_EQ(r.sequence, next[r.sender]++) << "sender " << r.sender;
}

TEST_F(ActorTest, HandlersRunOnTheActorsStrandOnly) {
  auto checker = spawn<Checker>(pool.get_executor());
  std::vector<std::thread> askers;
  std::atomic<int> on_strand = 0;
  for (int t = 0; t < 4; ++t) {
    askers.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        // Each thread waits for its reply before asking again, so at most four asks are pending
        // and none is refused for lack of room.
        auto r = checker.ask(Probe{}, asio::use_future).get();
        if (r && *r) ++on_strand;
      }
    });
  }
  for (auto& t : askers) t.join();
  // Four threads with 25 asks each; a refused ask or a handler off the strand would lower the
  // count.
  EXPECT_EQ(on_strand.load(), 100);
}

}  // namespace tests
}  // namespace wrenfold::actor
