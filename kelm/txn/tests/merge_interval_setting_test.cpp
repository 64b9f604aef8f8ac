// The document's merge-interval setting: the change store reads it at every local commit, so
// a change of the setting applies from the next commit on.
#include <gtest/gtest.h>

#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm::merge_interval_setting_test {
namespace {

constexpr PeerID kPeer = 9;

// Two commits of two characters each, stamped 100 and 150, the setting (when given) changed
// between them; the counter at which the stored change holding the second one starts (0: the
// two joined one change).
Counter second_commit_starts_at(std::optional<std::int64_t> setting) {
  DocCoreRef doc = DocCore::create(kPeer);
  TextHandler text = *handler_for(doc, ContainerID::root("notes", ContainerType::text())).get_if<TextHandler>();
  const std::int64_t stamps[] = {100, 150};
  for (std::size_t i = 0; i < 2; ++i) {
    if (i == 1 && setting) doc->config().change_store_param->store(*setting);
    auto txn_held = Transaction::start(doc);
    Transaction& txn = *txn_held;
    txn.apply_commit_options(CommitOptions{stamps[i], std::nullopt, std::nullopt, true});
    EXPECT_TRUE(text.insert(&txn, 2 * i, "ab").ok());
    txn.commit();
  }
  std::lock_guard lock(doc->state_lock());
  std::optional<ChangeRef> held = doc->oplog_locked().store().get_change(ID{kPeer, 2});
  EXPECT_TRUE(held);
  return held ? held->change().id.counter : -1;
}

TEST(MergeIntervalSetting, TheChangeStoreReadsItAtEveryLocalCommit) {
  struct Case {
    std::optional<std::int64_t> setting;
    Counter want;
  };
  const Case cases[] = {
      {std::nullopt, 0},  // the default, 1000
      {50, 0},            // a gap equal to the interval still joins
      {49, 2},
      {0, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(second_commit_starts_at(c.setting), c.want) << c.setting.value_or(-1);
  }
}

}  // namespace
}  // namespace kelm::merge_interval_setting_test
