// The OSC 1.0 packet as the codec reads and writes it: a message (address and typed arguments)
// or a bundle (time tag and nested packets).
//
//   OscMessage m{"/wrenfold/go", {OscArg{std::int32_t{3}}, OscArg{std::string("cue 5")}}};
//   OscPacket p{m};
//
// Argument kinds are those of the type tags i f s b t h d c r m T/F [ ] N I.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace wrenfold::osc {

// Visiting an argument with one lambda per kind.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// NTP-style time tag: seconds since 1900 and a binary fraction; {0, 1} means "immediately".
struct OscTime {
  std::uint32_t seconds = 0;
  std::uint32_t fraction = 1;
  friend bool operator==(const OscTime&, const OscTime&) = default;
};
struct OscColor {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  friend bool operator==(const OscColor&, const OscColor&) = default;
};
struct OscMidi {
  std::uint8_t port = 0, status = 0, data1 = 0, data2 = 0;
  friend bool operator==(const OscMidi&, const OscMidi&) = default;
};
struct OscBlob {
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const OscBlob&, const OscBlob&) = default;
};
// The 'c' tag: a 32-bit character code.
struct OscChar {
  std::uint32_t code = 0;
  friend bool operator==(const OscChar&, const OscChar&) = default;
};
struct OscNil {
  friend bool operator==(const OscNil&, const OscNil&) = default;
};
struct OscInf {
  friend bool operator==(const OscInf&, const OscInf&) = default;
};
struct OscArg;
struct OscArray {
  std::vector<OscArg> items;
  friend bool operator==(const OscArray&, const OscArray&);
};

struct OscArg {
  using Value = std::variant<std::int32_t, float, std::string, OscBlob, OscTime, std::int64_t, double, OscChar,
                             OscColor, OscMidi, bool, OscArray, OscNil, OscInf>;
  Value value;
  friend bool operator==(const OscArg&, const OscArg&) = default;
};
inline bool operator==(const OscArray& a, const OscArray& b) { return a.items == b.items; }

struct OscMessage {
  std::string address;
  std::vector<OscArg> args;
  friend bool operator==(const OscMessage&, const OscMessage&) = default;
};

struct OscPacket;
struct OscBundle {
  OscTime time;
  std::vector<OscPacket> content;
  friend bool operator==(const OscBundle&, const OscBundle&);
};
struct OscPacket {
  std::variant<OscMessage, OscBundle> value;
  friend bool operator==(const OscPacket&, const OscPacket&) = default;
};
inline bool operator==(const OscBundle& a, const OscBundle& b) { return a.time == b.time && a.content == b.content; }

}  // namespace wrenfold::osc
