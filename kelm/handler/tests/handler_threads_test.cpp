// Handlers shared between threads: detached content behind its mutex, attached reads behind the
// document-state lock while a transaction writes. Part of the ThreadSanitizer run.
#include <gtest/gtest.h>

#ifndef __EMSCRIPTEN__
#include <thread>

#include "kelm/handler/handler.hpp"
#include "kelm/handler/transaction.hpp"

namespace kelm {
namespace {

TEST(HandlerThreads, CopiesOfADetachedListShareItsContent) {
  ListHandler list;
  ListHandler other = list;
  auto append = [](ListHandler h, int base) {
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(h.insert(nullptr, h.len(), KelmValue(base + i)).ok());
  };
  std::thread a(append, list, 0), b(append, other, 1000);
  for (int i = 0; i < 50; ++i) (void)list.get_value();
  a.join();
  b.join();
  EXPECT_EQ(list.len(), 400u);
  EXPECT_EQ(other.get_value(), list.get_value());
}

TEST(HandlerThreads, AttachedReadsWhileATransactionWrites) {
  HandlerDocRef doc = HandlerDoc::create(4);
  TreeHandler tree = *handler_for(doc, ContainerID::root("t", ContainerType::tree())).get_if<TreeHandler>();
  std::thread writer([&] {
    Transaction txn = std::move(Transaction::start(doc).value());
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(tree.create(&txn, TreeParentId::root(), 0).ok());
  });
  std::size_t seen = 0;
  for (int i = 0; i < 100; ++i) seen = std::max(seen, tree.get_value().as_list().size());
  writer.join();
  EXPECT_LE(seen, 200u);
  EXPECT_EQ(tree.children(TreeParentId::root()).size(), 200u);
  EXPECT_EQ(doc->committed_ops().size(), 200u);
}

}  // namespace
}  // namespace kelm
#endif
