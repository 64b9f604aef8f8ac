/*
 * Writes OSC values as text for people to read. osc_message_text joins the address and its
 * arguments, osc_argument_text picks a form for each kind, and arrays go back through join_args,
 * so the two call each other once per nesting level. Floats and doubles share one template that
 * rearranges the digits of a scientific conversion.
 */
#include "app/osc/codec/osc_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "common/unicode/utf8.hpp"

namespace wrenfold::osc {
namespace {

// The shortest digits that read back as the value, written out without exponent: 1e20f is
// "100000000000000000000", not the float's exact "100000002004087734272" that a fixed-format
// conversion writes.
template <class T>
std::string fixed_text(T value) {
  // Taken out first: their converted text has no 'e', on which the parsing below depends.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The longest double, such as "-1.7976931348623157e+308", needs 24 characters, so the conversion
  // cannot run out of room.
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(r.ptr - buffer));
  const auto e = text.find('e');
  int exponent = 0;
  // from_chars accepts a minus sign but not a plus, so "e+20" is read from the 2 and "e-03" from
  // the minus.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  const bool negative = text[0] == '-';
  std::string digits;
  for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
    if (c != '.') digits += c;
  const int point = exponent + 1;  // digits before the decimal point
  const int count = static_cast<int>(digits.size());
  std::string out = negative ? "-" : "";
  if (point <= 0) {
    // 0.00125 arrives as 1.25e-03: digits "125", point -2, hence "0." then "00" then "125".
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= count) {
    // 1e+20 has one digit and point 21, so 20 zeros follow. Whole numbers get no decimal point:
    // 1.0 is "1".
    out += digits + std::string(static_cast<std::size_t>(point - count), '0');
  } else {
    // 12.5 arrives as 1.25e+01, and point 2 splits "125" into "12" and "5".
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string join_args(const std::vector<OscArg>& args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += osc_argument_text(args[i]);
  }
  return out;
}

}  // namespace

// The float is not widened first: 0.1f gives "0.1", while as a double it would give
// "0.10000000149011612".
std::string float_text(float value) { return fixed_text(value); }
std::string double_text(double value) { return fixed_text(value); }

std::string char_text(const OscChar& c) {
  std::uint32_t code = c.code;
  // Surrogates and codes above 0x10FFFF have no valid UTF-8 form, so U+FFFD, the replacement
  // character, stands in.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  std::string out;
  unicode::append_utf8(out, static_cast<char32_t>(code));
  return out;
}

// Strings go in bare, without quotes, so the string "1, 2" reads like two ints.
std::string osc_argument_text(const OscArg& arg) {
  return std::visit(
      Overload{[](std::int32_t v) { return std::to_string(v); }, [](float v) { return float_text(v); },
               [](const std::string& s) { return s; },
               [](const OscBlob& b) { return "Blob(" + std::to_string(b.bytes.size()) + " bytes)"; },
               [](const OscTime& t) {
                 return "Time(seconds: " + std::to_string(t.seconds) + ", fraction: " + std::to_string(t.fraction) +
                        ")";
               },
               [](std::int64_t v) { return std::to_string(v); }, [](double v) { return double_text(v); },
               [](const OscChar& c) { return char_text(c); },
               [](const OscColor& c) {
                 // to_string takes the 8-bit fields as ints, so 255 prints as "255" and not as a
                 // character.
                 return "Color(red: " + std::to_string(c.red) + ", green: " + std::to_string(c.green) +
                        ", blue: " + std::to_string(c.blue) + ", alpha: " + std::to_string(c.alpha) + ")";
               },
               [](const OscMidi& m) {
                 return "MIDI(port: " + std::to_string(m.port) + ", status: " + std::to_string(m.status) +
                        ", data1: " + std::to_string(m.data1) + ", data2: " + std::to_string(m.data2) + ")";
               },
               [](bool b) { return std::string(b ? "true" : "false"); },
               [](const OscArray& a) { return "Array([" + join_args(a.items) + "])"; },
               [](const OscNil&) { return std::string("Nil"); }, [](const OscInf&) { return std::string("Inf"); }},
      arg.value);
}

std::string osc_message_text(const OscMessage& message) {
  // Leaves no trailing space after an address without arguments.
  if (message.args.empty()) return message.address;
  return message.address + " " + join_args(message.args);
}

}  // namespace wrenfold::osc
