// Datagram bytes through the OSC decoder and, when they read as a packet, through the whole
// route of a received packet (router, reads, writes, subscriptions, UI behaviours, logs) on a
// document holding a real show. Nothing may abort, hang or grow without bound.
#include <cstddef>
#include <cstdint>

#include "app/osc/codec/osc_codec.hpp"
#include "app/osc/document/osc_extension.hpp"
#include "app/osc/testing/fake_osc_document.hpp"

using namespace wrenfold::osc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const boost::json::value show = testing::make_test_show(4);
  testing::FakeOscDocument doc(show);
  testing::RecordingSender sender;
  testing::NoServerLauncher launcher;
  OscExtension osc(doc, sender, launcher, wrenfold::default_backend_data().networking);
  const OscEndpoint source(boost::asio::ip::make_address_v4("127.0.0.1"), 9000);
  auto packet = decode_osc_packet(data, size);
  if (!packet) return 0;  // the server drops what does not decode
  OscIncoming incoming{source, std::move(*packet)};
  // Round trip: what was read encodes again and re-encodes to the same bytes (compared as
  // bytes, since a NaN argument never equals itself).
  if (auto bytes = encode_osc_packet(incoming.packet)) {
    auto again = decode_osc_packet(bytes->data(), bytes->size());
    if (!again) __builtin_trap();
    auto bytes_again = encode_osc_packet(*again);
    if (!bytes_again || *bytes_again != *bytes) __builtin_trap();
  }
  osc.handle_incoming(incoming);
  osc.notify_subscriptions();
  return 0;
}
