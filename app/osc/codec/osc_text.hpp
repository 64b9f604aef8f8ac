// The text forms of OSC arguments and messages shown in the OSC logs.
//
//   osc_message_text({"/wrenfold/go", {Int 3, String "cue 5"}})  -> "/wrenfold/go 3, cue 5"
//   osc_argument_text(Float 1.0f) -> "1"     osc_argument_text(Blob of 4) -> "Blob(4 bytes)"
//
// Numbers are the shortest decimal text that reads back as the same value, never with an
// exponent; time tags, colours, MIDI messages and arrays name each part:
// Time(seconds: 1, fraction: 2), Color(red: 1, green: 2, blue: 3, alpha: 4),
// MIDI(port: 0, status: 144, data1: 60, data2: 100), Array([1, x]).
#pragma once

#include <string>

#include "app/osc/codec/osc_packet.hpp"

namespace wrenfold::osc {

std::string osc_argument_text(const OscArg& arg);
std::string osc_message_text(const OscMessage& message);
// Shortest round-trip decimal text without exponent; "NaN", "inf", "-inf" when not finite.
std::string float_text(float value);
std::string double_text(double value);
// The character of a 'c' argument as UTF-8 (U+FFFD for a code that is no Unicode scalar).
std::string char_text(const OscChar& c);

}  // namespace wrenfold::osc
