#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/frontend_events/frontend_event.hpp"

namespace wrenfold {
namespace {

TEST(FrontendEvent, NamesAreDistinctInListOrderAndValidShellEventNames) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < kFrontendEventCount; ++i) {
    const std::string_view name = frontend_event_name(static_cast<FrontendEvent>(i));
    // The shell accepts letters, digits, "-", "/", ":" and "_" in event names.
    for (char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << name;
    names.insert(std::string(name));
  }
  EXPECT_EQ(names.size(), kFrontendEventCount);
  // The list order: the enumerators and their texts must not drift apart.
  EXPECT_EQ(frontend_event_name(FrontendEvent::GotoCue), "GotoCue");
  EXPECT_EQ(frontend_event_name(FrontendEvent::SaveSuccess), "SaveSuccess");
  EXPECT_EQ(frontend_event_name(FrontendEvent::CollabServerSocketChange), "CollabServerSocketChange");
  EXPECT_EQ(frontend_event_name(FrontendEvent::OpenRenumberCuesInCategory), "OpenRenumberCuesInCategory");
  EXPECT_EQ(frontend_event_name(FrontendEvent::LoadFile), "LoadFile");
}

}  // namespace
}  // namespace wrenfold
