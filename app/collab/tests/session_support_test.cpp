#include <gtest/gtest.h>

#include "app/collab/session_support.hpp"
#include "app/collab/ws_peer.hpp"

namespace wrenfold::app::collab {
namespace {

TEST(CollabSessionSupport, SuggestsTheFirstFreeNumberedName) {
  struct Case {
    std::set<std::string> taken;
    std::string suggestion;
  };
  const Case cases[] = {
      {{"Mina"}, "Mina 2"},
      {{"Mina", "Mina 2", "Mina 3"}, "Mina 4"},
      {{"Mina", "Mina 5"}, "Mina 2"},
      {{"Mina", "mina 2"}, "Mina 2"},  // names compare as exact bytes
  };
  for (const auto& c : cases) EXPECT_EQ(suggest_collaborator_username("Mina", c.taken), c.suggestion);
}

TEST(CollabSessionSupport, NetworkTextsAreCutAtACharacterBoundary) {
  EXPECT_EQ(capped_network_text("Ana"), "Ana");
  EXPECT_EQ(capped_network_text(std::string(kNetworkTextCap, 'a')).size(), kNetworkTextCap);
  // 127 ASCII bytes and a two-byte character that would end past the cap: the character goes.
  std::string text = std::string(kNetworkTextCap - 1, 'a') + "\xc3\xa9" + "tail";
  EXPECT_EQ(capped_network_text(text), std::string(kNetworkTextCap - 1, 'a'));
}

}  // namespace
}  // namespace wrenfold::app::collab
