#include <net/if.h>

#include <gtest/gtest.h>

#include "app/collab/mdns_advertiser.hpp"

namespace wrenfold::app::collab {
namespace {

namespace ip = boost::asio::ip;

TEST(CollabMdnsAdvertiser, AdvertisesWhereTheListenerIsBound) {
  const auto every = advertised_interface(ip::address_v4::any());
  ASSERT_TRUE(every);
  EXPECT_FALSE(*every) << "a host on every interface is advertised on every interface";

  const auto loopback = advertised_interface(ip::make_address_v4("127.0.0.1"));
  ASSERT_TRUE(loopback);
  EXPECT_EQ(*loopback, ::if_nametoindex("lo"));

  // A documentation address no interface of this machine holds: nowhere to advertise.
  EXPECT_FALSE(advertised_interface(ip::make_address_v4("198.51.100.77")));
}

}  // namespace
}  // namespace wrenfold::app::collab
