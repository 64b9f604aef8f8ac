// A document of one peer for handler tests, with its root containers as handlers.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "kelm/handler/handler.hpp"

namespace kelm::testing {

template <PeerID Peer>
struct HandlerDocFixture : ::testing::Test {
  DocCoreRef doc = DocCore::create(Peer);
  template <class H>
  H root(std::string_view name, ContainerType type) {
    return *handler_for(doc, ContainerID::root(name, type)).get_if<H>();
  }
};

}  // namespace kelm::testing
