/*
 * Checks that a holder returns equal clones sharing one payload in each of its three forms, that a
 * lazy holder computes once even when threads race for the first access, and when a cached size is
 * dropped. The first two tests loop over a table with a row per form, and the row name in a
 * failure message tells which form broke.
 */
#include "kelm/container_state/wrapper_value.hpp"

#include <gtest/gtest.h>

#include <atomic>

#ifndef __EMSCRIPTEN__
#include <thread>
#include <vector>
#endif

namespace kelm {
namespace {

KelmValue cue_list() { return KelmValue::list({KelmValue::string("Q1"), KelmValue(2)}); }

TEST(WrapperValue, EveryFormHandsOutACloneOfItsValue) {
  int computed = 0;
  struct Row {
    const char* name;
    WrapperValue holder;
    WrapperValue::Form form;
  };
  Row rows[] = {
      {"owned", WrapperValue::owned(cue_list()), WrapperValue::Form::Owned},
      {"shared", WrapperValue::shared(std::make_shared<const KelmValue>(cue_list())), WrapperValue::Form::Shared},
      {"lazy", WrapperValue::lazy([&] { ++computed; return cue_list(); }), WrapperValue::Form::Lazy},
  };
  for (Row& row : rows) {
    EXPECT_EQ(row.holder.form(), row.form) << row.name;
    KelmValue first = row.holder.get();
    KelmValue second = row.holder.get();
    EXPECT_TRUE(value_eq(first, cue_list())) << row.name;
    // Clones share the payload the holder keeps instead of copying it.
    EXPECT_TRUE(first.list_value().same_handle(second.list_value())) << row.name;
    // Changing the clone must not reach the holder, so the next get still has to return the full
    // list.
    first.list_value().make_mut().clear();
    EXPECT_TRUE(value_eq(row.holder.get(), cue_list())) << row.name;
  }
  // The lazy row has answered three get calls by now, and only the first ran the function.
  EXPECT_EQ(computed, 1);
}

TEST(WrapperValue, OnlyTheComputingAccessForgetsTheCachedSize) {
  struct Row {
    const char* name;
    WrapperValue holder;
    std::uint64_t after_first;
  };
  Row rows[] = {
      {"owned", WrapperValue::owned(KelmValue(1.5)), 40},
      {"shared", WrapperValue::shared(std::make_shared<const KelmValue>(KelmValue(1.5))), 40},
      {"lazy", WrapperValue::lazy([] { return KelmValue(1.5); }), WrapperValue::kSizeUnknown},
  };
  for (Row& row : rows) {
    row.holder.set_cached_size(40);
    (void)row.holder.get();
    EXPECT_EQ(row.holder.cached_size(), row.after_first) << row.name;
    // A size set after the computation stays, as this second get computes nothing.
    row.holder.set_cached_size(24);
    (void)row.holder.get();
    EXPECT_EQ(row.holder.cached_size(), 24u) << row.name;
  }
}

#ifndef __EMSCRIPTEN__
TEST(WrapperValue, ConcurrentFirstAccessesComputeOnce) {
  std::atomic<int> computed{0};
  WrapperValue holder = WrapperValue::lazy([&] {
    ++computed;
    return KelmValue::string("standby");
  });
  std::vector<std::thread> readers;
  std::atomic<int> right{0};
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      if (holder.get().as_string() == "standby") ++right;
    });
  }
  // Joining first means no reader still touches the counters or the holder when they are checked.
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(computed.load(), 1);
  EXPECT_EQ(right.load(), 4);
}
#endif

}  // namespace
}  // namespace kelm
