/*
 * Turns OSC packets into datagram bytes and back. Encoding walks the packet with a Writer, which
 * appends to one growing buffer and keeps the first error; a bundle calls packet() again for its
 * elements, and a message writes its address, its type tags and then its argument data. Decoding
 * runs a Reader, a bounds-checked cursor over the caller's bytes, through read_packet, which tells
 * bundle from message by the leading tag and recurses for elements. Both directions count depth
 * from 0 and stop at kMaxOscNesting. A failure anywhere gives up the whole packet, so no partial
 * result reaches the caller.
 */
#include "app/osc/codec/osc_codec.hpp"

#include <bit>
#include <cstring>
#include <string_view>

namespace wrenfold::osc {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The length is given because the tag includes its NUL: seven characters and the terminator make 8
// bytes. Built from the bare literal, the view would end before the NUL.
constexpr std::string_view kBundleTag{"#bundle\0", 8};

// Appends one packet to `out`. Each item starts at a multiple of four and is padded to the next,
// which is why pad() can go by the total size. After a failure `out` holds a partial packet, so
// `error` has to be looked at before the bytes are used.
class Writer {
 public:
  Bytes out;
  std::string error;

  void u32(std::uint32_t v) {
    // Highest byte first: 0x01020304 is appended as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v >> 32));
    u32(static_cast<std::uint32_t>(v));
  }
  void pad() {
    while (out.size() % 4 != 0) out.push_back(0);
  }
  bool string(std::string_view s) {
    if (s.find('\0') != std::string_view::npos) return fail("an OSC string cannot hold a NUL byte");
    // Copied whole: a reply may carry a long cue list as one string.
    const std::size_t at = out.size();
    // resize() fills with zeros, which supplies the terminator. "abc" takes 4 bytes; "abcd" takes
    // 8, since its NUL starts a new group of four.
    out.resize(at + s.size() + 1);  // with the terminating NUL
    std::memcpy(out.data() + at, s.data(), s.size());
    pad();
    return true;
  }
  bool fail(std::string text) {
    // Keeps the first error, the one nearest the cause, when several arguments fail. Returning
    // false lets callers write `return fail(...)`.
    if (error.empty()) error = std::move(text);
    return false;
  }

  // Builds the tag string by recursion: an int followed by an array of a string and a float gives
  // "i[sf]". A failure inside a visitor cannot end the loop, so it is left in `error` for
  // message() to find.
  void tags(const std::vector<OscArg>& args, std::string& t, std::size_t depth) {
    for (const auto& arg : args) {
      std::visit(Overload{[&](std::int32_t) { t += 'i'; }, [&](float) { t += 'f'; },
                          [&](const std::string&) { t += 's'; }, [&](const OscBlob&) { t += 'b'; },
                          [&](const OscTime&) { t += 't'; }, [&](std::int64_t) { t += 'h'; },
                          [&](double) { t += 'd'; }, [&](const OscChar&) { t += 'c'; },
                          [&](const OscColor&) { t += 'r'; }, [&](const OscMidi&) { t += 'm'; },
                          [&](bool b) { t += b ? 'T' : 'F'; },
                          [&](const OscArray& a) {
                            // The top-level arguments are at depth 0, so 32 arrays inside one
                            // another pass and the 33rd is refused.
                            if (depth >= kMaxOscNesting) {
                              fail("OSC arrays nest too deeply");
                              return;
                            }
                            t += '[';
                            tags(a.items, t, depth + 1);
                            t += ']';
                          },
                          [&](const OscNil&) { t += 'N'; }, [&](const OscInf&) { t += 'I'; }},
                 arg.value);
    }
  }

  // Writes the argument bytes in the order tags() listed them; the two walks must stay in step,
  // because a reader finds each value by its tag alone. Bool, nil and inf add no bytes, and an
  // array adds just those of its items. No depth check is needed here, as message() runs tags()
  // first and stops on its error.
  void data(const std::vector<OscArg>& args) {
    for (const auto& arg : args) {
      std::visit(Overload{[&](std::int32_t v) { u32(static_cast<std::uint32_t>(v)); },
                          [&](float v) { u32(std::bit_cast<std::uint32_t>(v)); },
                          [&](const std::string& s) { string(s); },
                          [&](const OscBlob& b) {
                            // The count is the length without padding: 5 bytes are written as the
                            // number 5, the bytes, then three zeros.
                            u32(static_cast<std::uint32_t>(b.bytes.size()));
                            out.insert(out.end(), b.bytes.begin(), b.bytes.end());
                            pad();
                          },
                          [&](const OscTime& v) {
                            u32(v.seconds);
                            u32(v.fraction);
                          },
                          [&](std::int64_t v) { u64(static_cast<std::uint64_t>(v)); },
                          [&](double v) { u64(std::bit_cast<std::uint64_t>(v)); },
                          [&](const OscChar& c) { u32(c.code); },
                          [&](const OscColor& c) {
                            out.insert(out.end(), {c.red, c.green, c.blue, c.alpha});
                          },
                          [&](const OscMidi& m) { out.insert(out.end(), {m.port, m.status, m.data1, m.data2}); },
                          [&](bool) {}, [&](const OscArray& a) { data(a.items); }, [&](const OscNil&) {},
                          [&](const OscInf&) {}},
                 arg.value);
    }
  }

  bool message(const OscMessage& m) {
    // Encoded, this address would be the same 8 bytes as the bundle tag, and read_packet would
    // take the message for a bundle.
    if (m.address == "#bundle") return fail("an OSC address cannot be \"#bundle\"");
    if (!string(m.address)) return false;
    std::string t = ",";
    tags(m.args, t, 0);
    if (!error.empty()) return false;
    string(t);
    data(m.args);
    // data() drops the result of string(), so a NUL byte in a string argument shows up only in
    // `error`.
    return error.empty();
  }

  bool packet(const OscPacket& p, std::size_t depth) {
    if (const auto* m = std::get_if<OscMessage>(&p.value)) return message(*m);
    if (depth >= kMaxOscNesting) return fail("OSC bundles nest too deeply");
    const auto& b = std::get<OscBundle>(p.value);
    out.insert(out.end(), kBundleTag.begin(), kBundleTag.end());
    u32(b.time.seconds);
    u32(b.time.fraction);
    for (const auto& element : b.content) {
      // An index, not a pointer, because `out` may reallocate while the element is written. Four
      // zero bytes hold the place until the size is known.
      const std::size_t size_at = out.size();
      u32(0);
      if (!packet(element, depth + 1)) return false;
      // The size leaves out its own four bytes. A message "/a" without arguments is 4 bytes of
      // address and 4 of tags, so its prefix becomes 00 00 00 08.
      const auto size = static_cast<std::uint32_t>(out.size() - size_at - 4);
      for (int i = 0; i < 4; ++i) out[size_at + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    }
    return true;
  }
};

// A cursor over bytes it does not own, which must outlive it. `at_` never passes `size_` as long
// as every advance is checked first; otherwise remaining() would wrap to a huge number. A failed
// read may leave the cursor part way, as u64() does after its first half, so callers give up on
// the first false.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t remaining() const { return size_ - at_; }
  std::size_t position() const { return at_; }

  bool u32(std::uint32_t& v) {
    if (remaining() < 4) return false;
    v = (std::uint32_t{data_[at_]} << 24) | (std::uint32_t{data_[at_ + 1]} << 16) |
        (std::uint32_t{data_[at_ + 2]} << 8) | std::uint32_t{data_[at_ + 3]};
    at_ += 4;
    return true;
  }
  bool u64(std::uint64_t& v) {
    std::uint32_t hi = 0, lo = 0;
    if (!u32(hi) || !u32(lo)) return false;
    v = (std::uint64_t{hi} << 32) | lo;
    return true;
  }
  bool bytes4(std::uint8_t (&v)[4]) {
    if (remaining() < 4) return false;
    std::memcpy(v, data_ + at_, 4);
    at_ += 4;
    return true;
  }
  // A NUL-terminated string padded to a multiple of four bytes.
  bool string(std::string& s) {
    // The search stops at the end of the data, so a missing terminator is reported instead of read
    // past.
    const void* nul = std::memchr(data_ + at_, 0, remaining());
    if (nul == nullptr) return false;
    const std::size_t length = static_cast<const std::uint8_t*>(nul) - (data_ + at_);
    // Rounds length plus NUL up to four: 3 gives 4, 4 gives 8, and an empty string still takes 4.
    const std::size_t padded = (length + 4) & ~std::size_t{3};
    if (padded > remaining()) return false;
    s.assign(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += padded;
    return true;
  }
  bool blob(OscBlob& b) {
    std::uint32_t n = 0;
    if (!u32(n)) return false;
    const std::size_t padded = (std::size_t{n} + 3) & ~std::size_t{3};
    // The second test catches the rounding wrapping to a small number where size_t has 32 bits.
    if (padded > remaining() || padded < n) return false;
    b.bytes.assign(data_ + at_, data_ + at_ + n);
    at_ += padded;
    return true;
  }
  // Makes no check of its own: the caller must already know that `n` bytes remain.
  void skip(std::size_t n) { at_ += n; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

using Decoded = base::Result<OscPacket, std::string>;

base::Err<std::string> bad(std::string text) { return base::Err(std::move(text)); }

// Reads the arguments of the tags from `tag` on, up to the end of the tags or a ']'.
bool read_args(Reader& r, std::string_view tags, std::size_t& tag, std::vector<OscArg>& out, std::size_t depth,
               std::string& error) {
  auto fail = [&](std::string text) {
    error = std::move(text);
    return false;
  };
  // `tag` is shared with the nested calls, so after an array the outer loop goes on just behind
  // its ']'. For "[sf]i" the inner call takes "sf]" and the outer one then reads the int.
  while (tag < tags.size()) {
    const char t = tags[tag++];
    OscArg arg;
    switch (t) {
      case 'i': {
        std::uint32_t v = 0;
        if (!r.u32(v)) return fail("truncated int argument");
        arg.value = static_cast<std::int32_t>(v);
        break;
      }
      case 'f': {
        std::uint32_t v = 0;
        if (!r.u32(v)) return fail("truncated float argument");
        arg.value = std::bit_cast<float>(v);
        break;
      }
      case 's':
      // Read like 's'; the difference is not kept, so encoding the result writes 's'.
      case 'S': {
        std::string s;
        if (!r.string(s)) return fail("unterminated string argument");
        arg.value = std::move(s);
        break;
      }
      case 'b': {
        OscBlob b;
        if (!r.blob(b)) return fail("truncated blob argument");
        arg.value = std::move(b);
        break;
      }
      case 't': {
        OscTime v;
        if (!r.u32(v.seconds) || !r.u32(v.fraction)) return fail("truncated time tag argument");
        arg.value = v;
        break;
      }
      case 'h': {
        std::uint64_t v = 0;
        if (!r.u64(v)) return fail("truncated long argument");
        arg.value = static_cast<std::int64_t>(v);
        break;
      }
      case 'd': {
        std::uint64_t v = 0;
        if (!r.u64(v)) return fail("truncated double argument");
        arg.value = std::bit_cast<double>(v);
        break;
      }
      case 'c': {
        std::uint32_t v = 0;
        if (!r.u32(v)) return fail("truncated char argument");
        arg.value = OscChar{v};
        break;
      }
      case 'r': {
        std::uint8_t b[4];
        if (!r.bytes4(b)) return fail("truncated colour argument");
        arg.value = OscColor{b[0], b[1], b[2], b[3]};
        break;
      }
      case 'm': {
        std::uint8_t b[4];
        if (!r.bytes4(b)) return fail("truncated MIDI argument");
        arg.value = OscMidi{b[0], b[1], b[2], b[3]};
        break;
      }
      // These four carry their value in the tag and take no bytes from the data.
      case 'T': arg.value = true; break;
      case 'F': arg.value = false; break;
      case 'N': arg.value = OscNil{}; break;
      case 'I': arg.value = OscInf{}; break;
      case '[': {
        if (depth >= kMaxOscNesting) return fail("OSC arrays nest too deeply");
        OscArray a;
        if (!read_args(r, tags, tag, a.items, depth + 1, error)) return false;
        if (tag == 0 || tags[tag - 1] != ']') return fail("unclosed array in the type tags");
        arg.value = std::move(a);
        break;
      }
      // Ends the nested call that the matching '[' began; at depth 0 there is none to end.
      case ']':
        if (depth == 0) return fail("unexpected ']' in the type tags");
        return true;
      default:
        return fail(std::string("unknown type tag '") + t + "'");
    }
    out.push_back(std::move(arg));
  }
  // Tags ran out inside an array, as in ",[i".
  if (depth != 0) return fail("unclosed array in the type tags");
  return true;
}

Decoded read_message(Reader& r) {
  OscMessage m;
  if (!r.string(m.address)) return bad("unterminated OSC address");
  if (r.remaining() == 0) return OscPacket{std::move(m)};  // no type tags: no arguments
  std::string tags;
  if (!r.string(tags)) return bad("unterminated type tag string");
  if (tags.empty() || tags[0] != ',') return bad("the type tag string must begin with ','");
  // Starts behind the comma.
  std::size_t tag = 1;
  std::string error;
  if (!read_args(r, tags, tag, m.args, 0, error)) return bad(std::move(error));
  return OscPacket{std::move(m)};
}

Decoded read_packet(const std::uint8_t* data, std::size_t size, std::size_t depth) {
  Reader r(data, size);
  // The size test comes first so that memcmp stays within the data.
  if (size >= kBundleTag.size() && std::memcmp(data, kBundleTag.data(), kBundleTag.size()) == 0) {
    if (depth >= kMaxOscNesting) return bad("OSC bundles nest too deeply");
    r.skip(kBundleTag.size());
    OscBundle b;
    if (!r.u32(b.time.seconds) || !r.u32(b.time.fraction)) return bad("truncated bundle time tag");
    while (r.remaining() > 0) {
      std::uint32_t n = 0;
      if (!r.u32(n)) return bad("truncated bundle element size");
      // Checked before recursing, so the element's own Reader covers exactly `n` bytes and cannot
      // run into its neighbour. An element of size 0 passes here but fails as an unterminated
      // address, and with it the whole bundle.
      if (n % 4 != 0 || n > r.remaining()) return bad("bad bundle element size");
      auto element = read_packet(data + r.position(), n, depth + 1);
      if (!element) return element.failure();
      b.content.push_back(std::move(*element));
      // Moves by the declared size, whatever part of the element was read.
      r.skip(n);
    }
    return OscPacket{std::move(b)};
  }
  return read_message(r);
}

}  // namespace

base::Result<Bytes, std::string> encode_osc_packet(const OscPacket& packet) {
  Writer w;
  if (!w.packet(packet, 0)) return base::Err(w.error);
  return std::move(w.out);
}

// Gives the same bytes as encode_osc_packet does for a packet holding this message.
base::Result<Bytes, std::string> encode_osc_message(const OscMessage& message) {
  Writer w;
  if (!w.message(message)) return base::Err(w.error);
  return std::move(w.out);
}

base::Result<OscPacket, std::string> decode_osc_packet(const std::uint8_t* data, std::size_t size) {
  // Returns before `data` is touched, so the pointer may be null when the size is 0.
  if (size == 0) return bad("empty datagram");
  return read_packet(data, size, 0);
}

}  // namespace wrenfold::osc
