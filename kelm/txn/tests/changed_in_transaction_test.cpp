// The containers an open transaction changed: each noted once, the first held apart from the set.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm::changed_in_transaction_test {
namespace {

TEST(ChangedInTransaction, EachContainerIsNotedOnceAndTheRecordEmptiesWithTheTransaction) {
  DocCoreRef doc = DocCore::create(5);
  MapHandler show = *handler_for(doc, ContainerID::root("show", ContainerType::map())).get_if<MapHandler>();
  ListHandler cues = *handler_for(doc, ContainerID::root("cues", ContainerType::list())).get_if<ListHandler>();
  auto changed = [&] {
    std::lock_guard lock(doc->state_lock());
    return doc->doc_state_locked().changed_in_txn();
  };
  for (int round = 0; round < 2; ++round) {
    auto txn_held = Transaction::start(doc);
    Transaction& txn = *txn_held;
    EXPECT_TRUE(changed().empty());
    // A hundred edits of one container leave the set empty: it is the first.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(show.insert(&txn, "k" + std::to_string(i), KelmValue(i + 1000 * round)).ok());
    EXPECT_EQ(changed().first(), std::optional<ContainerIdx>(show.attached().idx));
    EXPECT_TRUE(changed().others().empty());
    ASSERT_TRUE(cues.insert(&txn, 0, KelmValue(1)).ok());
    ASSERT_TRUE(show.insert(&txn, "last", KelmValue(round)).ok());
    EXPECT_EQ(changed().size(), 2u);
    EXPECT_EQ(changed().others(), std::unordered_set<ContainerIdx>{cues.attached().idx});
    txn.commit();
    EXPECT_TRUE(changed().empty()) << "round " << round;
  }
}

}  // namespace
}  // namespace kelm::changed_in_transaction_test
