/*
 * Checks the query byte for byte, then parses hand-built responses and follows them to servers.
 * Response appends records in call order, and its SRV owners are pointers to names written
 * earlier, so the compressed path through the parser is exercised as well.
 */
#include "common/collab_messages/mdns_packet.hpp"

#include <gtest/gtest.h>

namespace wrenfold {
namespace {

using namespace std::string_literals;
const std::string kService = "_wrenfold_collaboration._tcp.local";

TEST(MdnsPacketTest, QueryIsByteExact) {
  const std::string query = build_mdns_query(kService);
  // 12 header bytes, then 24 + 5 + 6 for the labels with their length bytes, 1 closing zero and 4
  // for type and class: 52.
  ASSERT_EQ(query.size(), 52u);
  EXPECT_EQ(query.substr(0, 13), "\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x17"s);
  EXPECT_EQ(query.substr(13, 23), "_wrenfold_collaboration");
  EXPECT_EQ(query.substr(36, 11), "\x04_tcp\x05local"s);
  EXPECT_EQ(query.substr(47), "\x00\x00\x0c\x00\x01"s);
}

// A response written record by record; names are written whole unless given as a pointer.
class Response {
 public:
  // `answers` must equal the number of records added afterwards, since the parser reads exactly as
  // many as the header promises.
  explicit Response(int answers) {
    data_ = "\x00\x00\x84\x00\x00\x00"s;
    u16(static_cast<std::uint16_t>(answers));
    data_ += "\x00\x00\x00\x00"s;
  }
  // Returns the offset where the name starts, which is what a pointer needs as its target.
  std::size_t name(const std::string& dotted) {
    const std::size_t at = data_.size();
    std::size_t start = 0;
    while (start < dotted.size()) {
      std::size_t dot = dotted.find('.', start);
      if (dot == std::string::npos) dot = dotted.size();
      data_.push_back(static_cast<char>(dot - start));
      data_ += dotted.substr(start, dot - start);
      start = dot + 1;
    }
    data_.push_back('\0');
    return at;
  }
  void pointer(std::size_t to) {
    // The top two bits mark a pointer and leave 14 for the offset, so `to` must be below 16384.
    data_.push_back(static_cast<char>(0xc0 | (to >> 8)));
    data_.push_back(static_cast<char>(to & 0xff));
  }
  // Writes the 10 bytes between a record's name and its data: type, class 1, a time to live of 60
  // and the data length.
  void header(std::uint16_t type, std::uint16_t length) {
    u16(type);
    data_ += "\x00\x01\x00\x00\x00\x3c"s;
    u16(length);
  }
  void ptr(const std::string& owner, const std::string& target) {
    name(owner);
    // Each dot turns into a length byte; the first label's length byte and the closing zero add 2.
    // So "a.b", 3 characters, takes 5 bytes.
    header(kMdnsTypePtr, static_cast<std::uint16_t>(target.size() + 2));
    name(target);
  }
  void srv(std::size_t owner_at, std::uint16_t port, const std::string& host) {
    pointer(owner_at);
    // Priority, weight and port take 6 bytes, and the host its size plus 2.
    header(kMdnsTypeSrv, static_cast<std::uint16_t>(6 + host.size() + 2));
    data_ += "\x00\x00\x00\x00"s;
    u16(port);
    name(host);
  }
  void a(const std::string& host, std::string ip) {
    name(host);
    header(kMdnsTypeA, 4);
    data_ += ip;
  }
  std::size_t size() const { return data_.size(); }
  const std::string& bytes() const { return data_; }

 private:
  void u16(std::uint16_t v) {
    data_.push_back(static_cast<char>(v >> 8));
    data_.push_back(static_cast<char>(v & 0xff));
  }
  std::string data_;
};

TEST(MdnsPacketTest, FollowsPtrSrvAndAddressRecords) {
  Response r(7);
  const std::string instance = "Wrenfold Collaboration Server." + kService;
  const std::size_t ptr_at = r.size();
  r.ptr(kService, instance);
  // The target follows the owner name (34 + 2 bytes) and the 10 fixed bytes: 12 + 36 + 10 = 58.
  const std::size_t instance_at = ptr_at + kService.size() + 2 + 10;  // the PTR's target name
  r.srv(instance_at, 40123, "stage-pc.local");
  r.a("stage-pc.local", "\xc0\xa8\x01\x07"s);
  r.a("stage-pc.local", "\x0a\x00\x00\x02"s);
  // A printer on the same network: its SRV and address are never offered.
  r.ptr("_ipp._tcp.local", "Printer._ipp._tcp.local");
  // The PTR target just written, 23 characters, takes 25 bytes at the end of the data, so this
  // points at its start.
  r.srv(r.size() - 25, 631, "printer.local");
  r.a("printer.local", "\xc0\xa8\x01\x09"s);
  auto records = parse_mdns_response(r.bytes());
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 7u);
  // The SRV's owner was written as a pointer, so this shows that it expands to the full instance
  // name.
  EXPECT_EQ((*records)[1].name, instance);
  // One server per address record, in record order, both with the port of the one SRV.
  EXPECT_EQ(collaboration_servers(*records, kService),
            (std::vector<FoundServer>{{"stage-pc.local", "192.168.1.7", 40123}, {"stage-pc.local", "10.0.0.2", 40123}}));
}

TEST(MdnsPacketTest, ReportsNothingWithoutTheWholeChain) {
  Response only_address(1);
  only_address.a("stage-pc.local", "\xc0\xa8\x01\x07"s);
  auto records = parse_mdns_response(only_address.bytes());
  // The datagram itself is well formed; it is the missing PTR and SRV that leave the list empty.
  ASSERT_TRUE(records);
  EXPECT_TRUE(collaboration_servers(*records, kService).empty());
}

TEST(MdnsPacketTest, RefusesMalformedDatagrams) {
  // No questions and one answer, so the answer's name begins at offset 12 (0x0c), the place the
  // self-pointing case names.
  const std::string header = "\x00\x00\x84\x00\x00\x00\x00\x01\x00\x00\x00\x00"s;
  const std::string cases[] = {
      "",
      "\x00\x00\x84\x00"s,
      header,                                         // one answer promised, none there
      header + "\xc0\x0c"s,                           // a name pointing at itself
      header + "\xc0\x20"s,                           // a name pointing forward
      header + "\x05stage"s,                          // a label past the end
      header + "\x00\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04\x01"s,  // an address shorter than 4 bytes
      header + "\x00\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x03\x01\x02\x03"s,
  };
  // The last case has all 3 bytes its length states, so it is refused by the rule that an address
  // has 4 bytes, not by the bounds check.
  for (const auto& c : cases) EXPECT_FALSE(parse_mdns_response(c)) << testing::PrintToString(c);
}

}  // namespace
}  // namespace wrenfold
