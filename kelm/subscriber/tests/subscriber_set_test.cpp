/*
 * Exercises both subscriber containers through small callbacks that log what they receive, so the
 * exact order of calls can be compared. A callback's bool result says whether it stays subscribed,
 * and the returned handle can end the subscription sooner. The cases go from plain delivery to
 * changes during a pass, exceptions, two threads and emits from inside a callback. Handles are
 * declared after the logs their callbacks capture, so they are destroyed first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "kelm/subscriber/queued_subscriber_set.hpp"

namespace kelm {
namespace {

using Set = SubscriberSet<int, std::function<bool(int)>>;
using Queued = QueuedSubscriberSet<std::monostate, int>;

void deliver(Set& set, int key, int payload) {
  ASSERT_EQ(set.call_subscribers(key, [&](auto& f) { return f(payload); }), Delivery::Done);
}

TEST(SubscriberSet, OrderLeavingAndReleasedHandles) {
  Set set;
  EXPECT_FALSE(set.has_subscribers());
  std::vector<std::string> calls;
  Subscription a = set.subscribe(1, [&](int x) { calls.push_back("a" + std::to_string(x)); return true; });
  // Stays for payload 1 and leaves at payload 2, which it still logs: b2 appears in the result and
  // b3 does not.
  Subscription b = set.subscribe(1, [&](int x) { calls.push_back("b" + std::to_string(x)); return x < 2; });
  Subscription other = set.subscribe(2, [&](int x) { calls.push_back("o" + std::to_string(x)); return true; });
  deliver(set, 1, 1);
  deliver(set, 1, 2);  // b leaves after this one
  deliver(set, 1, 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a2", "b2", "a3"}));
  b.unsubscribe();  // already gone: nothing happens
  a.unsubscribe();
  EXPECT_FALSE(set.has_key(1));
  EXPECT_TRUE(set.has_subscribers());
  other.unsubscribe();
  EXPECT_FALSE(set.has_subscribers());
}

TEST(SubscriberSet, ChangesDuringAPassTakeEffectWhenItEnds) {
  Set set;
  std::vector<std::string> calls;
  Subscription late, second;
  Subscription first = set.subscribe(1, [&](int x) {
    calls.push_back("first" + std::to_string(x));
    // Only the first payload changes the set; without this test the second delivery would
    // subscribe again and overwrite late.
    if (x == 1) {
      late = set.subscribe(1, [&](int y) { calls.push_back("late" + std::to_string(y)); return true; });
      second.unsubscribe();
      EXPECT_TRUE(set.busy_here(1));
      EXPECT_EQ(set.call_subscribers(1, [](auto&) { return true; }), Delivery::Recursive);
      // Key 2 has no subscribers and no delivery under way, so the call completes: being busy is a
      // matter of one key.
      EXPECT_EQ(set.call_subscribers(2, [](auto&) { return true; }), Delivery::Done);
    }
    return true;
  });
  second = set.subscribe(1, [&](int x) { calls.push_back("second" + std::to_string(x)); return true; });
  deliver(set, 1, 1);
  EXPECT_FALSE(set.busy_here(1));
  deliver(set, 1, 2);
  // The one released during the pass was still called in it; the one added was not.
  EXPECT_EQ(calls, (std::vector<std::string>{"first1", "second1", "first2", "late2"}));
}

// The WebAssembly build does not catch exceptions: a throwing subscriber ends the program there.
#ifndef __EMSCRIPTEN__
TEST(SubscriberSet, AThrowingCallbackStaysAndTheOthersRun) {
  Set set;
  int calls = 0;
  // The explicit bool is needed because a body that only throws deduces void, which
  // std::function<bool(int)> does not accept.
  Subscription a = set.subscribe(1, [&](int) -> bool { ++calls; throw std::runtime_error("first"); });
  // logic_error and runtime_error do not derive from each other, so the catch below tells which
  // exception was kept.
  Subscription b = set.subscribe(1, [&](int) -> bool { ++calls; throw std::logic_error("second"); });
  Subscription c = set.subscribe(1, [&](int) { ++calls; return true; });
  try {
    (void)set.call_subscribers(1, [](auto& f) { return f(0); });
    ADD_FAILURE() << "nothing was rethrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  EXPECT_EQ(calls, 3);
  // The set was restored: the next delivery calls all three again.
  EXPECT_THROW((void)set.call_subscribers(1, [](auto& f) { return f(0); }), std::runtime_error);
  EXPECT_EQ(calls, 6);
}

TEST(SubscriberSet, AnotherThreadWaitsForTheDeliveryToEnd) {
  Set set;
  // inside shows that the first delivery has reached its callback, and release holds it there
  // until the second thread has been started.
  std::atomic<bool> inside = false, release = false;
  std::vector<int> order;
  Subscription s = set.subscribe(1, [&](int x) {
    order.push_back(x);
    if (x == 1) {
      inside = true;
      while (!release) std::this_thread::yield();
    }
    return true;
  });
  std::thread first([&] { deliver(set, 1, 1); });
  while (!inside) std::this_thread::yield();
  std::thread second([&] { deliver(set, 1, 2); });
  // Gives the second thread time to reach the busy set. A slower start cannot fail the test, since
  // a delivery that begins after the release logs 2 after 1 as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  release = true;
  first.join();
  second.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}
#endif

TEST(QueuedSubscriberSet, ReentrantEmitsAreDeliveredAfterThePassNewestFirst) {
  Queued set;
  std::vector<int> seen;
  Subscription s = set.subscribe({}, [&](int x) {
    seen.push_back(x);
    if (x == 1) {
      set.emit({}, 2);
      set.emit({}, 3);
      seen.push_back(-1);  // both emits returned at once
    }
    return true;
  });
  set.emit({}, 1);
  EXPECT_EQ(seen, (std::vector<int>{1, -1, 3, 2}));
}

#ifndef __EMSCRIPTEN__
TEST(QueuedSubscriberSet, APanicIsRaisedOnceEveryPayloadWasDelivered) {
  Queued set;
  std::vector<int> seen;
  Subscription s = set.subscribe({}, [&](int x) -> bool {
    seen.push_back(x);
    if (x == 1) {
      set.emit({}, 2);
      // Thrown with 2 still queued; 2 must be delivered all the same, and its own logic_error must
      // not replace this one.
      throw std::runtime_error("one");
    }
    if (x == 2) throw std::logic_error("two");
    return true;
  });
  EXPECT_THROW(set.emit({}, 1), std::runtime_error);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  set.emit({}, 4);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 4}));
}
#endif

TEST(QueuedSubscriberSet, APayloadQueuedAsTheLastSubscriberLeavesIsDropped) {
  Queued set;
  std::vector<int> seen;
  Subscription s = set.subscribe({}, [&](int x) {
    seen.push_back(x);
    // Queues 11 for the first payload, but returning false then leaves nobody to receive it, so
    // seen stays {1}.
    set.emit({}, x + 10);
    return false;
  });
  set.emit({}, 1);
  EXPECT_EQ(seen, (std::vector<int>{1}));
  EXPECT_FALSE(set.has_subscribers());
  set.emit({}, 2);  // no subscriber, nothing queued: nothing happens
  EXPECT_EQ(seen, (std::vector<int>{1}));
}

}  // namespace
}  // namespace kelm
