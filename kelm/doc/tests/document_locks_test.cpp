// The transaction slot of a document is one of its locks: a holder that leaves by an exception
// poisons it, and a subscriber's exception, which the document rethrows after releasing it, does
// not.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm::document_locks_test {
namespace {

TEST(DocumentLocks, AnEditLeftByAnExceptionPoisonsTheTransactionSlot) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the WebAssembly build compiles without exception catching";
#endif
  KelmDoc doc(1);
  EXPECT_THROW((void)doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    WF_TRY_VOID(doc.get_text("notes").insert(&t, 0, "Act 1"));
    throw std::runtime_error("the edit stopped half-way");
  }),
               std::runtime_error);
  EXPECT_TRUE(doc.core()->txn_slot().poisoned());
  EXPECT_FALSE(doc.core()->state_lock().poisoned());
#if GTEST_HAS_DEATH_TEST
  EXPECT_DEATH((void)testing::write_notes(doc, "again"), "poisoned KelmMutex");
#endif
}

TEST(DocumentLocks, ASubscribersExceptionLeavesTheSlotWhole) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the WebAssembly build compiles without exception catching";
#endif
  KelmDoc doc(1);
  doc.subscribe([](const DocEvent&) { throw std::runtime_error("listener failed"); });
  EXPECT_THROW((void)testing::write_notes(doc, "Act 1"), std::runtime_error);
  EXPECT_FALSE(doc.core()->txn_slot().poisoned());
  EXPECT_THROW((void)testing::write_notes(doc, "Act 2 "), std::runtime_error);
  EXPECT_EQ(doc.get_text("notes").to_string(), "Act 2 Act 1");
}

}  // namespace
}  // namespace kelm::document_locks_test
