// One document with a real show (make_test_show), its OSC extension, a recording sender and
// a launcher that starts no socket.
#pragma once

#include <gtest/gtest.h>

#include "app/osc/document/osc_extension.hpp"
#include "app/osc/testing/fake_osc_document.hpp"
#include "common/json/json_writer.hpp"
#include "common/json/text_reader.hpp"

namespace wrenfold::osc {

class OscDocumentTest : public ::testing::Test {
 protected:
  explicit OscDocumentTest(std::size_t cues = 3) : doc(testing::make_test_show(cues)) {}

  void send(std::string address, std::vector<OscArg> args = {}, const OscEndpoint* from = nullptr) {
    osc.handle_packet(OscPacket{OscMessage{std::move(address), std::move(args)}}, from ? *from : client);
  }
  static OscArg S(std::string s) { return OscArg{std::move(s)}; }
  static OscArg I(std::int32_t v) { return OscArg{v}; }

  // The status of the newest incoming log entry as JSON text.
  std::string last_status() const {
    const auto log = osc.message_log();
    return log.empty() ? "" : json::to_compact_text(log.back().as_object().at("status"));
  }
  std::string last_error() const {
    const auto log = osc.message_log();
    if (log.empty()) return "";
    const auto& status = log.back().as_object().at("status");
    return status.is_object() ? std::string(status.as_object().at("error").as_string()) : "";
  }
  // The string arguments of the last message sent, joined by "|".
  std::string last_sent() const {
    if (sender.sent.empty()) return "";
    const auto& m = sender.sent.back().message;
    std::string out = m.address;
    for (const auto& a : m.args)
      if (const auto* s = std::get_if<std::string>(&a.value)) out += "|" + *s;
    return out;
  }
  boost::json::value show_member(std::string_view key) const { return doc.show.as_object().at(key); }
  std::string show_text() const { return json::to_compact_text(doc.show); }
  std::string session_text() const { return json::to_compact_text(doc.session); }

  testing::FakeOscDocument doc;
  testing::RecordingSender sender;
  testing::NoServerLauncher launcher;
  OscExtension osc{doc, sender, launcher, default_backend_data().networking};
  OscEndpoint client{boost::asio::ip::make_address("192.168.1.20"), 9000};
};

}  // namespace wrenfold::osc
