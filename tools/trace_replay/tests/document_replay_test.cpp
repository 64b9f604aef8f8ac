/*
 * Checks the final text of the document replay in both commit modes, and the error for a patch
 * past the end.
 */
#include "tools/trace_replay/document_replay.hpp"

#include <gtest/gtest.h>

namespace wrenfold {
namespace {

TEST(DocumentReplay, BothCommitModesGiveTheEndText) {
  EditingTrace trace;
  trace.start_content = "héllo";
  // Positions count code points: é is one, so 5 is the end of "héllo", which takes six bytes in
  // UTF-8.
  trace.patches = {{5, 0, " world"}, {0, 1, "H"}, {11, 0, "!"}, {6, 5, "there"}, {1, 1, "e"}};
  trace.end_content = "Hello there!";
  for (TraceCommits commits : {TraceCommits::PerPatch, TraceCommits::Whole}) {
    auto text = replay_trace_via_document(trace, commits);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, trace.end_content);
  }
}

TEST(DocumentReplay, APatchOutsideTheTextIsRefusedWithItsNumber) {
  EditingTrace trace;
  trace.patches = {{0, 0, "ab"}, {3, 0, "x"}};
  auto text = replay_trace_via_document(trace, TraceCommits::PerPatch);
  ASSERT_FALSE(text.ok());
  // Patches are numbered from 0, and rfind from 0 compares just the start of the message.
  EXPECT_EQ(text.error().rfind("patch 1: Index out of bound. The given pos is 3, but the length is 2.", 0), 0u)
      << text.error();
}

}  // namespace
}  // namespace wrenfold
