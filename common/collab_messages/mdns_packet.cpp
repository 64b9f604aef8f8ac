/*
 * Writes the query datagram and reads responses in two stages. parse_mdns_response moves one
 * cursor through the questions and records, and a single bad name or length discards the whole
 * datagram. collaboration_servers then joins the parsed records by name, without going back to the
 * bytes, as the names were expanded while parsing.
 */
#include "common/collab_messages/mdns_packet.hpp"

#include <algorithm>
#include <cctype>

namespace wrenfold {

namespace {

void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xff));
}

// u16 and name check their bounds and return false past the end; byte does not, so its callers
// check first.
class Reader {
 public:
  explicit Reader(std::string_view data) : d_(data) {}
  bool u16(std::size_t at, std::uint16_t& v) const {
    if (at + 2 > d_.size()) return false;
    v = static_cast<std::uint16_t>((byte(at) << 8) | byte(at + 1));
    return true;
  }
  std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(d_[at]); }
  std::size_t size() const { return d_.size(); }
  std::string_view slice(std::size_t at, std::size_t n) const { return d_.substr(at, n); }

  // A possibly compressed name at `at`; `next` is set past it. Pointers must point backwards.
  bool name(std::size_t at, std::string& out, std::size_t& next) const {
    out.clear();
    bool jumped = false;
    std::size_t limit = at;  // a pointer must go before every place read so far
    // The limit falls with each jump, so pointers cannot loop: a name at 40 may jump to 12, but
    // from there only below 12. The count of 128 covers labels and jumps together.
    for (int labels = 0; labels < 128; ++labels) {
      if (at >= d_.size()) return false;
      const std::uint8_t len = byte(at);
      if ((len & 0xc0) == 0xc0) {
        if (at + 1 >= d_.size()) return false;
        // The low six bits of the first byte and the whole second byte form the offset: c1 0c
        // gives 256 + 12 = 268.
        const std::size_t target = static_cast<std::size_t>(((len & 0x3f) << 8) | byte(at + 1));
        // Only the first pointer sets `next`: the caller goes on after its two bytes, not where
        // the jump led.
        if (!jumped) next = at + 2;
        if (target >= limit) return false;
        jumped = true;
        limit = target;
        at = target;
        continue;
      }
      // Just one of the top two bits set is neither a label nor a pointer; past this check len is
      // at most 63.
      if (len & 0xc0) return false;
      if (len == 0) {
        if (!jumped) next = at + 1;
        return true;
      }
      if (at + 1 + len > d_.size()) return false;
      if (!out.empty()) out.push_back('.');
      out.append(d_.substr(at + 1, len));
      at += 1 + len;
    }
    return false;
  }

 private:
  std::string_view d_;
};

// Ignores case, as DNS does for ASCII letters. The casts are needed because tolower is undefined
// for negative char values.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string build_mdns_query(std::string_view name) {
  std::string out;
  for (std::uint16_t field : {0, 0, 1, 0, 0, 0}) put16(out, field);
  std::size_t start = 0;
  // The last piece ends at name.size(), which puts start one past it and ends the loop. A trailing
  // dot would add an empty piece, whose zero length byte already ends a name.
  while (start <= name.size()) {
    std::size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) dot = name.size();
    const std::string_view piece = name.substr(start, dot - start);
    out.push_back(static_cast<char>(piece.size()));
    out.append(piece);
    start = dot + 1;
  }
  out.push_back('\0');
  put16(out, kMdnsTypePtr);
  put16(out, 1);
  return out;
}

std::optional<std::vector<MdnsRecord>> parse_mdns_response(std::string_view datagram) {
  Reader r(datagram);
  std::uint16_t counts[4];
  // The four counts stand at bytes 4, 6, 8 and 10; the id and flags before them are not looked at.
  for (int i = 0; i < 4; ++i)
    if (!r.u16(4 + 2 * i, counts[i])) return std::nullopt;
  std::size_t at = 12;
  std::string name;
  for (int q = 0; q < counts[0]; ++q) {
    // `at` goes in by value as the start and by reference as `next`, so the cursor lands past the
    // name; the 4 bytes after it are the type and class.
    if (!r.name(at, name, at) || at + 4 > r.size()) return std::nullopt;
    at += 4;
  }
  std::vector<MdnsRecord> records;
  const int total = counts[1] + counts[2] + counts[3];
  for (int i = 0; i < total; ++i) {
    MdnsRecord record;
    std::uint16_t length = 0;
    // Past the name come type (2 bytes), class (2), time to live (4) and data length (2), so the
    // data starts at offset 10. Class and time to live are not read.
    if (!r.name(at, record.name, at) || !r.u16(at, record.type) || !r.u16(at + 8, length)) return std::nullopt;
    const std::size_t data = at + 10;
    if (data + length > r.size()) return std::nullopt;
    // Where a name inside the data ends does not matter: the cursor advances by the record's
    // stated length.
    std::size_t ignored = 0;
    if (record.type == kMdnsTypeA) {
      if (length != 4) return std::nullopt;
      for (int b = 0; b < 4; ++b) record.ipv4[b] = r.byte(data + b);
    } else if (record.type == kMdnsTypePtr) {
      if (!r.name(data, record.target, ignored)) return std::nullopt;
    } else if (record.type == kMdnsTypeSrv) {
      // Priority and weight fill the first 4 bytes, then port and host; 7 is the least, as the
      // shortest name is one zero byte.
      if (length < 7 || !r.u16(data + 4, record.port) || !r.name(data + 6, record.target, ignored)) return std::nullopt;
    }
    // Records of other types are kept too, with only name and type filled in.
    records.push_back(std::move(record));
    at = data + length;
  }
  return records;
}

std::vector<FoundServer> collaboration_servers(const std::vector<MdnsRecord>& records, std::string_view service) {
  std::vector<FoundServer> found;
  for (const auto& ptr : records) {
    if (ptr.type != kMdnsTypePtr || !same_name(ptr.name, service)) continue;
    for (const auto& srv : records) {
      if (srv.type != kMdnsTypeSrv || !same_name(srv.name, ptr.target)) continue;
      for (const auto& a : records) {
        if (a.type != kMdnsTypeA || !same_name(a.name, srv.target)) continue;
        FoundServer server{a.name, std::to_string(a.ipv4[0]) + "." + std::to_string(a.ipv4[1]) + "." +
                                       std::to_string(a.ipv4[2]) + "." + std::to_string(a.ipv4[3]),
                           srv.port};
        // A response may repeat a record or reach the same address through several instances;
        // equal name, address and port count as one server.
        if (std::find(found.begin(), found.end(), server) == found.end()) found.push_back(std::move(server));
      }
      break;  // the first SRV of the instance
    }
  }
  return found;
}

}  // namespace wrenfold
